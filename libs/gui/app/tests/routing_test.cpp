#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/edits/camera_photos.hpp"
#include "zantorel/gui/app/edits/page_actions.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/jobs/redaction_work.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
namespace fs = std::filesystem;

struct Routing : testing::DialogsTest {
    fs::path write(const std::string& name, const base::SharedBytes& bytes) {
        engine::testing::write_file(dir.file(name), bytes);
        return dir.file(name);
    }
};

TEST(PurposeRouting, OnlyDocumentChangingPurposesAreBound) {
    for (std::uint64_t v = 0; v <= 7; ++v) {
        const auto purpose = static_cast<PickPurpose>(v);
        const bool bound = purpose == PickPurpose::Font || purpose == PickPurpose::InsertFiles ||
                           purpose == PickPurpose::ReplacementPdf;
        EXPECT_EQ(purpose_binds_document(purpose), bound) << v;
    }
}

// A font file chosen for the editing tool goes to the engine as the page's "Load
// document font" step; pdffonts finds it on that page.
TEST_F(Routing, AChosenFontIsLoadedIntoItsPage) {
    const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(font)) << font;
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    pick_for_purpose(app, PickPurpose::Font, 1);
    close_dialog(1, {font});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Load document font"));
    const std::string path = dir.file("font.pdf").string();
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_NE(testing::run_command("pdffonts -f 2 -l 2 '" + path + "'").output.find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(testing::run_command("pdffonts -f 1 -l 1 '" + path + "'").output.find("DejaVuSans"), std::string::npos);
}

TEST_F(Routing, InsertingAndReplacingNeedADocument) {
    pick_files_to_insert(app);
    EXPECT_EQ(toast(), "Open a document first");
    app.toast.reset();
    pick_replacement_pdf(app);
    EXPECT_EQ(toast(), "Open a document first");
    EXPECT_TRUE(backend->calls().empty());
}

// Files chosen for insertion are read and handed to the engine one by one, in order.
TEST_F(Routing, ChosenFilesReachTheInsertion) {
    open("a.pdf", testing::text_pdf(2));
    run_page_action(app, {PageActionCode::InsertFilesBefore, false, 1, {}});
    const fs::path more = write("more.pdf", testing::text_pdf(3, "More"));
    close_dialog(1, {more});
    finish_all_jobs(app);
    ASSERT_EQ(backend->calls().size(), 1u);
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::OpenFiles);
    ASSERT_EQ(backend->calls()[0].description.filters.size(), 2u);
    EXPECT_EQ(backend->calls()[0].description.filters[1].name, "PDF");
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(app.tabs[0].page_count, 5u);  // the three pages went in before page 2

    pick_files_to_insert(app);
    close_dialog(2, {dir.file("missing.pdf"), more});
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't read missing.pdf: ")) << toast();
}

// An image and a text file become pages of their own, each its own undoable step.
TEST_F(Routing, ChosenImagesAndTextBecomePages) {
    if (!engine::testing::have_tool("convert")) GTEST_SKIP() << "ImageMagick is missing";
    open("a.pdf", testing::text_pdf(1));
    const fs::path png = dir.file("photo.png");
    ASSERT_EQ(testing::run_command("convert -size 144x72 gradient:red-blue -density 72 -units PixelsPerInch '" + png.string() +
                          "'").status, 0);
    const fs::path text = write("notes.txt", base::SharedBytes::copy_of(std::string_view("first line\nsecond line\n")));
    pick_files_to_insert(app);
    close_dialog(1, {png, text});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");
    ASSERT_EQ(app.tabs[0].page_count, 3u);
    EXPECT_EQ(app.tabs[0].selected_pages, (std::set<std::size_t>{1, 2}));
    const engine::OpenDocument* doc = app.engine.document(app.tabs[0].doc_id);
    ASSERT_NE(doc, nullptr);
    EXPECT_NEAR(doc->summary().pages[1].width, 144, 0.1);  // PNG keeps 2835 pixels a metre
    EXPECT_NEAR(doc->summary().pages[1].height, 72, 0.1);
    EXPECT_EQ(doc->summary().pages[2].width, 612);
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Insert pages from notes.txt"));

    undo_or_redo(app, true);
    finish_all_jobs(app);  // the document is read again on a job
    EXPECT_EQ(app.tabs[0].page_count, 2u) << "only the text file's page goes";
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Insert pages from photo.png"));
    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].page_count, 1u);
}

