// The Combine Files view's App side on the real engine and the scripted file dialog:
// adding, checking, unlocking, undo through the commands, the combine run and closing,
// with the combined files read back by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "combine_files.hpp"
#include "edits_fixture.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/hosts/combine_view.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using combine::testing::CombineFiles;
using engine::testing::run_command;

struct CombiningTest : testing::DialogsTest {
    const CombineFiles& files = CombineFiles::get();

    // "Add files…" answered with these files, and the job that checks them finished.
    void add(const std::vector<std::string>& names) {
        std::vector<fs::path> paths;
        for (const std::string& name : names) paths.push_back(files.path(name));
        pick_combine_files(app);
        close_dialog(++dialogs, paths);
        finish_all_jobs(app);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const combine::CombineFile& row : app.combine.rows) out.push_back(row.name);
        return out;
    }
    std::vector<std::uint64_t> ids() const {
        std::vector<std::uint64_t> out;
        for (const combine::CombineFile& row : app.combine.rows) out.push_back(row.id);
        return out;
    }
    // Runs Combine and waits for it; the path the result was written to, or empty.
    fs::path combined() {
        run_combine(app);
        finish_all_jobs(app);
        if (!app.active_tab) return {};
        const engine::OpenDocument* doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
        if (!doc || doc->name() != "Combined.pdf") return {};
        const fs::path out = dir.file("combined-" + std::to_string(++results) + ".pdf");
        engine::testing::write_file(out, doc->bytes());
        return out;
    }
    std::vector<std::string> page_texts(const fs::path& path) {
        std::vector<std::string> out;
        const int pages = std::stoi(testing::qpdf_pages(path.string()));
        for (int p = 1; p <= pages; ++p) out.push_back(testing::pdftotext_page(path.string(), p));
        return out;
    }
    fs::path reference(const std::string& pages) {
        const fs::path out = dir.file("ref-" + std::to_string(++results) + ".pdf");
        const auto r = run_command("cd '" + files.dir().string() + "' && qpdf --empty --pages " + pages + " -- '" +
                                   out.string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        return out;
    }
    std::size_t dialogs = 0;
    int results = 0;
};

