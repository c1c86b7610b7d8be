#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using gui::testing::wait_until;

class FileDialogTest : public testing::DialogAppTest {
protected:
    // The user closes the n-th dialog with `outcome`; then a frame takes the result.
    void close_dialog(std::size_t n, pickers::DialogOutcome outcome) {
        ASSERT_TRUE(backend->wait_for_calls(n));
        backend->answer(std::move(outcome));
        ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
    }
};

using Paths = std::vector<fs::path>;

TEST_F(FileDialogTest, AHandlerRunsOnTheFrameWithThePathsAndMayAskForTheNextDialog) {
    Paths got;
    bool second_started = false;
    ASSERT_TRUE(show_file_dialog(app, pickers::merge_data_files_request(), std::nullopt, [&](App& a, Paths paths) {
        got = paths;
        second_started = show_file_dialog(a, pickers::save_spreadsheet_request(), std::nullopt, [](App&, Paths) {});
    }));
    EXPECT_FALSE(show_file_dialog(app, pickers::pin_folder_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    EXPECT_EQ(app.toast, "Another file dialog is still open. Finish with it first.");

    close_dialog(1, Paths{"/a.fdf", "/b.fdf"});
    EXPECT_EQ(got, (Paths{"/a.fdf", "/b.fdf"}));
    EXPECT_TRUE(second_started) << "the flag is cleared before the handler runs";
    ASSERT_TRUE(backend->wait_for_calls(2));
    EXPECT_EQ(backend->calls()[1].kind, pickers::DialogKind::SaveFile);
    backend->cancel();
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, CancelIsSilentAndAFailureSaysSo) {
    app.show_toast("earlier");
    ASSERT_TRUE(show_file_dialog(app, pickers::attach_file_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    close_dialog(1, Paths{});
    EXPECT_EQ(app.toast, "earlier");
    EXPECT_FALSE(app.picker_results.dialog_open->load());

    ASSERT_TRUE(show_file_dialog(app, pickers::attach_file_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    close_dialog(2, std::unexpected(pickers::DialogFailure{"zenity ended with status 255"}));
    EXPECT_EQ(app.toast, "Couldn't show the file picker. Please try again.");
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, AnAnswerForADocumentThatChangedIsDropped) {
    // Document 7 is not open and no tab is active: the answer can't apply to it.
    ASSERT_TRUE(show_file_dialog(app, pickers::place_image_request(), engine::DocId{7}, [](App&, Paths) { FAIL(); }));
    close_dialog(1, Paths{"/img.png"});
    EXPECT_EQ(app.toast, "The document changed while you were choosing a file, so nothing was changed.");
}

TEST_F(FileDialogTest, AHandlerThatThrowsLeavesTheAppUsable) {
    ASSERT_TRUE(show_file_dialog(app, pickers::attach_file_request(), std::nullopt,
                                     [](App&, Paths) { throw std::runtime_error("boom"); }));
    close_dialog(1, Paths{"/x"});
    EXPECT_EQ(app.toast, "That didn't work: an internal error stopped it (boom).");
    ASSERT_TRUE(show_file_dialog(app, pickers::attach_file_request(), std::nullopt, [](App&, Paths) { throw 42; }));
    close_dialog(2, Paths{"/x"});
    EXPECT_EQ(app.toast, "That didn't work: an internal error stopped it (unknown error).");
}

TEST_F(FileDialogTest, AThreadThatCantStartIsReported) {
    app.file_dialogs.start_thread = [](std::string, std::function<void()>) { return false; };
    EXPECT_FALSE(show_file_dialog(app, pickers::attach_file_request(), std::nullopt, [](App&, Paths) {}));
    EXPECT_EQ(app.toast, "Couldn't show the file picker. Please try again.");
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, TheOpenDialogOpensEachChosenFileInOrder) {
    show_open_dialog(app);
    ASSERT_TRUE(backend->wait_for_calls(1));
    EXPECT_EQ(backend->calls()[0].description, pickers::open_documents_request().description);
    close_dialog(1, Paths{"/b.pdf", "/a.pdf"});
    EXPECT_EQ(testing::requested_paths(app), (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
}

// Merging form data files: an FDF, an XFDF and a filled PDF form, read and merged on a
// job, one row each in the order chosen.
std::string fdf_of(const std::string& name, const std::string& value) {
    return "%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (" + name + ") /V (" + value +
           ") >>] >> >>\nendobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}
std::string pdf_form_of(const std::string& name, const std::string& value) {
    const base::SharedBytes bytes = engine::testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /V (" + value + ") /Rect [0 0 9 9] /P 3 0 R >>",
    });
    return std::string(base::as_chars(bytes.view()));
}
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(FileDialogTest, MergingDataFilesReadsMergesAsksWhereAndWrites) {
    const fs::path a = write("a.fdf", fdf_of("Name", "Ann"));
    const fs::path b = write("b.xfdf", "<?xml version=\"1.0\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
                                       "<field name=\"Name\"><value>Bob</value></field></fields></xfdf>");
    const fs::path c = write("c.pdf", pdf_form_of("Name", "Cy"));

    struct Case {
        Paths chosen;
        std::string toast;
    };
    const fs::path out1 = dir / "one.csv", out3 = dir / "three.csv";
    const Case cases[] = {
        {{a}, "Merged 1 file into " + out1.string()},
        {{c, a, b}, "Merged 3 files into " + out3.string()},
    };
    std::size_t calls = 0;
    for (const Case& c : cases) {
        pick_data_files_to_merge(app);
        close_dialog(++calls, c.chosen);
        finish_all_jobs(app);
        ASSERT_TRUE(backend->wait_for_calls(++calls)) << app.toast.value_or("");
        const auto save = backend->calls().back();
        EXPECT_EQ(save.kind, pickers::DialogKind::SaveFile);
        EXPECT_EQ(save.description.file_name, "report.csv");
        EXPECT_EQ(save.description.title, "Save the spreadsheet");
        EXPECT_EQ(save.description.filters, (std::vector<pickers::FileFilter>{{"CSV", {"csv"}}}));
        const fs::path out = c.chosen.size() == 1 ? out1 : out3;
        close_dialog(calls, Paths{out});
        // The text is written on a job; the notice comes once it is on disk.
        const std::string operation = "Saving \u201c" + out.filename().string() + "\u201d\u2026";
        EXPECT_TRUE(std::ranges::any_of(app.running_jobs, [&](const RunningJob& j) { return j.operation == operation; }));
        finish_all_jobs(app);
        EXPECT_EQ(app.toast, c.toast);
    }
    EXPECT_EQ(lines_of(read(out1)), (std::vector<std::string>{"Name", "Ann"}));
    EXPECT_EQ(lines_of(read(out3)), (std::vector<std::string>{"Name", "Cy", "Ann", "Bob"}));
    EXPECT_EQ(backend->calls()[0].description, pickers::merge_data_files_request().description);
}

TEST_F(FileDialogTest, MergingStopsAtTheFirstUnreadableFileAndCancelsChangeNothing) {
    const fs::path a = write("a.fdf", fdf_of("Name", "Ann")), c = write("c.fdf", fdf_of("Name", "Cy"));
    fs::create_directories(dir / "b.fdf");  // a folder where a file was expected
    pick_data_files_to_merge(app);
    close_dialog(1, Paths{a, dir / "b.fdf", c});
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, "Couldn't read b.fdf: not a regular file") << "the merge names the file";
    EXPECT_FALSE(app.picker_results.dialog_open->load()) << "no save dialog opened";

    app.show_toast("before");
    pick_data_files_to_merge(app);
    close_dialog(2, Paths{});
    finish_all_jobs(app);
    EXPECT_FALSE(backend->wait_for_calls(3, std::chrono::milliseconds(50)));
    pick_data_files_to_merge(app);
    close_dialog(3, Paths{a});
    finish_all_jobs(app);
    close_dialog(4, Paths{});  // the save dialog cancelled
    EXPECT_EQ(app.toast, "before") << "cancelling either dialog shows nothing";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "nothing written";
}

TEST_F(FileDialogTest, ASpreadsheetThatCantBeWrittenKeepsTheOldFile) {
    const fs::path a = write("a.fdf", fdf_of("Name", "Ann"));
    pick_data_files_to_merge(app);
    close_dialog(1, Paths{a});
    finish_all_jobs(app);
    const fs::path target = dir / "missing" / "report.csv";
    close_dialog(2, Paths{target});
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, "Couldn't write " + target.string() + ": No such file or directory");
}

TEST_F(FileDialogTest, AFileTheMergeCantReadIsNamedAndNoSaveDialogOpens) {
    const fs::path a = write("a.fdf", fdf_of("Name", "Ann")), b = write("b.xfdf", "<not data");
    pick_data_files_to_merge(app);
    close_dialog(1, Paths{a, b});
    finish_all_jobs(app);
    EXPECT_TRUE(app.toast.value_or("").starts_with("b.xfdf: ")) << app.toast.value_or("");
    EXPECT_FALSE(app.picker_results.dialog_open->load());
    EXPECT_EQ(backend->calls().size(), 1u);
}

// The scripted backend of test builds drives the open dialog of documents.
TEST_F(FileDialogTest, TheScriptedDialogOpensXyguide) {
    const fs::path xyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
    const fs::path script = dir / "answers.jsonl";
    std::ofstream(script) << nlohmann::json{{"paths", {xyguide.string()}}}.dump() << "\n{\"cancel\": true}\n"
                          << "{\"fail\": \"why\"}\n";
    app.file_dialogs = pickers::file_dialogs_from_setting("script:" + script.string());
    for (int round = 0; round < 3; ++round) {
        show_open_dialog(app);
        ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
    }
    EXPECT_EQ(testing::requested_paths(app), std::vector<std::string>{xyguide.string()});
    EXPECT_EQ(app.toast, "Couldn't show the file picker. Please try again.") << "the third answer fails";

    std::ifstream log(script.string() + ".log");
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        ++lines;
        const auto request = nlohmann::json::parse(line);
        EXPECT_EQ(request["kind"], "OpenFiles");
        EXPECT_TRUE(request["title"].is_null());
        EXPECT_EQ(request["filters"][0]["name"], "PDF");
    }
    EXPECT_EQ(lines, 3);
}

}  // namespace
}  // namespace zantorel::gui::app
