// The tool dialog host: the order of its steps and the close decision over recorded
// steps, the replace check, and the dialogs' operations carried out on real documents
// and read back by outside tools.
#include <gtest/gtest.h>

#include <fstream>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using testing::run_command;

std::string kind_name(const engine::Edit& edit) {
    if (edit.get_if<engine::edits::DuplicateField>()) return "DuplicateField";
    if (edit.get_if<engine::edits::RemoveAllLinks>()) return "RemoveAllLinks";
    if (edit.get_if<engine::edits::SetPageLabels>()) return "SetPageLabels";
    if (edit.get_if<engine::edits::Batch>()) return "Batch";
    return "other";
}

// Records each step by name; a command records whether the dialog was still open.
class RecordingSteps final : public DialogSteps {
public:
    explicit RecordingSteps(App& app) : app_(app) {}
    std::vector<std::string> calls;
    bool print_sent = true;

    bool apply_edit(engine::Edit edit) override {
        calls.push_back("edit:" + kind_name(edit));
        return true;
    }
    void show_notice(std::string_view message) override { calls.push_back("notice:" + std::string(message)); }
    bool start_print() override { return note("print"), print_sent; }
    void revert_to_saved() override { note("revert"); }
    void summarize_comments() override { note("summarize"); }
    void start_batch() override { note("batch"); }
    void extract_pages() override { note("extract"); }
    void rotate_pages() override { note("rotate"); }
    void pick_word_list() override { note("word list"); }
    void redaction_action(Dialog) override { note("redaction"); }
    bool apply_shared_field_properties() override { return note("shared fields"), false; }
    bool field_properties() override { return note("field"), true; }
    void comment_properties() override { note("comment"); }
    void export_from_dialog(const settings::DialogPage&) override { note("export"); }
    void page_marks(const settings::DialogPage&) override { note("marks"); }
    void browse_mark_file() override { note("browse"); }
    void page_boxes() override { note("boxes"); }
    void protect() override { note("protect"); }
    void replace_pages(engine::Edit) override { note("replace"); }
    void split_document(const SplitChoice&) override { note("split"); }
    void run_command(std::string_view id) override {
        note(std::string("command:") + std::string(id) + (app_.dialog ? " (open)" : " (closed)"));
    }
    void open_revision(std::uint64_t) override { note("revision"); }
    void set_alternate_text() override { note("alt text"); }
    void apply_stamp_dialog() override { note("stamp"); }
    void create_from_images() override { note("images"); }
    void start_text_recognition() override { note("ocr"); }
    void run_compare() override { note("compare"); }
    void run_accessibility_check() override { note("a11y"); }

private:
    void note(std::string name) { calls.push_back(std::move(name)); }
    App& app_;
};

struct Host : testing::DialogsTest {
    RecordingSteps steps{app};

    DialogRequests opened(Dialog kind, settings::DialogPage sub = {}) {
        app.dialog = kind;
        app.dialog_state = sub;
        return DialogRequests({kind, sub});
    }
    ReplacePagesRequest replace_request(engine::DocId id, std::uint64_t first, std::uint64_t last) {
        ReplacePagesRequest r;
        r.document = id;
        r.revision = app.document_revision(id);
        r.source_name = "new.pdf";
        r.source_bytes = testing::text_pdf(3, "New");
        r.source_pages = 3;
        r.first = first;
        r.last = last;
        return r;
    }
};