TEST_F(Routing, ChosenFilesAreDroppedWhenTheDocumentChanged) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    pick_files_to_insert(app);
    ASSERT_TRUE(backend->wait_for_calls(1));
    change(id);
    close_dialog(1, {write("more.pdf", testing::text_pdf(1))});
    EXPECT_EQ(toast(), "The document changed while you were choosing a file, so nothing was changed.");
}

// The chosen files are read on a job: the frame that takes them routes them, unless the
// document they were chosen for changed while they were read.
TEST_F(Routing, ChosenFilesAreReadOffTheFrame) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    app.tabs[0].select_pages(std::vector<std::size_t>{1});
    pick_replacement_pdf(app);
    close_dialog(1, {write("new.pdf", testing::text_pdf(4, "New"))});
    EXPECT_FALSE(app.replace_pages_request) << "nothing is routed before the files are read";
    app.drawn_dialogs.set();
    finish_all_jobs(app);
    ASSERT_TRUE(app.replace_pages_request);
    EXPECT_EQ(app.replace_pages_request->source_name, "new.pdf");
    EXPECT_EQ(app.replace_pages_request->source_pages, 4u);
    EXPECT_EQ(app.replace_pages_request->first, 2u);
    EXPECT_EQ(app.dialog, settings::Dialog::ReplacePages);

    app.replace_pages_request.reset();
    app.dialog.reset();
    pick_files_to_insert(app);
    close_dialog(2, {write("more.pdf", testing::text_pdf(1))});
    change(id);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "The document changed while you were choosing a file, so nothing was changed.");
    EXPECT_EQ(app.tabs[0].page_count, 3u);
}

TEST_F(Routing, ReplacePagesRequests) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(10));
    struct Case {
        std::vector<std::size_t> selected;
        std::size_t current;
        std::uint64_t first, last;
    };
    for (const Case& c : {Case{{2, 3, 4, 5}, 0, 3, 6}, Case{{}, 8, 9, 9}}) {
        app.tabs[0].select_pages(c.selected);
        app.tabs[0].current_page = c.current;
        auto request = replace_pages_request(app, {"new.pdf", testing::text_pdf(4)});
        ASSERT_TRUE(request);
        EXPECT_EQ(request->first, c.first);
        EXPECT_EQ(request->last, c.last);
        EXPECT_EQ(request->replacement_start, 1u);
        EXPECT_EQ(request->source_pages, 4u);
        EXPECT_EQ(request->document, id);
        EXPECT_EQ(request->revision, app.document_revision(id));
    }
    prepare_replace_pages(app, {"notes.txt", base::SharedBytes::copy_of(std::string_view("plain words"))});
    EXPECT_TRUE(toast().starts_with("Couldn't use notes.txt: ")) << toast();
    EXPECT_FALSE(app.replace_pages_request);
    app.drawn_dialogs.set();
    prepare_replace_pages(app, {"new.pdf", testing::text_pdf(4)});
    ASSERT_TRUE(app.replace_pages_request);
    EXPECT_EQ(app.dialog, settings::Dialog::ReplacePages);
}

TEST_F(Routing, AWordListFillsTheSearchDialog) {
    open("a.pdf", testing::text_pdf(1));
    on_file_picked(app, PickPurpose::WordList, 0,
                   {{"words.txt", base::SharedBytes::copy_of(std::string_view("a\nb\na\n"))}});
    EXPECT_EQ(redaction_state(app).search.fields.word_list, "a\nb");
    EXPECT_EQ(redaction_state(app).search.fields.mode, FindMode::Multiple);
    on_file_picked(app, PickPurpose::WordList, 0,
                   {{"big.txt", base::SharedBytes::copy_of(std::string_view(std::string(1'048'577, 'w')))}});
    EXPECT_EQ(toast(), "big.txt is too large for a word list (at most 1 MB).");
}

