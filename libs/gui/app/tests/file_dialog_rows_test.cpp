// The file dialogs the App asks with, each against its row of the dialog table: kind,
// title, filters and proposed name as the dialog backend receives them.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/printing.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"
#include "zantorel/gui/app/documents/exporting.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

using gui::testing::FakeDialogBackend;
using pickers::DialogKind;
using pickers::DialogRequest;
using pickers::FileFilter;

const std::vector<std::string> kPdfOrImage{"pdf", "png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"};

DialogRequest row(DialogKind kind, std::optional<std::string> title, std::vector<FileFilter> filters,
                  std::optional<std::string> name) {
    DialogRequest r;
    r.kind = kind;
    r.description.title = std::move(title);
    r.description.filters = std::move(filters);
    r.description.file_name = std::move(name);
    return r;
}

TEST(FileDialogRows, RequestsMatchTheirRows) {
    struct Case {
        const char* row;
        DialogRequest asked;
        DialogRequest expected;
    };
    const Case cases[] = {
        {"5 spreadsheet", pickers::save_spreadsheet_request(),
         row(DialogKind::SaveFile, "Save the spreadsheet", {{"CSV", {"csv"}}}, "report.csv")},
        {"11 pin a folder", pickers::pin_folder_request(), row(DialogKind::PickFolder, "Pin a folder to Home", {}, {})},
        {"13 measurements", pickers::save_measurements_request(),
         row(DialogKind::SaveFile, std::nullopt, {{"CSV", {"csv"}}}, "measurements.csv")},
        {"15 mark source", pickers::mark_artwork_request(),
         row(DialogKind::OpenFile, std::nullopt, {{"PDF or image", kPdfOrImage}}, {})},
        {"2 one PDF per file", pickers::export_folder_request(),
         row(DialogKind::PickFolder, "Choose a folder for the exported files", {}, {})},
        {"9 a signature's image", pickers::signature_image_request(),
         row(DialogKind::OpenFile, std::nullopt, {{"Image", {"png", "jpg", "jpeg"}}}, {})},
        {"9 a signature's photo", pickers::signature_photo_request(),
         row(DialogKind::OpenFile, std::nullopt, {{"Photo", {"png", "jpg", "jpeg"}}}, {})},
        {"14 a digital ID file", pickers::digital_id_file_request(),
         row(DialogKind::OpenFile, std::nullopt, {{"Digital ID", {"p12", "pfx"}}}, {})},
        {"the signed copy", pickers::signed_copy_request("Quarterly.PDF.pdf"),
         row(DialogKind::SaveFile, std::nullopt, {{"PDF", {"pdf"}}}, "Quarterly_signed.pdf")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.asked.kind, c.expected.kind) << c.row;
        EXPECT_EQ(c.asked.description.title, c.expected.description.title) << c.row;
        EXPECT_EQ(c.asked.description.filters, c.expected.description.filters) << c.row;
        EXPECT_EQ(c.asked.description.file_name, c.expected.description.file_name) << c.row;
    }
}

// Dialogs the App opens itself: the print-ready PDF's (1) and a catalogue tool's file
// when no document is open (3, its title the label with "…").
TEST(FileDialogRows, AppAskersMatchTheirRows) {
    auto backend = std::make_shared<FakeDialogBackend>();
    App app;
    app.file_dialogs = pickers::FileDialogs{backend};
    app.drawn_dialogs.set();
    ASSERT_TRUE(save_print_ready_pdf(app, "Report.pdf", base::SharedBytes::copy_of(std::string_view("%PDF"))));
    ASSERT_TRUE(backend->wait_for_calls(1));
    FakeDialogBackend::Call call = backend->calls().at(0);
    EXPECT_EQ(call.kind, DialogKind::SaveFile);
    EXPECT_EQ(call.description.title, std::nullopt);
    EXPECT_EQ(call.description.filters, (std::vector<FileFilter>{{"PDF", {"pdf"}}}));
    EXPECT_EQ(call.description.file_name, "Report (print).pdf");
    backend->cancel();
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);

    run_tool(app, "page.rotate");
    ASSERT_TRUE(backend->wait_for_calls(2));
    call = backend->calls().at(1);
    EXPECT_EQ(call.kind, DialogKind::OpenFile);
    EXPECT_EQ(call.description.title, "Rotate pages clockwise\u2026");
    ASSERT_FALSE(call.description.filters.empty());
    EXPECT_EQ(call.description.filters.front(), (FileFilter{"PDF", {"pdf"}}));
    backend->cancel();
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
}