TEST_F(Host, CarriesOutEveryRequestInItsOrderThenClosesThenRunsTheRest) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(4));
    app.replace_pages_request = replace_request(id, 1, 2);
    DialogRequests r = opened(Dialog::Export, settings::ExportKind::Text);
    r.replace_pages = r.print = r.revert = r.summarize_comments = r.start_batch = true;
    r.duplicate_field_edit = engine::edits::DuplicateField{"f", {0}};
    r.extract_pages = true;
    r.link_edit = engine::edits::RemoveAllLinks{};
    r.rotate_pages = r.pick_word_list = true;
    r.redaction_action = Dialog::Sanitize;
    r.shared_field_properties = r.field_properties = r.comment_properties = true;
    r.export_pages = r.page_marks = r.page_boxes = r.protect = true;
    r.page_label_edit = engine::edits::SetPageLabels{};
    r.page_label_ok = true;
    r.split = SplitEveryN{2};
    r.command = "view.zoom_in";
    r.open_revision = 1;
    r.alt_text = r.custom_stamp = r.create_from_images = r.recognize_text = r.compare = r.accessibility_check = true;
    carry_out_dialog_requests(app, std::move(r), steps);
    const std::vector<std::string> expected = {
        "replace", "print", "revert", "summarize", "batch", "edit:DuplicateField", "extract", "edit:RemoveAllLinks",
        "rotate", "word list", "redaction", "shared fields", "field", "comment", "export", "boxes", "protect",
        "edit:SetPageLabels", "split", "command:view.zoom_in (closed)", "revision", "alt text", "stamp", "images",
        "ocr", "compare", "a11y"};
    EXPECT_EQ(steps.calls, expected);
    EXPECT_FALSE(app.dialog);  // the open revision closes it
    EXPECT_FALSE(app.replace_pages_request);
}

TEST_F(Host, TheCloseDecision) {
    open("a.pdf", testing::text_pdf(2));
    // A dismissal in the frame of a request still carries the request out.
    DialogRequests dismissed = opened(Dialog::Split);
    dismissed.split = SplitEveryN{1};
    dismissed.dismissed = true;
    carry_out_dialog_requests(app, std::move(dismissed), steps);
    EXPECT_EQ(steps.calls, std::vector<std::string>{"split"});
    EXPECT_FALSE(app.dialog);

    // "protect." commands close the properties first; another command runs with it open.
    DialogRequests protect = opened(Dialog::Properties, settings::PropertiesPage::Security);
    protect.command = "protect.password";
    carry_out_dialog_requests(app, std::move(protect), steps);
    EXPECT_EQ(steps.calls.back(), "command:protect.password (closed)");
    DialogRequests other = opened(Dialog::Properties, settings::PropertiesPage::Security);
    other.command = "file.save";
    carry_out_dialog_requests(app, std::move(other), steps);
    EXPECT_EQ(steps.calls.back(), "command:file.save (open)");
    EXPECT_EQ(app.dialog, Dialog::Properties);

    // Printing that sent nothing keeps the dialog; a dialog that stays takes next_dialog.
    DialogRequests print = opened(Dialog::Print);
    print.print = print.close = true;
    steps.print_sent = false;
    carry_out_dialog_requests(app, std::move(print), steps);
    EXPECT_EQ(app.dialog, Dialog::Print);
    DialogRequests next = opened(Dialog::Optimize);
    next.next_dialog = {Dialog::AuditSpace, {}};
    carry_out_dialog_requests(app, std::move(next), steps);
    EXPECT_EQ(app.dialog, Dialog::AuditSpace);

    // The page-label edit without its OK is dropped.
    steps.calls.clear();
    DialogRequests labels = opened(Dialog::NumberPages);
    labels.page_label_edit = engine::edits::SetPageLabels{};
    carry_out_dialog_requests(app, std::move(labels), steps);
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(app.dialog, Dialog::NumberPages);
}