TEST(PageActions, Codes) {
    EXPECT_EQ(page_action_code(0), PageActionCode::InsertFiles);
    EXPECT_EQ(page_action_code(6), PageActionCode::CopyOrCut);
    EXPECT_EQ(page_action_code(12), PageActionCode::ClosePhotoBarAndRun);
    EXPECT_EQ(page_action_code(13), std::nullopt);
    EXPECT_EQ(page_action_code(255), std::nullopt);
}

// Rebuilding an enhanced photo undoes the bar's own steps only: a "Rotate page" the user
// made afterwards looks like one of them, but moved the revision on.
TEST(PageActions, CameraStepsAreUndoneOnlyWhenNothingFollowed) {
    CameraResult result;
    result.steps = 3;
    result.revision = 7;
    const std::vector<std::string> own = {"Rotate page", "Rotate page", "Enhance camera image"};
    const std::vector<std::string> users_rotation = {"Rotate page", "Rotate page", "Rotate page",
                                                     "Enhance camera image"};
    EXPECT_TRUE(camera_steps_undoable(result, 7, own));
    EXPECT_FALSE(camera_steps_undoable(result, 8, users_rotation));
    EXPECT_FALSE(camera_steps_undoable(result, std::nullopt, own));
    EXPECT_FALSE(camera_steps_undoable(result, 7, std::vector<std::string>{"Rotate page", "Change Title",
                                                                           "Enhance camera image"}));
    result.steps = 1;
    EXPECT_TRUE(camera_steps_undoable(result, 7, std::vector<std::string>{"Enhance camera image"}));
    EXPECT_FALSE(camera_steps_undoable(result, 7, std::vector<std::string>{}));
}

TEST_F(Routing, PageActionsReachTheirOperations) {
    open("Book.pdf", testing::text_pdf(3));
    run_page_action(app, {PageActionCode::CopyOrCut, false, 0, {}});
    EXPECT_EQ(toast(), "Copied 1 page");
    app.drawn_dialogs.set();
    run_page_action(app, {PageActionCode::Extract, false, 0, {}});
    EXPECT_EQ(app.dialog, settings::Dialog::Extract);
    EXPECT_EQ(app.extract_dialog.file_name, "Book");
    run_page_action(app, {PageActionCode::Split, false, 0, {}});
    EXPECT_EQ(app.dialog, settings::Dialog::Split);
    // Without framed corners there is nothing to enhance.
    app.toast.reset();
    run_page_action(app, {PageActionCode::EnhancePhoto, false, 0, {}});
    EXPECT_FALSE(app.camera_work.enhance.running());
    EXPECT_EQ(toast(), "");
}

// Actions queued while the frame was drawn run after it, in order, once each.
TEST_F(Routing, QueuedPageActionsRunInOrderOnce) {
    open("Book.pdf", testing::text_pdf(3));
    app.drawn_dialogs.set();
    app.page_actions.push_back({PageActionCode::Split, false, 0, {}});
    app.page_actions.push_back({PageActionCode::Extract, false, 0, {}});
    app.page_actions.push_back({PageActionCode::CopyOrCut, false, 0, {}});
    run_queued_page_actions(app);
    EXPECT_EQ(app.dialog, settings::Dialog::Extract);
    EXPECT_EQ(toast(), "Copied 1 page");
    EXPECT_TRUE(app.page_actions.empty());
    app.dialog.reset();
    run_queued_page_actions(app);
    EXPECT_EQ(app.dialog, std::nullopt);
}

// What the page view left in the tab: its edit is applied as one step, then its page action;
// the tab's own request to cancel an operation stays for its owner.
TEST_F(Routing, ThePageViewsRequestsAreCarriedOutAfterTheFrame) {
    const engine::DocId id = open("Book.pdf", testing::text_pdf(3, "Book"));
    app.tabs[0].pending_edit = engine::edits::MovePages{{2}, 0};
    app.tabs[0].page_command = canvas::PageCommand{canvas::PageCommandCode::CopyOrCut, false, 0};
    run_page_view_requests(app);
    EXPECT_FALSE(app.tabs[0].pending_edit);
    EXPECT_EQ(app.tabs[0].page_command.command, canvas::PageCommandCode::None);
    // The move reads the document on a job; the copy follows it.
    EXPECT_EQ(toast(), "");
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].selected_pages, (std::set<std::size_t>{0}));
    EXPECT_EQ(toast(), "Copied 1 page");
    const std::string path = dir.file("Moved.pdf").string();
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(testing::pdftotext_page(path, 1).find("Book page 3"), std::string::npos);
    EXPECT_NE(testing::pdftotext_page(path, 2).find("Book page 1"), std::string::npos);

    app.tabs[0].page_command = canvas::PageCommand{canvas::PageCommandCode::CancelOperation, false, 0};
    run_page_view_requests(app);
    EXPECT_EQ(app.tabs[0].page_command.command, canvas::PageCommandCode::CancelOperation);
}

