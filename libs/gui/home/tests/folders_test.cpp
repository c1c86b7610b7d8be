#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "zantorel/gui/home/folders.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/home/view.hpp"

namespace zantorel::gui::home {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(FolderDisplayName, ShortensAgainstTheHomeFolderAndNamesCloudFolders) {
    const struct {
        std::string folder;
        std::string line;
    } cases[] = {
        {"/home/ann/Scans", "~"},
        {"/home/ann/Documents/Work/Scans", "Documents \u203A Work"},
        {"/srv/Scanner/Inbox", "/srv/Scanner"},
        {"/home/ann2/Scans", "/home/ann2"},
        {"/home/ann/Library/CloudStorage/GoogleDrive-Team/My Drive/Scans", "Google Drive \u00B7 Team \u203A My Drive"},
        {"/home/ann/Library/CloudStorage/OneDrive-SharedLibraries-Sales/Docs/In", "SharePoint \u00B7 Sales \u203A Docs"},
        {"/home/ann/Library/CloudStorage/OneDrive-Personal/Scans", "OneDrive \u00B7 Personal"},
        {"/home/ann/Library/CloudStorage/OneDrive-SharedLibraries/Scans", "OneDrive \u00B7 SharedLibraries"},
        {"/home/ann/Library/CloudStorage/Nimbus/Scans", "Nimbus"},
        {"/home/ann/Library/CloudStorage/Box-" + std::string(32, 'a') + "/Scans", "Box \u00B7 " + std::string(32, 'a')},
        {"/home/ann/Library/CloudStorage/Box-" + std::string(33, 'a') + "/Scans",
         "Box \u00B7 " + std::string(31, 'a') + "\u2026"},
        {"/home/ann/Library/Mobile Documents/com~apple~CloudDocs/Scans", "iCloud Drive"},
        {"/home/ann/Library/Other/x/Scans", "Library \u203A Other \u203A x"},
        {"/", "/"},
        {"/Scans", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_display_name(c.folder, "/home/ann"), c.line) << c.folder;
    EXPECT_EQ(folder_display_name("/home/ann/Documents/Scans", std::nullopt), "/home/ann/Documents");
    EXPECT_EQ(folder_label("/home/ann/Scans"), "Scans");
    EXPECT_EQ(folder_label("/"), "/");
    EXPECT_EQ(folder_label("/srv/bad\xFF"), "bad\uFFFD");
}

TEST(FolderDisplayName, ReadsHomeOnEveryCall) {
    const char* saved = std::getenv("HOME");
    const std::string old = saved ? saved : "";
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(folder_display_name("/home/ann/Scans"), "~");
    setenv("HOME", "/home/bob", 1);
    EXPECT_EQ(folder_display_name("/home/ann/Scans"), "/home/ann");
    unsetenv("HOME");
    EXPECT_EQ(folder_display_name("/home/ann/Scans"), "/home/ann");
    if (saved) setenv("HOME", old.c_str(), 1);
}

TEST(PinnedFolders, PinningKeepsEightDistinctFoldersAndAsksForAScan) {
    PinnedFolders state;
    EXPECT_EQ(pin_folder(state, "relative").outcome, PinOutcome::Refused);
    EXPECT_EQ(pin_folder(state, "").outcome, PinOutcome::Refused);
    EXPECT_FALSE(state.rescan);
    const Pinning first = pin_folder(state, "  /home/ann/Scans/ ");
    EXPECT_EQ(first.outcome, PinOutcome::Pinned);
    EXPECT_EQ(first.title, "Scans");
    EXPECT_TRUE(state.rescan);
    state.rescan = false;
    EXPECT_EQ(pin_folder(state, "/home/ann/Scans").outcome, PinOutcome::AlreadyPinned);
    EXPECT_FALSE(state.rescan);
    EXPECT_EQ(pin_folder(state, "/home/ann/scans").outcome, PinOutcome::Pinned);
    for (int i = 0; state.folders.size() < 8; ++i) pin_folder(state, "/f" + std::to_string(i));
    EXPECT_EQ(pin_folder(state, "/ninth").outcome, PinOutcome::Full);
    EXPECT_EQ(pin_folder(state, "/home/ann/Scans").outcome, PinOutcome::AlreadyPinned);
    EXPECT_EQ(state.folders.size(), 8u);

    state.scans = {{"/home/ann/Scans", {}, 0, false}, {"/f0", {}, 0, false}};
    state.expanded = {"/home/ann/Scans", "/f0"};
    state.rescan = false;
    unpin_folder(state, "/home/ann/Scans");
    EXPECT_EQ(state.folders.size(), 7u);
    EXPECT_EQ(state.scans.size(), 1u);
    EXPECT_EQ(state.expanded, std::vector<std::string>{"/f0"});
    EXPECT_FALSE(state.rescan);
    toggle_expanded(state, "/f0");
    toggle_expanded(state, "/f1");
    EXPECT_EQ(state.expanded, std::vector<std::string>{"/f1"});
}

TEST(PinnedFolders, ReadingTheSettingsReplacesTheListOnlyForAnArray) {
    PinnedFolders state;
    state.folders = {"/kept"};
    read_pinned_folders(state, settings::Json::parse(R"({"a":"/x"})"));
    read_pinned_folders(state, settings::Json::parse(R"("/x")"));
    EXPECT_EQ(state.folders, std::vector<std::string>{"/kept"});
    EXPECT_FALSE(state.rescan);
    state.expanded = {"/kept"};
    read_pinned_folders(state, settings::Json::parse(
                                   R"([1,"rel","/a","/a/","/b","/c","/d","/e","/f","/g","/h","/i","/j"])"));
    EXPECT_EQ(state.folders, (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}));
    EXPECT_TRUE(state.expanded.empty());
    EXPECT_TRUE(state.rescan);
}

TEST(RelativeTime, CountsMinutesHoursAndDaysThenShowsTheDate) {
    const system_clock::time_point now = sys_days{2026y / 12 / 19} + 15h;
    const struct {
        system_clock::duration age;
        std::string text;
    } cases[] = {
        {-1h, "just now"},   {0s, "just now"},       {59s, "just now"},     {60s, "1 min ago"},
        {3599s, "59 min ago"}, {1h, "1 h ago"},       {23h + 59min, "23 h ago"}, {24h, "yesterday"},
        {47h, "yesterday"},  {48h, "2 days ago"},     {6 * 24h + 23h, "6 days ago"}, {7 * 24h, "2026-12-12"},
        {400 * 24h, "2025-11-14"},
    };
    for (const auto& c : cases) EXPECT_EQ(relative_time_text(now - c.age, now), c.text);
}

// A folder of files with given modification times, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        char name[] = "/tmp/zt-home-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void file(const std::string& name, std::int64_t seconds, std::size_t size = 3) {
        std::ofstream(path / name) << std::string(size, 'x');
        fs::last_write_time(path / name, fs::file_time_type::clock::from_sys(system_clock::time_point(std::chrono::seconds(seconds))));
    }
};