// The askers of a window with documents open, each reached as the window reaches it.
class DialogRowsTest : public testing::DialogAppTest {
protected:
    std::size_t dialogs = 0;

    void SetUp() override {
        testing::DialogAppTest::SetUp();
        testing::tab_of_bytes(app, "Quarterly.PDF.pdf", testing::one_page_pdf());
        testing::tab_of_bytes(app, "Other.pdf", testing::one_page_pdf());
        app.active_tab = 0;
    }
    // The request the backend was given, the dialog then answered with `outcome`.
    FakeDialogBackend::Call answer(pickers::DialogOutcome outcome) {
        EXPECT_TRUE(backend->wait_for_calls(++dialogs));
        const FakeDialogBackend::Call call = backend->calls().back();
        backend->answer(std::move(outcome));
        EXPECT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
        finish_all_jobs(app);
        return call;
    }
};

using Asker = void (*)(App&);

TEST_F(DialogRowsTest, EveryAskerAsksWithItsRow) {
    const FileFilter pdf{"PDF", {"pdf"}};
    const FileFilter images{"Images", {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"}};
    struct Case {
        const char* row;
        Asker ask;
        DialogRequest expected;
    };
    const Case cases[] = {
        {"6 comments", [](App& a) { export_form_data(a, true, false); },
         row(DialogKind::SaveFile, "Export comments", {{"XFDF", {"xfdf"}}, {"FDF", {"fdf"}}}, "Quarterly.xfdf")},
        {"6 form data", [](App& a) { export_form_data(a, false, true); },
         row(DialogKind::SaveFile, "Export form data",
             {{"XFDF", {"xfdf"}}, {"FDF", {"fdf"}}, {"XML", {"xml"}}, {"CSV", {"csv"}}, {"Text", {"txt"}}},
             "Quarterly.xfdf")},
        {"7 import data", [](App& a) { import_data(a); },
         row(DialogKind::OpenFile, "Import data",
             {{"Comment and form data", {"xfdf", "fdf", "xml", "xdp", "csv", "txt"}}}, {})},
        {"8 Word", [](App& a) { export_office_document(a, engine::ExportFormat::Docx); },
         row(DialogKind::SaveFile, "Export", {{"DOCX", {"docx"}}}, "Quarterly.docx")},
        {"8 RTF", [](App& a) { export_office_document(a, engine::ExportFormat::Rtf); },
         row(DialogKind::SaveFile, "Export", {{"RTF", {"rtf"}}}, "Quarterly.rtf")},
        {"10 add folder", [](App& a) { choose_combine_folder(a, false); },
         row(DialogKind::PickFolder, "Add folder", {}, {})},
        {"10 add folder and subfolders", [](App& a) { choose_combine_folder(a, true); },
         row(DialogKind::PickFolder, "Add folder and subfolders", {}, {})},
        {"11 pin", [](App& a) { choose_folder_to_pin(a); }, row(DialogKind::PickFolder, "Pin a folder to Home", {}, {})},
        {"other 2 save as", [](App& a) { a.run_command("file.save_as"); },
         row(DialogKind::SaveFile, std::nullopt, {pdf}, "Quarterly.PDF.pdf")},
        {"other 3 add an image", [](App& a) { choose_image_to_add(a); },
         row(DialogKind::OpenFile, "Choose an image", {images}, {})},
        {"other 5 replace an image", [](App& a) { choose_replacement_image(a, 0, 0); },
         row(DialogKind::OpenFile, "Replace image", {images}, {})},
        {"other 6 replace a page image", [](App& a) { choose_page_image_replacement(a, 0, 0); },
         row(DialogKind::OpenFile, "Replace image", {images}, {})},
        {"other 16 open documents", [](App& a) { show_open_dialog(a); }, pickers::open_documents_request()},
        {"other 18 images", [](App& a) { choose_images_for_pdf(a); },
         row(DialogKind::OpenFiles, "Choose images", {images}, {})},
        {"other 19 merge", [](App& a) { pick_data_files_to_merge(a); },
         row(DialogKind::OpenFiles, "Select data files to merge", {{"Form data and PDF forms", {"fdf", "xfdf", "pdf"}}},
             {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        c.ask(app);
        const FakeDialogBackend::Call call = answer(pickers::DialogOutcome(std::vector<std::filesystem::path>{}));
        EXPECT_EQ(call.kind, c.expected.kind);
        EXPECT_EQ(call.description.title, c.expected.description.title);
        EXPECT_EQ(call.description.filters, c.expected.description.filters);
        EXPECT_EQ(call.description.file_name, c.expected.description.file_name);
    }
}

// An answer bound to the active tab's document is dropped once another tab is active; the
// others go on with the document they captured.
TEST_F(DialogRowsTest, OnlyTheBoundRowsDropAnAnswerAfterTheTabChanged) {
    const std::string changed = "The document changed while you were choosing a file, so nothing was changed.";
    struct Case {
        const char* row;
        Asker ask;
        bool bound;
    };
    const Case cases[] = {
        {"7 import data", [](App& a) { import_data(a); }, true},
        {"other 3 add an image", [](App& a) { choose_image_to_add(a); }, true},
        {"other 5 replace an image", [](App& a) { choose_replacement_image(a, 0, 0); }, true},
        {"other 6 replace a page image", [](App& a) { choose_page_image_replacement(a, 0, 0); }, true},
        {"other 16 insert pages", [](App& a) { pick_files_to_insert(a); }, true},
        {"6 comments", [](App& a) { export_form_data(a, true, false); }, false},
        {"8 Word", [](App& a) { export_office_document(a, engine::ExportFormat::Docx); }, false},
        {"other 2 save as", [](App& a) { a.run_command("file.save_as"); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        app.active_tab = 0;
        app.show_toast("before");
        c.ask(app);
        app.active_tab = 1;
        const std::filesystem::path chosen = dir / ("answer" + std::to_string(++n) + ".xfdf");
        answer(pickers::DialogOutcome(std::vector<std::filesystem::path>{chosen}));
        if (c.bound)
            EXPECT_EQ(app.toast, changed);
        else
            EXPECT_NE(app.toast, changed);
    }
}

// An export whose document closed while its dialog was open says so and writes nothing.
TEST_F(DialogRowsTest, AnExportForADocumentClosedMeanwhileIsRefused) {
    export_form_data(app, true, false);
    close_tab(app, 0);
    app.show_toast("before");
    const std::filesystem::path chosen = dir / "comments.xfdf";
    answer(pickers::DialogOutcome(std::vector<std::filesystem::path>{chosen}));
    EXPECT_NE(app.toast.value_or("").find("no such document"), std::string::npos) << app.toast.value_or("");
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

// A file of an import that can't be read is named by its whole path, as the dialog gave
// it; one of the merge by its file name.
TEST_F(DialogRowsTest, AnUnreadableChoiceIsNamedByItsPathOrItsName) {
    const std::filesystem::path folder = dir / "not-a-file.fdf";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        Asker ask;
        std::string shown;
    } cases[] = {
        {"7 import data", [](App& a) { import_data(a); }, folder.string()},
        {"other 19 merge", [](App& a) { pick_data_files_to_merge(a); }, "not-a-file.fdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask(app);
        answer(pickers::DialogOutcome(std::vector<std::filesystem::path>{folder}));
        EXPECT_EQ(app.toast, "Couldn't read " + c.shown + ": not a regular file");
    }
}

}  // namespace
}  // namespace zantorel::gui::app
