#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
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
        app.take_picker_results();
    }
    fs::path write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

using Paths = std::vector<fs::path>;

TEST_F(FileDialogTest, AHandlerRunsOnTheFrameWithThePathsAndMayAskForTheNextDialog) {
    Paths got;
    bool second_started = false;
    ASSERT_TRUE(app.show_file_dialog(pickers::merge_data_files_request(), std::nullopt, [&](App& a, Paths paths) {
        got = paths;
        second_started = a.show_file_dialog(pickers::save_spreadsheet_request(), std::nullopt, [](App&, Paths) {});
    }));
    EXPECT_FALSE(app.show_file_dialog(pickers::pin_folder_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    EXPECT_EQ(app.toast, "Another file dialog is still open. Finish with it first.");

    close_dialog(1, Paths{"/a.fdf", "/b.fdf"});
    EXPECT_EQ(got, (Paths{"/a.fdf", "/b.fdf"}));
    EXPECT_TRUE(second_started) << "the flag is cleared before the handler runs";
    ASSERT_TRUE(backend->wait_for_calls(2));
    EXPECT_EQ(backend->calls()[1].kind, pickers::DialogKind::SaveFile);
    backend->cancel();
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    app.take_picker_results();
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, CancelIsSilentAndAFailureSaysSo) {
    app.show_toast("earlier");
    ASSERT_TRUE(app.show_file_dialog(pickers::attach_file_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    close_dialog(1, Paths{});
    EXPECT_EQ(app.toast, "earlier");
    EXPECT_FALSE(app.picker_results.dialog_open->load());

    ASSERT_TRUE(app.show_file_dialog(pickers::attach_file_request(), std::nullopt, [](App&, Paths) { FAIL(); }));
    close_dialog(2, std::unexpected(pickers::DialogFailure{"zenity ended with status 255"}));
    EXPECT_EQ(app.toast, "Couldn't show the file picker. Please try again.");
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, AnAnswerForADocumentThatChangedIsDropped) {
    // Document 7 is not open and no tab is active: the answer can't apply to it.
    ASSERT_TRUE(app.show_file_dialog(pickers::place_image_request(), engine::DocId{7}, [](App&, Paths) { FAIL(); }));
    close_dialog(1, Paths{"/img.png"});
    EXPECT_EQ(app.toast, "The document changed while you were choosing a file, so nothing was changed.");
}

TEST_F(FileDialogTest, AHandlerThatThrowsLeavesTheAppUsable) {
    ASSERT_TRUE(app.show_file_dialog(pickers::attach_file_request(), std::nullopt,
                                     [](App&, Paths) { throw std::runtime_error("boom"); }));
    close_dialog(1, Paths{"/x"});
    EXPECT_EQ(app.toast, "That didn't work: an internal error stopped it (boom).");
    ASSERT_TRUE(app.show_file_dialog(pickers::attach_file_request(), std::nullopt, [](App&, Paths) { throw 42; }));
    close_dialog(2, Paths{"/x"});
    EXPECT_EQ(app.toast, "That didn't work: an internal error stopped it (unknown error).");
}

TEST_F(FileDialogTest, AThreadThatCantStartIsReported) {
    app.file_dialogs.start_thread = [](std::string, std::function<void()>) { return false; };
    EXPECT_FALSE(app.show_file_dialog(pickers::attach_file_request(), std::nullopt, [](App&, Paths) {}));
    EXPECT_EQ(app.toast, "Couldn't show the file picker. Please try again.");
    EXPECT_FALSE(app.picker_results.dialog_open->load());
}

TEST_F(FileDialogTest, TheOpenDialogOpensEachChosenFileInOrder) {
    app.show_open_dialog();
    ASSERT_TRUE(backend->wait_for_calls(1));
    EXPECT_EQ(backend->calls()[0].description, pickers::open_documents_request().description);
    close_dialog(1, Paths{"/b.pdf", "/a.pdf"});
    EXPECT_EQ(testing::requested_paths(app), (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
}

// Merging form data files: the merge itself is the engine's; here it is a stand-in
// that lists the names it was given.
TEST_F(FileDialogTest, MergingDataFilesReadsMergesAsksWhereAndWrites) {
    std::vector<std::string> merged_names;
    app.merge_form_data_files = [&](const std::vector<DataFile>& files) -> std::expected<std::string, std::string> {
        std::string csv = "name,size\n";
        merged_names.clear();
        for (const DataFile& f : files) {
            merged_names.push_back(f.name);
            csv += f.name + "," + std::to_string(f.bytes.size()) + "\n";
        }
        return csv;
    };
    const fs::path a = write("a.fdf", "%FDF-1.2 a"), b = write("b.xfdf", "<xfdf/>"), c = write("c.pdf", "%PDF-1.7");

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
        app.pick_data_files_to_merge();
        close_dialog(++calls, c.chosen);
        ASSERT_TRUE(backend->wait_for_calls(++calls));
        const auto save = backend->calls().back();
        EXPECT_EQ(save.kind, pickers::DialogKind::SaveFile);
        EXPECT_EQ(save.description.file_name, "report.csv");
        EXPECT_EQ(save.description.title, "Save the spreadsheet");
        EXPECT_EQ(save.description.filters, (std::vector<pickers::FileFilter>{{"CSV", {"csv"}}}));
        const fs::path out = c.chosen.size() == 1 ? out1 : out3;
        close_dialog(calls, Paths{out});
        EXPECT_EQ(app.toast, c.toast);
    }
    EXPECT_EQ(merged_names, (std::vector<std::string>{"c.pdf", "a.fdf", "b.xfdf"}));
    EXPECT_EQ(read(out3), "name,size\nc.pdf,8\na.fdf,10\nb.xfdf,7\n");
    EXPECT_EQ(backend->calls()[0].description, pickers::merge_data_files_request().description);
}

TEST_F(FileDialogTest, MergingStopsAtTheFirstUnreadableFileAndCancelsChangeNothing) {
    int merges = 0;
    app.merge_form_data_files = [&](const std::vector<DataFile>&) -> std::expected<std::string, std::string> {
        ++merges;
        return std::string("x\n");
    };
    const fs::path a = write("a.fdf", "a"), c = write("c.fdf", "c");
    fs::create_directories(dir / "b.fdf");  // a folder where a file was expected
    app.pick_data_files_to_merge();
    close_dialog(1, Paths{a, dir / "b.fdf", c});
    EXPECT_EQ(app.toast, "Couldn't read b.fdf: not a regular file");
    EXPECT_EQ(merges, 0);
    EXPECT_FALSE(app.picker_results.dialog_open->load()) << "no save dialog opened";

    app.show_toast("before");
    app.pick_data_files_to_merge();
    close_dialog(2, Paths{});
    EXPECT_EQ(merges, 0);
    app.pick_data_files_to_merge();
    close_dialog(3, Paths{a});
    close_dialog(4, Paths{});  // the save dialog cancelled
    EXPECT_EQ(merges, 1);
    EXPECT_EQ(app.toast, "before") << "cancelling either dialog shows nothing";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "nothing written";
}

TEST_F(FileDialogTest, ASpreadsheetThatCantBeWrittenKeepsTheOldFile) {
    app.merge_form_data_files = [](const std::vector<DataFile>&) -> std::expected<std::string, std::string> {
        return std::string("new\n");
    };
    const fs::path a = write("a.fdf", "a");
    app.pick_data_files_to_merge();
    close_dialog(1, Paths{a});
    const fs::path target = dir / "missing" / "report.csv";
    close_dialog(2, Paths{target});
    EXPECT_EQ(app.toast, "Couldn't write " + target.string() + ": No such file or directory");
}

TEST_F(FileDialogTest, WithoutTheEnginesMergeTheUserIsToldAndNoSaveDialogOpens) {
    const fs::path a = write("a.fdf", "a");
    app.pick_data_files_to_merge();
    close_dialog(1, Paths{a});
    EXPECT_EQ(app.toast, "Merging form data files is not available yet.");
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
        app.show_open_dialog();
        ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
        app.take_picker_results();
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