TEST(FolderScan, ListsVisibleRegularPdfsNewestFirstWithTiesByNameBytes) {
    TempFolder t;
    t.file("a.pdf", 1000);
    t.file("B.PDF", 1000);
    t.file("old.Pdf", 10, 7);
    t.file("new.pdf", 5000);
    t.file(".hidden.pdf", 9000);
    t.file("notes.pdf.txt", 9000);
    t.file("pdf", 9000);
    fs::create_directory(t.path / "x.pdf");
    ASSERT_EQ(::mkfifo((t.path / "fifo.pdf").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", t.path / "zero.pdf");
    fs::create_symlink(t.path / "new.pdf", t.path / "link.pdf");
    t.file("bad\xFF.pdf", 3000);

    const FolderScan scan = scan_folder(t.path.string());
    EXPECT_FALSE(scan.unavailable);
    std::vector<std::string> names;
    for (const FolderFile& f : scan.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"new.pdf", "bad\uFFFD.pdf", "B.PDF", "a.pdf", "old.Pdf"}));
    EXPECT_EQ(scan.total, 5u);
    EXPECT_EQ(scan.files[1].path, (t.path / "bad\xFF.pdf").string()) << "opened by its real bytes";
    EXPECT_EQ(scan.files[4].size, 7u);

    const FolderScan missing = scan_folder((t.path / "gone").string());
    EXPECT_TRUE(missing.unavailable);
    EXPECT_TRUE(missing.files.empty());
}

TEST(FolderScan, KeepsTheNewestHundredAndCountsThemAll) {
    TempFolder t;
    for (int i = 0; i < 150; ++i) t.file("f" + std::to_string(i) + ".pdf", 100000 + i);
    const FolderScan scan = scan_folder(t.path.string());
    ASSERT_EQ(scan.files.size(), 100u);
    EXPECT_EQ(scan.total, 150u);
    EXPECT_EQ(scan.files.front().name, "f149.pdf");
    EXPECT_EQ(scan.files.back().name, "f50.pdf");

    FolderFooter collapsed = folder_footer(scan, false);
    EXPECT_EQ(collapsed.rows, 8u);
    EXPECT_EQ(collapsed.link, "Show 92 more");
    EXPECT_EQ(collapsed.count, "");
    FolderFooter expanded = folder_footer(scan, true);
    EXPECT_EQ(expanded.rows, 100u);
    EXPECT_EQ(expanded.link, "Show less");
    EXPECT_EQ(expanded.count, "The newest 100 of 150 PDFs");
}