TEST_F(Host, AReplaceRequestIsRefusedUnlessItsDocumentIsActiveAndUnchanged) {
    const std::string refused = "notice:The document changed while you were choosing a file, so nothing was changed.";
    const engine::DocId id = open("a.pdf", testing::text_pdf(4));
    for (int variant = 0; variant < 3; ++variant) {
        steps.calls.clear();
        app.replace_pages_request = replace_request(id, 2, 3);
        if (variant == 1) change(id);
        if (variant == 2) app.active_tab.reset();  // made with no tab active: still checked
        DialogRequests r = opened(Dialog::ReplacePages);
        r.replace_pages = r.close = true;
        carry_out_dialog_requests(app, std::move(r), steps);
        EXPECT_EQ(steps.calls, std::vector<std::string>{variant == 0 ? "replace" : refused}) << variant;
        EXPECT_FALSE(app.replace_pages_request);
        app.active_tab = 0;
    }
    // The edit replaces pages from - 1 .. to - 1 by the source's pages from its start.
    ReplacePagesRequest request = replace_request(id, 2, 4);
    request.replacement_start = 1;
    auto edit = replace_pages_edit(app, request);
    ASSERT_TRUE(std::holds_alternative<engine::Edit>(edit));
    const auto* pages = std::get<engine::Edit>(edit).get_if<engine::edits::ReplacePages>();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->pages, (engine::PageList{1, 2, 3}));
    EXPECT_EQ(pages->source_pages, (engine::PageList{0, 1, 2}));
}

// --- the operations on real documents --------------------------------------------------------

struct Operations : Host {
    AppDialogSteps real{app};
    std::string saved(engine::DocId id, const std::string& name) {
        const std::string path = dir.file(name).string();
        finish_all_jobs(app);  // the edits before it are in once their jobs are taken
        EXPECT_TRUE(save_document_as(app, id, path));
        finish_all_jobs(app);  // the save runs on a job
        return path;
    }
};

TEST_F(Operations, SplitWritesFourFilesOfThreeThreeThreeAndOnePages) {
    open("ten.pdf", testing::text_pdf(10, "Ten"));
    const fs::path out = dir.file("parts");
    fs::create_directory(out);
    DialogRequests r = opened(Dialog::Split);
    r.split = SplitEveryN{3};
    r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    close_dialog(1, {out});
    finish_all_jobs(app);  // the parts are written on a job
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 4u);
    const std::tuple<std::string, std::string, int> parts[] = {{"ten (pages 1-3).pdf", "3\n", 1},
                                                               {"ten (pages 4-6).pdf", "3\n", 4},
                                                               {"ten (pages 7-9).pdf", "3\n", 7},
                                                               {"ten (page 10).pdf", "1\n", 10}};
    for (const auto& [name, count, first] : parts) {
        const std::string path = (out / name).string();
        EXPECT_EQ(testing::qpdf_check_file(path), 0) << name;
        EXPECT_EQ(testing::qpdf_pages(path), count) << name;
        EXPECT_NE(testing::pdftotext_page(path, 1).find("Ten page " + std::to_string(first)), std::string::npos) << name;
    }
}

TEST_F(Operations, NumberPagesWritesTheLabelRangeAndLaterPagesKeepTheirs) {
    const engine::DocId id = open("ten.pdf", testing::text_pdf(10));
    app.tool_dialogs.number_pages = NumberPagesOptions{"A-", 3, 8, 1, organize::LabelStyle::LowerRoman};
    DialogRequests r = opened(Dialog::NumberPages);
    r.page_label_edit = number_pages_edit(app.tool_dialogs.number_pages);
    r.page_label_ok = r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    const std::string path = saved(id, "labelled.pdf");
    std::string json = run_command("qpdf --json --json-key=pagelabels '" + path + "'").output;
    std::erase_if(json, [](char ch) { return ch == ' ' || ch == '\n'; });
    EXPECT_NE(json.find(R"({"index":2,"label":{"/P":"u:A-","/S":"/r","/St":1}})"), std::string::npos) << json;
    // Page 9 (index 8) begins a range of its own that carries on its old label, 9.
    EXPECT_NE(json.find(R"({"index":8,"label":{"/S":"/D","/St":9}})"), std::string::npos) << json;
}