TEST_F(CombiningTest, TheCombinedFileHoldsTheChosenPagesInOrder) {
    add({"a.pdf", "b.pdf"});
    EXPECT_TRUE(combine_view_showing(app));
    ASSERT_EQ(names(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    EXPECT_TRUE(app.combine.rows[0].modified.has_value());
    app.combine.rows[0].range.page_range = "1-3, 5";
    const fs::path out = combined();
    ASSERT_FALSE(out.empty()) << toast();
    EXPECT_EQ(toast(), "Combined 2 files");
    EXPECT_EQ(testing::qpdf_check_file(out.string()), 0);
    EXPECT_EQ(page_texts(out), page_texts(reference("a.pdf 1-3,5 b.pdf")));
    // The view is closed and starts again empty.
    EXPECT_FALSE(app.combine.open);
    EXPECT_TRUE(app.combine.rows.empty());
    EXPECT_TRUE(app.combine.undo.empty());
    add({"b.pdf"});
    EXPECT_EQ(app.combine.rows.at(0).id, 0u);
}

TEST_F(CombiningTest, OneSourceCountsOnceAndEveryRowGivesItsPages) {
    // A file added twice is two sources; its pages come twice.
    add({"b.pdf", "b.pdf"});
    EXPECT_NE(app.combine.rows[0].source_key, app.combine.rows[1].source_key);
    fs::path out = combined();
    ASSERT_FALSE(out.empty()) << toast();
    EXPECT_EQ(toast(), "Combined 2 files");
    EXPECT_EQ(page_texts(out), page_texts(reference("b.pdf b.pdf")));

    // Rows split from one file share its source and count once: a.pdf's page 2 after a
    // row that can't be read, which is left out.
    engine::testing::write_file(dir.file("report.docx"), base::SharedBytes::copy_of(std::string_view("PK\x03\x04 word")));
    pick_combine_files(app);
    close_dialog(++dialogs, {files.path("a.pdf"), dir.file("report.docx")});
    finish_all_jobs(app);
    apply_combine_action(app, combine::DropPages{app.combine.revision, 6, ids()[0], 1});
    ASSERT_EQ(names(), (std::vector<std::string>{"a.pdf", "report.docx", "a.pdf"}));
    EXPECT_EQ(app.combine.rows[0].source_key, app.combine.rows[2].source_key);
    out = combined();
    ASSERT_FALSE(out.empty()) << toast();
    EXPECT_EQ(toast(), "Combined 1 files");
    EXPECT_EQ(page_texts(out), page_texts(reference("a.pdf 1,3-5,2")));
}

TEST_F(CombiningTest, TheSameFormTwiceHasItsFieldsRenamed) {
    add({"form.pdf", "form.pdf"});
    const fs::path out = combined();
    ASSERT_FALSE(out.empty()) << toast();
    EXPECT_EQ(testing::qpdf_check_file(out.string()), 0);
    const auto json = run_command("qpdf --json --json-key=acroform '" + out.string() + "'");
    ASSERT_EQ(json.status, 0) << json.output;
    std::vector<std::string> names;
    const std::regex fullname("\"fullname\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.output.begin(), json.output.end(), fullname); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    ASSERT_EQ(names.size(), 4u) << json.output;
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u) << "the second copy's fields are renamed";
    EXPECT_EQ(std::count(names.begin(), names.end(), "Name"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Town"), 1);
}

TEST_F(CombiningTest, RowsSayWhatStandsInTheWay) {
    engine::testing::write_file(dir.file("report.docx"), base::SharedBytes::copy_of(std::string_view("PK\x03\x04 word")));
    add({"a.pdf", "locked.pdf", "restricted.pdf", "owner.pdf"});
    pick_combine_files(app);
    close_dialog(++dialogs, {dir.file("report.docx"), dir.file("gone.pdf")});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Couldn't read gone.pdf: No such file or directory");
    std::vector<std::optional<std::string>> statuses;
    for (const combine::CombineFile& row : app.combine.rows) statuses.push_back(row.status);
    EXPECT_EQ(statuses, (std::vector<std::optional<std::string>>{
                            std::nullopt, "Password-protected", "Its security settings don't allow copying pages",
                            std::nullopt,
                            "Can't be read: this file type can't be converted; use a PDF, an image or a .txt file"}));
    EXPECT_EQ(app.combine.rows[3].warnings,
              (std::vector<std::string>{"Protected: the combined file won't keep its security settings"}));
    // Locked rows go to the engine, which refuses them; the rows stay as they were.
    EXPECT_TRUE(combined().empty());
    EXPECT_EQ(toast(), "Couldn't combine files: couldn't use locked: it is password-protected");
    EXPECT_EQ(app.combine.rows.size(), 5u);
    EXPECT_TRUE(combine_view_showing(app));

    // Only unreadable rows: nothing happens.
    app.combine.rows.erase(app.combine.rows.begin(), app.combine.rows.begin() + 4);
    app.toast.reset();
    run_combine(app);
    EXPECT_FALSE(combine_running(app));
    EXPECT_EQ(toast(), "");
}

TEST_F(CombiningTest, OnePasswordUnlocksSeveralFilesAndOneUndoLocksThemAgain) {
    add({"locked.pdf", "locked.pdf", "locked.pdf"});
    unlock_combine_files(app, ids(), "nope");
    finish_all_jobs(app);
    EXPECT_EQ(app.combine.rows[0].status, "Password-protected") << "a wrong password changes nothing";
    unlock_combine_files(app, ids(), "u");
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Unlocked 3 of 3 files");
    for (const combine::CombineFile& row : app.combine.rows) {
        EXPECT_TRUE(row.readable());
        EXPECT_EQ(row.warnings, (std::vector<std::string>{"Unlocked: the combined file won't be password-protected"}));
        EXPECT_EQ(row.range.page_count, 5u);
    }
    EXPECT_TRUE(app.run_command("edit.undo"));
    for (const combine::CombineFile& row : app.combine.rows) EXPECT_EQ(row.status, "Password-protected");
    EXPECT_TRUE(app.run_command("edit.redo"));
    const fs::path out = combined();
    ASSERT_FALSE(out.empty()) << toast();
    EXPECT_EQ(testing::qpdf_check_file(out.string()), 0) << "written without the password";
    EXPECT_EQ(page_texts(out).size(), 15u);
}

TEST_F(CombiningTest, AnUnlockOfRowsThatChangedMeanwhileIsDropped) {
    add({"locked.pdf"});
    const std::uint64_t id = ids()[0];
    app.combine.unlock_prompt = combine::UnlockPrompt{{id}, SecretText("u"), std::nullopt, 0, 0, false, true};
    take_unlock_prompt(app);
    // The row is checked again (it got a new generation) before the try comes back.
    combine::apply_check(app.combine.rows[0], *combine::check_combine_input(app.combine.rows[0].pdf_bytes, nullptr),
                         nullptr);
    finish_all_jobs(app);
    EXPECT_EQ(app.combine.rows[0].status, "Password-protected");
    ASSERT_TRUE(app.combine.unlock_prompt);
    EXPECT_EQ(app.combine.unlock_prompt->error, "Wrong password");
    app.combine.unlock_prompt->submitted = true;
    take_unlock_prompt(app);
    finish_all_jobs(app);
    EXPECT_FALSE(app.combine.unlock_prompt) << "a single file: the prompt closes without a toast";
    EXPECT_TRUE(app.combine.rows[0].readable());
}

TEST_F(CombiningTest, UndoAndRedoFollowTheListWhileTheViewShows) {
    const engine::DocId doc = open("open.pdf", testing::text_pdf(2));
    add({"a.pdf", "b.pdf"});
    add({"a.pdf"});
    EXPECT_FALSE(app.active_tab);
    EXPECT_TRUE(command_context(app).combine_can_undo);
    EXPECT_FALSE(command_context(app).combine_can_redo);
    EXPECT_TRUE(app.run_command("edit.undo"));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
    EXPECT_TRUE(app.run_command("edit.undo"));
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(command_context(app).combine_can_undo);
    EXPECT_FALSE(app.run_command("edit.undo")) << "nothing left to undo";
    EXPECT_TRUE(app.run_command("edit.redo"));
    EXPECT_EQ(names().size(), 2u);

    // The open document is offered once, with a .pdf name it already has.
    add_open_documents_to_combine(app, {0, 0, 7});
    finish_all_jobs(app);
    add_open_documents_to_combine(app, {0});
    finish_all_jobs(app);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.pdf", "b.pdf", "open.pdf"}));
    EXPECT_TRUE(std::holds_alternative<combine::FromDocument>(app.combine.rows[2].origin));

    // Closing while the view shows makes the last document tab current.
    close_combine(app);
    ASSERT_TRUE(app.active_tab);
    EXPECT_EQ(app.tabs[*app.active_tab].doc_id, doc);
    EXPECT_FALSE(app.combine.open);
}

// An open document with unsaved changes goes into the list as the tab shows it: the
// changes are written on the job, and the combined file has them.
TEST_F(CombiningTest, AnOpenDocumentIsAddedWithItsUnsavedChanges) {
    const engine::DocId doc = open("open.pdf", testing::text_pdf(3));
    ASSERT_TRUE(app.engine.apply_edit(doc, engine::edits::DeletePages{{0}}));
    add_open_documents_to_combine(app, {0});
    finish_all_jobs(app);
    ASSERT_EQ(names(), (std::vector<std::string>{"open.pdf"}));
    const combine::CombineFile& row = app.combine.rows[0];
    EXPECT_EQ(row.note, std::optional<std::string>("Includes unsaved changes"));
    ASSERT_TRUE(row.readable()) << row.status.value_or("");
    EXPECT_EQ(row.pages->size(), 2u) << "the deleted page is not in the row";
    const std::string copy = dir.file("row.pdf").string();
    engine::testing::write_file(copy, row.pdf_bytes);
    EXPECT_EQ(testing::qpdf_pages(copy), "2\n");
}

// "All open documents" pressed again before the first press is checked lists each
// document once; a document an edit is still changing is not taken from the bytes the
// edit is about to replace; and an add that ends after the user went to a tab leaves
// the user on that tab.
TEST_F(CombiningTest, OpenDocumentsAreTakenOnceAndOnlyWhenNoEditRuns) {
    open("one.pdf", testing::text_pdf(2));
    open("two.pdf", testing::text_pdf(3));
    add_open_documents_to_combine(app, {0, 1});
    add_open_documents_to_combine(app, {0, 1});
    finish_all_jobs(app);
    EXPECT_EQ(names(), (std::vector<std::string>{"one.pdf", "two.pdf"}));

    close_combine(app);
    app.active_tab = 1;
    app.tabs[1].selected_pages = {0};
    ASSERT_TRUE(run_command_row(app, "page.delete"));
    ASSERT_FALSE(app.running_jobs.empty()) << "the deletion rereads the document on a job";
    add_open_documents_to_combine(app, {0, 1});
    EXPECT_EQ(toast(), "Couldn't add two.pdf: Delete page is still running");
    app.active_tab = 0;  // the user goes to a tab while the add is checked
    finish_all_jobs(app);
    EXPECT_EQ(names(), (std::vector<std::string>{"one.pdf"}));
    EXPECT_EQ(app.active_tab, std::optional<std::size_t>(0)) << "the finished add did not take the user back";
    add_open_documents_to_combine(app, {1});
    finish_all_jobs(app);
    ASSERT_EQ(names(), (std::vector<std::string>{"one.pdf", "two.pdf"}));
    EXPECT_EQ(app.combine.rows[1].pages->size(), 2u) << "taken after the deletion";
}

TEST_F(CombiningTest, FoldersAddTheirAcceptedFiles) {
    fs::create_directories(dir.file("empty/.hidden"));
    engine::testing::write_file(dir.file("empty/.hidden/x.pdf"), files.bytes("a.pdf"));
    add_folder_files(app, dir.file("empty"), true);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "No PDFs, images or text files found in empty");
    EXPECT_TRUE(combine_view_showing(app));

    fs::create_directories(dir.file("in/sub"));
    engine::testing::write_file(dir.file("in/file10.pdf"), files.bytes("a.pdf"));
    engine::testing::write_file(dir.file("in/file2.pdf"), files.bytes("b.pdf"));
    engine::testing::write_file(dir.file("in/sub/deep.pdf"), files.bytes("b.pdf"));
    choose_combine_folder(app, false);
    ASSERT_TRUE(backend->wait_for_calls(++dialogs));
    EXPECT_EQ(backend->calls().back().description.title, "Add folder");
    backend->answer_paths({dir.file("in")});
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    finish_all_jobs(app);
    EXPECT_EQ(names(), (std::vector<std::string>{"file2.pdf", "file10.pdf"}));
    EXPECT_EQ(app.combine.undo.size(), 1u);
}

TEST_F(CombiningTest, ASecondPressIsRefusedAndClosingCancelsTheRun) {
    add({"a.pdf", "b.pdf"});
    run_combine(app);
    ASSERT_TRUE(combine_running(app));
    run_combine(app);
    EXPECT_EQ(toast(), "Combining is already running");
    apply_combine_action(app, combine::SelectAll{});
    EXPECT_TRUE(app.combine.selected.empty()) << "the view takes no actions meanwhile";
    close_combine(app);
    EXPECT_FALSE(combine_running(app));
    finish_all_jobs(app);
    EXPECT_TRUE(app.tabs.empty()) << "the cancelled run opens nothing";
    // An add that ends after the close lands in the new list.
    pick_combine_files(app);
    close_dialog(++dialogs, {files.path("a.pdf")});
    close_combine(app);
    finish_all_jobs(app);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.pdf"}));
}

// Makes the next job whose operation begins with `prefix` throw once, as work on a
// hostile file might.
class ThrowOnce final : public JobGate {
public:
    explicit ThrowOnce(std::string prefix) : prefix_(std::move(prefix)) {}
    void starting(engine::JobOrder& order) override {
        if (thrown_ || !order.operation.starts_with(prefix_)) return;
        thrown_ = true;
        order.work = [](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
            throw std::runtime_error("hostile input");
        };
    }

private:
    std::string prefix_;
    bool thrown_ = false;
};

TEST_F(CombiningTest, AJobThatThrowsSaysSoAndFreesWhatItHeld) {
    // An add: the failure in words, and the adds after it still land.
    app.job_gate = std::make_shared<ThrowOnce>("Checking");
    add({"a.pdf"});
    EXPECT_EQ(toast(), "Checking the file to combine\u2026 failed unexpectedly (hostile input)");
    add({"b.pdf"});
    EXPECT_EQ(names(), (std::vector<std::string>{"b.pdf"}));

    // The combine: its failure in words, and the next press combines.
    app.job_gate = std::make_shared<ThrowOnce>("Combining");
    run_combine(app);
    finish_all_jobs(app);
    EXPECT_FALSE(combine_running(app));
    EXPECT_EQ(toast(), "Couldn't combine files: Combining files\u2026 failed unexpectedly (hostile input)");
    EXPECT_FALSE(combined().empty()) << "a second press is not refused as already running";
}

TEST_F(CombiningTest, TheViewIsGivenDuplicatesRenamedFieldsAndWhyCombineWaits) {
    add({"form.pdf", "form.pdf", "locked.pdf"});
    combine::CombineViewInput input = combine_view_input(app, false);
    // The two sources of one name and size are compared on a job, not in the frame; until
    // then they count as apart.
    ASSERT_TRUE(input.duplicates);
    EXPECT_EQ(*input.duplicates, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(app.combine_work.contents_running);
    finish_all_jobs(app);  // the contents and the field names are worked out on jobs
    input = combine_view_input(app, false);
    ASSERT_EQ(input.pages.size(), 3u);
    ASSERT_TRUE(input.duplicates);
    EXPECT_EQ(*input.duplicates, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(app.combine_work.same_contents.size(), 1u);
    // A change of the list flags them again from what was compared: no new comparison.
    ++app.combine.revision;
    input = combine_view_input(app, false);
    EXPECT_FALSE(app.combine_work.contents_running);
    EXPECT_EQ(*input.duplicates, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(input.collisions[0].empty());
    EXPECT_EQ(input.collisions[1], (std::vector<std::string>{"Name", "Town"}));
    EXPECT_EQ(input.blocker, "locked.pdf can't be combined: Password-protected");
    // The preview's summary names the row and the page; gone with its row.
    app.combine.preview = combine::CombinePreview{app.combine.rows[0].id, 0};
    app.combine.preview.page = 0;
    const std::optional<CombinePreviewSummary> shown = combine_preview_summary(app);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->file, "form.pdf");
    EXPECT_EQ(combine::status_text(shown->render), "None");
    EXPECT_EQ(combine_thumbnail_states(app).size(), 3u);
    // Combine with a row that can't be read asks first; "Combine the rest" runs.
    app.combine.rows.pop_back();
    combine::CombineFile broken = app.combine.rows[0];
    broken.id = 99;
    broken.source_key = 99;
    broken.status = "Can't be read: broken";
    app.combine.rows.push_back(broken);
    combine::CombineViewOutput pressed;
    pressed.combine_pressed = true;
    apply_combine_view_output(app, pressed);
    EXPECT_TRUE(app.combine.skip_notice);
    combine::CombineViewOutput rest;
    rest.skip = combine::SkipAnswer::CombineTheRest;
    apply_combine_view_output(app, rest);
    finish_all_jobs(app);
    EXPECT_FALSE(app.combine.skip_notice);
    EXPECT_EQ(toast(), "Combined 2 files");
    EXPECT_FALSE(combine_preview_summary(app));
}

}  // namespace
}  // namespace zantorel::gui::app