TEST(FolderFooter, AppearsOnlyWhereRowsAreHiddenOrAllAreShown) {
    auto scan_of = [](std::size_t files, std::uint64_t total) {
        FolderScan s;
        s.files.resize(files);
        s.total = total;
        return s;
    };
    const struct {
        std::size_t files;
        bool expanded;
        std::size_t rows;
        bool footer;
        std::string link;
    } cases[] = {
        {8, false, 8, false, ""}, {8, true, 8, false, ""},         {9, false, 8, true, "Show 1 more"},
        {9, true, 9, true, "Show less"}, {3, true, 3, false, ""},
    };
    for (const auto& c : cases) {
        const FolderFooter f = folder_footer(scan_of(c.files, c.files), c.expanded);
        EXPECT_EQ(f.rows, c.rows) << c.files << c.expanded;
        EXPECT_EQ(f.footer, c.footer) << c.files << c.expanded;
        EXPECT_EQ(f.link, c.link) << c.files << c.expanded;
        EXPECT_EQ(f.count, "");
    }
}

// Runs the scan's body at once, on the calling thread.
bool run_in_place(std::string name, std::function<void()> body) {
    EXPECT_EQ(name, "zantorel-folders");
    body();
    return true;
}
bool cannot_start(std::string, std::function<void()>) { return false; }

TEST(FolderScanTiming, StartsOnRequestOrAfterFiveSecondsAndDropsUnpinnedResults) {
    TempFolder t;
    t.file("a.pdf", 1000);
    PinnedFolders state;
    refresh_folder_scan(state, 1.0, nullptr, run_in_place);
    EXPECT_FALSE(state.last_scan) << "nothing pinned, nothing started";

    state.folders = {t.path.string(), "/nowhere/at/all"};
    state.rescan = true;
    refresh_folder_scan(state, 1.0, nullptr, run_in_place);
    EXPECT_FALSE(state.scan_job) << "the in-place scan was taken at once";
    ASSERT_EQ(state.scans.size(), 2u);
    EXPECT_EQ(state.scans[0].files.size(), 1u);
    EXPECT_TRUE(state.scans[1].unavailable);
    EXPECT_EQ(state.last_scan, 1.0);

    refresh_folder_scan(state, 5.9, nullptr, run_in_place);
    EXPECT_EQ(state.last_scan, 1.0) << "within five seconds";
    refresh_folder_scan(state, 6.0, nullptr, run_in_place);
    EXPECT_EQ(state.last_scan, 6.0);
    refresh_folder_scan(state, 2.0, nullptr, run_in_place);
    EXPECT_EQ(state.last_scan, 2.0) << "the clock went back";

    state.folders = {t.path.string()};
    refresh_folder_scan(state, 2.5, nullptr, cannot_start);
    EXPECT_EQ(state.scans.size(), 2u) << "a thread that did not start keeps the results";
    state.rescan = true;
    refresh_folder_scan(state, 2.5, nullptr, cannot_start);
    EXPECT_FALSE(state.scan_job) << "the next poll finds the worker gone";
    EXPECT_EQ(state.last_scan, 2.5);

    // A result arriving for a folder unpinned meanwhile is dropped.
    state.scan_job = std::make_shared<ScanSlot>();
    state.scan_job->result = std::vector<FolderScan>{{t.path.string(), {}, 0, false}, {"/unpinned", {}, 0, false}};
    poll_folder_scan(state);
    ASSERT_EQ(state.scans.size(), 1u);
    EXPECT_EQ(state.scans[0].folder, t.path.string());

    state.folders.clear();
    refresh_folder_scan(state, 30, nullptr, run_in_place);
    EXPECT_TRUE(state.scans.empty());
}

TEST(FolderScanTiming, OneScanInFlightOnARealThreadWhichAsksForARepaint) {
    struct Count final : Repainter {
        std::atomic<int> n{0};
        void request_repaint() override { ++n; }
        void request_repaint_after(std::chrono::milliseconds) override {}
    };
    TempFolder t;
    t.file("a.pdf", 1000);
    auto repaints = std::make_shared<Count>();
    PinnedFolders state;
    state.folders = {t.path.string()};
    state.rescan = true;
    refresh_folder_scan(state, 1.0, repaints);
    for (int i = 0; i < 500 && state.scan_job; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        refresh_folder_scan(state, 1.5, repaints);
        EXPECT_EQ(state.last_scan, 1.0) << "no second scan within five seconds";
    }
    EXPECT_EQ(repaints->n.load(), 1);
    ASSERT_EQ(state.scans.size(), 1u);
    EXPECT_EQ(state.scans[0].files.size(), 1u);
}

}  // namespace
}  // namespace zantorel::gui::home