TEST_F(Operations, ReplaceRotateAndRevertChangeTheDocumentAsAsked) {
    const engine::DocId id = open("ten.pdf", testing::text_pdf(10), "ten.pdf");
    app.replace_pages_request = replace_request(id, 2, 4);
    DialogRequests replace = opened(Dialog::ReplacePages);
    replace.replace_pages = replace.close = true;
    carry_out_dialog_requests(app, std::move(replace), real);
    // The document is read again on a job; until it is done the document takes no other change.
    EXPECT_TRUE(busy_reason(app, id));
    finish_all_jobs(app);
    EXPECT_FALSE(busy_reason(app, id));
    app.tool_dialogs.rotate = RotateOptions{90, 1, 10, RotateScope::AllPages, engine::PageParity::OddNumbers, engine::PageOrientation::Any};
    DialogRequests rotate = opened(Dialog::RotatePages);
    rotate.rotate_pages = rotate.close = true;
    carry_out_dialog_requests(app, std::move(rotate), real);
    const std::string path = saved(id, "changed.pdf");
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    const std::string text = run_command("pdftotext -f 2 -l 4 '" + path + "' -").output;
    for (int k = 1; k <= 3; ++k) EXPECT_NE(text.find("New page " + std::to_string(k)), std::string::npos) << text;
    const std::string info = run_command("pdfinfo -f 1 -l 10 '" + path + "'").output;
    for (int page = 1; page <= 10; ++page) {
        const std::string line = "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " rot:";
        const std::size_t at = info.find(line);
        ASSERT_NE(at, std::string::npos) << info;
        const std::string rot = info.substr(at + line.size(), info.find('\n', at) - at - line.size());
        EXPECT_EQ(std::stoi(rot), page % 2 == 1 ? 90 : 0) << page;
    }

    // Revert goes back to the file as last saved.
    const engine::DocId ten = open("again.pdf", testing::text_pdf(10), "again.pdf");
    ASSERT_TRUE(app.engine.apply_edit(ten, engine::edits::DeletePages{{0, 1}}));
    DialogRequests revert = opened(Dialog::Revert);
    revert.revert = revert.close = true;
    carry_out_dialog_requests(app, std::move(revert), real);
    finish_jobs();
    EXPECT_EQ(testing::qpdf_pages(saved(ten, "reverted.pdf")), "10\n");
}