// The camera bar's codes: enhancing runs beside the frame and says why it failed, Cancel
// and Done drop the corners and end the tool, and the run codes end it before their command.
TEST_F(Routing, TheCameraBarsCodesCloseTheToolOrSayWhatIsMissing) {
    open("Photo.pdf", testing::text_pdf(2, "Photo"));
    app.run_command("ocr.enhance_camera");
    ASSERT_EQ(app.canvas_tool.kind, CanvasTool::Kind::EnhanceCamera);
    canvas::DocumentTab& tab = app.tabs[0];
    tab.camera_capture = canvas::CameraCapture{};
    tab.page_command = canvas::PageCommand{canvas::PageCommandCode::EnhancePhoto, false, 0};
    run_page_view_requests(app);
    app.camera_work.enhance.wait();
    take_camera_work(app);
    EXPECT_EQ(toast(), "Enhance camera image failed: the four corners must enclose an area (a convex quadrilateral)");
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::EnhanceCamera);
    EXPECT_TRUE(tab.camera_capture);

    tab.page_command = canvas::PageCommand{canvas::PageCommandCode::CancelOperation, false, 0};
    run_page_view_requests(app);
    EXPECT_EQ(tab.page_command.command, canvas::PageCommandCode::None);
    EXPECT_FALSE(tab.camera_capture);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Select);

    app.run_command("ocr.enhance_camera");
    tab.camera_result = canvas::CameraResult{};
    tab.page_command = canvas::PageCommand{canvas::PageCommandCode::CloseCameraAndRun, false, 0, "page.organize"};
    run_page_view_requests(app);
    EXPECT_FALSE(tab.camera_result);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Select);
    EXPECT_TRUE(tab.organize);
}

// Files dropped on the pages go in after the selection, each read when its turn comes;
// one that can't be read or used is shown and skipped, and the rest stay together.
TEST_F(Routing, DroppedFilesAreInsertedAfterTheSelection) {
    const engine::DocId id = open("Target.pdf", testing::text_pdf(2, "Target"));
    const fs::path dropped = write("Dropped.pdf", testing::text_pdf(2, "Dropped"));
    std::vector<app::DroppedEntry> files = {
        {"Dropped.pdf", dropped.string(), {}},
        {"missing.pdf", dir.file("missing.pdf").string(), {}},
        {"Carried.pdf", std::nullopt, testing::text_pdf(1, "Carried")},
    };
    insert_dropped_files(app, std::move(files));
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't read missing.pdf: ")) << toast();
    EXPECT_EQ(app.tabs[0].selected_pages, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(app.tabs[0].current_page, 1u);
    const std::string path = dir.file("Saved.pdf").string();
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_EQ(testing::qpdf_pages(path), "5\n");
    const char* expected[] = {"Target page 1", "Dropped page 1", "Dropped page 2", "Carried page 1", "Target page 2"};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_NE(testing::pdftotext_page(path, k + 1).find(expected[k]), std::string::npos) << k + 1;

    // A folder or a file of no known kind is refused with its reason.
    app.toast.reset();
    fs::create_directory(dir.file("folder"));
    insert_dropped_files(app, {{"folder", dir.file("folder").string(), {}}});
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't read folder: ")) << toast();
    insert_dropped_files(app, {{"notes.bin", std::nullopt, base::SharedBytes::copy_of(std::string_view("\x01\x02\x03"))}});
    finish_all_jobs(app);
    EXPECT_NE(toast().find("notes.bin"), std::string::npos) << toast();
    EXPECT_EQ(app.tabs[0].page_count, 5u);
}

}  // namespace
}  // namespace zantorel::gui::app