// Apply protects the active document when it is saved: a permissions password with
// 128-bit AES and no printing, as qpdf reads it back; the typed passwords are gone after
// Apply and after Cancel.
TEST_F(Operations, ProtectAppliesTheChoicesAndWipesThePasswords) {
    const engine::DocId id = open("ten.pdf", testing::text_pdf(10));
    app.run_command("protect.password");
    ASSERT_EQ(app.dialog, Dialog::Protect);
    ProtectDialogState& s = app.tool_dialogs.protect;
    s.for_opening = false;
    s.password = SecretText("Owner-Secret-9");
    s.confirm_password = SecretText("Owner-Secret-9");
    s.options.method = crypt::EncryptionMethod::Aes128;
    s.options.printing = 0;
    DialogRequests r = opened(Dialog::Protect);
    r.protect = r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    finish_all_jobs(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_TRUE(s.password.empty());
    EXPECT_TRUE(s.confirm_password.empty());
    EXPECT_EQ(s.options.method, crypt::EncryptionMethod::Aes256) << "a successful Apply starts afresh";
    const std::string path = saved(id, "protected.pdf");
    const std::string shown = run_command("qpdf --show-encryption '" + path + "'").output;
    EXPECT_NE(shown.find("R = 4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("print high resolution: not allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("stream encryption method: AESv2"), std::string::npos) << shown;
    EXPECT_EQ(run_command("qpdf --password=Owner-Secret-9 --check '" + path + "'").status, 0);

    app.run_command("protect.password");
    s.password = SecretText("left behind");
    DialogRequests cancel = opened(Dialog::Protect);
    cancel.close = true;
    carry_out_dialog_requests(app, std::move(cancel), real);
    EXPECT_TRUE(s.password.empty());
}

// OK of Document Properties applies the copies' edits as one step; with nothing
// changed it applies nothing. What the saved file holds is checked in the dialogs' tests.
TEST_F(Operations, DocumentPropertiesOkAppliesOneStep) {
    const engine::DocId id = open("ten.pdf", testing::text_pdf(10));
    const engine::OpenDocument* doc = app.engine.document(id);
    ASSERT_TRUE(doc);
    const organize::InitialView unchanged = engine::organizer_initial_view(doc->initial_view());
    app.tool_dialogs.description = DescriptionFields{id, {}};
    app.tool_dialogs.initial_view = InitialViewCopy{id, unchanged};
    DialogRequests nothing = opened(Dialog::Properties, settings::PropertiesPage::Description);
    nothing.properties_ok = nothing.close = true;
    carry_out_dialog_requests(app, std::move(nothing), real);
    EXPECT_FALSE(doc->last_undo_label());

    organize::InitialView view = unchanged;
    view.open_page = 2;
    view.hide_toolbar = true;
    app.tool_dialogs.description = DescriptionFields{id, {"Quarterly report", "", "", ""}};
    app.tool_dialogs.initial_view = InitialViewCopy{id, view};
    DialogRequests r = opened(Dialog::Properties, settings::PropertiesPage::InitialView);
    r.properties_ok = r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    finish_all_jobs(app);  // the document is read again on a job
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Change document properties"));
    EXPECT_EQ(doc->info_text("Title"), std::optional<std::string>("Quarterly report"));
    EXPECT_EQ(engine::organizer_initial_view(doc->initial_view()).open_page, 2u);
    EXPECT_FALSE(app.dialog);
}

TEST_F(Operations, MarksCommandsOpenOneDialogAndOkAppliesTheMarkEdit) {
    open("ten.pdf", testing::text_pdf(10));
    open_marks_dialog(app, "edit.bates");
    EXPECT_EQ(app.dialog, Dialog::Marks);
    EXPECT_EQ(app.dialog_state, settings::DialogPage(settings::MarksKind::HeaderFooter));
    EXPECT_EQ(app.marks_dialog.header_footer.texts[5], marks::kBatesPlaceholder);
    open_marks_dialog(app, "edit.watermark.update");
    EXPECT_EQ(app.dialog_state, settings::DialogPage(settings::MarksKind::Watermark));
    EXPECT_TRUE(app.marks_dialog.update);
    EXPECT_EQ(app.marks_dialog.header_footer.texts[5], marks::kBatesPlaceholder);  // kept across kinds
    open_marks_dialog(app, "edit.header_footer");
    EXPECT_FALSE(app.marks_dialog.update);

    const std::optional<engine::Edit> edit = page_marks_edit(app, settings::MarksKind::HeaderFooter);
    ASSERT_TRUE(edit);
    const auto* hf = edit->get_if<engine::edits::SetHeaderFooter>();
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->pages.size(), 10u);
    EXPECT_EQ(edit->label().text, "Add header & footer");
    // A range that names no page (page 3 to 2) sends nothing.
    const PageRangeChoice chosen = app.marks_dialog.range;
    app.marks_dialog.range = PageRangeChoice{3, 2, PageSubset::All, false};
    EXPECT_FALSE(page_marks_edit(app, settings::MarksKind::HeaderFooter));
    app.marks_dialog.range = chosen;

    // OK writes the Bates numbers into the pages as one step, and the dialog closes.
    DialogRequests r = opened(Dialog::Marks, settings::MarksKind::HeaderFooter);
    r.page_marks = r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    finish_all_jobs(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.toast) << *app.toast;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[0].doc_id);
    EXPECT_EQ(doc->added_items().decorations, (std::vector<engine::DecorationKind>{engine::DecorationKind::HeaderFooter}));
    EXPECT_EQ(doc->last_undo_label(), "Add header & footer");
    EXPECT_TRUE(app.drawn_dialogs.test(static_cast<std::size_t>(Dialog::Marks)));

    // A refusal of the engine is shown with the step's name and changes nothing.
    app.marks_dialog.header_footer.texts[5] = "\xCE\xBB";  // λ: no standard font draws it
    r = opened(Dialog::Marks, settings::MarksKind::HeaderFooter);
    r.page_marks = r.close = true;
    carry_out_dialog_requests(app, std::move(r), real);
    finish_all_jobs(app);
    ASSERT_TRUE(app.toast);
    EXPECT_TRUE(app.toast->starts_with("Add header & footer failed: the standard fonts can't draw")) << *app.toast;
    EXPECT_EQ(doc->last_undo_label(), "Add header & footer");
}

TEST_F(Operations, BrowseReadsThePickedArtworkOffTheFrame) {
    open("ten.pdf", testing::text_pdf(10));
    const fs::path png = dir.file("logo.png");
    std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1A\n";
    const auto browse = [&](std::size_t n, fs::path picked) {
        DialogRequests r = opened(Dialog::Marks, settings::MarksKind::Watermark);
        r.browse_mark_file = true;
        carry_out_dialog_requests(app, std::move(r), real);
        close_dialog(n, {std::move(picked)});
        // The read arrives after the frame that took the dialog's answer.
        return gui::testing::wait_until([&] {
            std::vector<marks::ReadMarkFile> reads = app.marks_file_reads->take_all();
            if (reads.empty()) return false;
            for (marks::ReadMarkFile& read : reads) app.marks_file_reads->push(std::move(read));
            take_read_mark_files(app);
            return true;
        });
    };
    ASSERT_TRUE(browse(1, png));
    ASSERT_TRUE(app.marks_dialog.file);
    EXPECT_EQ(app.marks_dialog.file->name, "logo.png");
    EXPECT_EQ(app.marks_dialog.file->bytes.size(), 8u);
    ASSERT_TRUE(browse(2, dir.file("parts-that-are-not-there")));
    EXPECT_FALSE(app.marks_dialog.file);  // an unreadable pick leaves "No file chosen"
}

// The artwork belongs to the dialog it was browsed for: turned to another kind, or closed
// and opened again while the file dialog was up, the dialog takes nothing.
TEST_F(Operations, ArtworkPickedForADialogThatChangedIsDropped) {
    open("ten.pdf", testing::text_pdf(10));
    const fs::path png = dir.file("logo.png");
    std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1A\n";
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"another kind", [&] { app.dialog_state = settings::MarksKind::Background; }},
        {"closed and opened again",
         [&] {
             app.dialog.reset();
             update_dialog_generation(app);
             opened(Dialog::Marks, settings::MarksKind::Watermark);
         }},
    };
    std::size_t n = 0;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        app.marks_dialog.file.reset();
        DialogRequests r = opened(Dialog::Marks, settings::MarksKind::Watermark);
        update_dialog_generation(app);
        r.browse_mark_file = true;
        carry_out_dialog_requests(app, std::move(r), real);
        change();
        close_dialog(++n, {png});
        EXPECT_FALSE(gui::testing::wait_until([&] { return !app.marks_file_reads->take_all().empty(); },
                                              std::chrono::milliseconds(300)));
        EXPECT_FALSE(app.marks_dialog.file);
    }
}

TEST_F(Operations, OpeningsFillTheirRangesAndTheDrawnKindsAreMarked) {
    open("ten.pdf", testing::text_pdf(10));
    app.tabs[0].current_page = 4;
    open_number_pages(app);
    EXPECT_EQ(app.dialog, Dialog::NumberPages);
    EXPECT_EQ(app.tool_dialogs.number_pages.from, 5u);
    EXPECT_EQ(app.tool_dialogs.number_pages.to, 5u);
    app.tabs[0].selected_pages = {1, 6};
    open_number_pages(app);
    EXPECT_EQ(app.tool_dialogs.number_pages.from, 2u);
    EXPECT_EQ(app.tool_dialogs.number_pages.to, 7u);
    open_rotate_pages(app);
    EXPECT_EQ(app.tool_dialogs.rotate.to, 10u);
    EXPECT_EQ(app.tool_dialogs.rotate.scope, RotateScope::Selection);
    EXPECT_TRUE(app.drawn_dialogs.test(static_cast<std::size_t>(Dialog::Split)));
    EXPECT_TRUE(app.drawn_dialogs.test(static_cast<std::size_t>(Dialog::Print)));
    // Every kind the dialog card draws opens; the certificate viewer needs the signing
    // part's state and answers that it is not available instead.
    for (std::size_t k = 0; k < settings::kDialogCount; ++k) {
        const auto kind = static_cast<Dialog>(k);
        if (tool_dialog_drawn_here(kind)) { EXPECT_TRUE(app.drawn_dialogs.test(k)) << "dialog kind " << k; }
    }
}

TEST_F(Operations, PageBoxesOkSetsMarginsRemovesZeroBoxesAndSkipsEmptyRanges) {
    open("ten.pdf", testing::text_pdf(10));
    const auto ok = [&] {
        DialogRequests r = opened(Dialog::PageBoxes);
        r.page_boxes = r.close = true;
        carry_out_dialog_requests(app, std::move(r), real);
        finish_all_jobs(app);
    };
    const engine::OpenDocument* doc = app.engine.document(app.tabs[0].doc_id);
    const geom::Rect media = doc->page_boxes()[9].media;
    // "Current page" on the last page: only that page gets the CropBox 36 points in at the top.
    app.tabs[0].current_page = 9;
    app.page_boxes.pages = PageScope{PageScope::Kind::Current, 1, 1};
    app.page_boxes.margins = {0, 0, 0, 36};
    app.page_boxes.loaded_box = 1;
    ok();
    EXPECT_FALSE(app.toast) << *app.toast;
    EXPECT_EQ(doc->last_undo_label(), "Crop page");
    EXPECT_NEAR(doc->page_boxes()[9].crop.y1, media.y1 - 36, 1e-6);
    EXPECT_NEAR(doc->page_boxes()[8].crop.y1, media.y1, 1e-6);
    EXPECT_EQ(app.page_boxes.loaded_box, pagetools::kNothingLoaded);  // read again at the next drawing
    // "From 5 to 3" chooses no page: no edit at all, not an empty undo step.
    app.page_boxes.pages = PageScope{PageScope::Kind::Range, 5, 3};
    app.page_boxes.margins = {10, 0, 0, 0};
    ok();
    EXPECT_EQ(doc->last_undo_label(), "Crop page");
    EXPECT_NEAR(doc->page_boxes()[4].crop.x0, media.x0, 1e-6);
    // All margins zero on the CropBox removes it from the chosen pages.
    app.page_boxes.pages = PageScope{PageScope::Kind::Range, 9, 20};  // cut at the page count
    app.page_boxes.margins = {};
    ok();
    EXPECT_EQ(doc->last_undo_label(), "Crop pages");
    EXPECT_NEAR(doc->page_boxes()[9].crop.y1, media.y1, 1e-6);
    // A box under a point high is refused with the step's name and changes nothing.
    app.page_boxes.pages = PageScope{};
    app.page_boxes.margins = {0, 0, 0, media.y1 - media.y0 - 0.5};
    ok();
    ASSERT_TRUE(app.toast);
    EXPECT_TRUE(app.toast->starts_with("Crop pages failed: ")) << *app.toast;
    EXPECT_NEAR(doc->page_boxes()[0].crop.y1, media.y1, 1e-6);
}

}  // namespace
}  // namespace zantorel::gui::app
