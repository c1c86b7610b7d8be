#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "zantorel/gui/watch/watch.hpp"

using namespace zantorel::gui::watch;
namespace fs = std::filesystem;

namespace {

class WatchFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zt-watch-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
        return dir / name;
    }
};

std::string pdf_text(std::size_t trailing = 0) {
    return "%PDF-1.7\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n" + std::string(trailing, ' ');
}

TEST_F(WatchFiles, StampsArePlainFilesOnly) {
    const fs::path file = write("a.pdf", pdf_text());
    auto stamp = stamp_of(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, pdf_text().size());
    EXPECT_NE(stamp->modified_ns, 0);
    fs::create_symlink(file, dir / "link.pdf");
    EXPECT_FALSE(stamp_of(dir / "link.pdf"));
    EXPECT_FALSE(stamp_of(dir));
    EXPECT_FALSE(stamp_of(dir / "missing.pdf"));
    // A file replaced by another with the same size and time still differs in identity
    // (made a clock tick later, so that its birth time differs too).
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const fs::path other = write("b.pdf", pdf_text());
    fs::last_write_time(other, fs::last_write_time(file));
    fs::rename(other, file);
    auto replaced = stamp_of(file);
    ASSERT_TRUE(replaced);
    EXPECT_NE(*replaced, *stamp);
}

TEST_F(WatchFiles, ConfirmingReadsOnlyCompletePdfsThatHeldStill) {
    struct Case {
        const char* what;
        std::string text;
        bool reported;
    };
    const Case cases[] = {
        {"complete", pdf_text(), true},
        {"trailing data after the end marker", pdf_text(1000), true},
        {"end marker beyond the last 1024 bytes", pdf_text(1100), false},
        {"truncated", pdf_text().substr(0, 20), false},
        {"text file", "just some words\n", false},
        {"four bytes", "%%EO", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = write("c.pdf", c.text);
        auto confirmed = confirm_change(file, *stamp_of(file));
        ASSERT_TRUE(confirmed);
        ASSERT_EQ(confirmed->has_value(), c.reported);
        if (c.reported) {
            EXPECT_EQ(zantorel::base::to_string((*confirmed)->view()), c.text);
        }
    }
    // A stamp that no longer matches the file, a link and a fifo are refused.
    const fs::path file = write("d.pdf", pdf_text());
    FileStamp old = *stamp_of(file);
    old.size += 1;
    EXPECT_EQ(confirm_change(file, old).error(), ConfirmFailure::Moved);
    fs::create_symlink(file, dir / "link.pdf");
    EXPECT_FALSE(confirm_change(dir / "link.pdf", *stamp_of(file)));
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    EXPECT_FALSE(confirm_change(dir / "fifo.pdf", *stamp_of(file))) << "opened without blocking, then refused";
}

// A scripted file system: the stamp each poll sees, and what confirming answers.
struct Script {
    std::map<std::string, std::optional<FileStamp>> stamps;
    std::vector<Confirmed> confirms;
    int confirm_calls = 0;
    FileProbe probe() {
        FileProbe p;
        p.stamp = [this](const std::string& path) { return stamps[path]; };
        p.confirm = [this](const std::string&, const FileStamp&) {
            return confirms.at(static_cast<std::size_t>(confirm_calls++));
        };
        return p;
    }
};

FileStamp at(std::int64_t t) { return FileStamp{100, t, 1}; }

TEST(WatchPoll, FirstSightThenPendingThenConfirmed) {
    Script fs_script;
    fs_script.stamps["/a"] = at(1);
    std::vector<WatchEntry> entries = apply_requests({}, {{7, "/a", std::nullopt}});
    const FileProbe probe = fs_script.probe();

    auto r = poll_entries(entries, probe);
    EXPECT_TRUE(r.changes.empty());
    EXPECT_FALSE(r.settling);
    EXPECT_EQ(entries[0].committed, at(1)) << "first sight is the baseline";

    fs_script.stamps["/a"] = at(2);
    r = poll_entries(entries, probe);
    EXPECT_TRUE(r.settling);
    EXPECT_EQ(entries[0].pending, at(2));

    fs_script.stamps["/a"] = at(3);  // still being written
    r = poll_entries(entries, probe);
    EXPECT_TRUE(r.settling);
    EXPECT_EQ(entries[0].pending, at(3));
    EXPECT_EQ(fs_script.confirm_calls, 0);

    fs_script.confirms.push_back(std::unexpected(ConfirmFailure::Moved));
    fs_script.confirms.push_back(std::optional(zantorel::base::SharedBytes(zantorel::base::ByteVec{'x'})));
    r = poll_entries(entries, probe);  // held still, but the read failed: retried
    EXPECT_TRUE(r.changes.empty());
    EXPECT_TRUE(r.settling);
    EXPECT_EQ(entries[0].committed, at(1));
    r = poll_entries(entries, probe);  // pending again
    EXPECT_TRUE(r.changes.empty());
    r = poll_entries(entries, probe);  // confirmed
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].doc, 7u);
    EXPECT_EQ(r.changes[0].stamp, at(3));
    EXPECT_EQ(entries[0].committed, at(3));
    EXPECT_FALSE(entries[0].pending);
}

TEST(WatchPoll, NonPdfStatesAreReportedWithoutBytesAndVanishedFilesWait) {
    Script fs_script;
    std::vector<WatchEntry> entries = apply_requests({}, {{1, "/a", at(1)}});
    const FileProbe probe = fs_script.probe();
    fs_script.stamps["/a"] = at(2);
    fs_script.confirms.push_back(std::optional<zantorel::base::SharedBytes>());
    poll_entries(entries, probe);
    auto r = poll_entries(entries, probe);
    ASSERT_EQ(r.changes.size(), 1u) << "a state that is not a whole PDF is a change too";
    EXPECT_FALSE(r.changes[0].whole_pdf);
    EXPECT_TRUE(r.changes[0].bytes.empty());
    EXPECT_EQ(r.changes[0].stamp, at(2));
    EXPECT_EQ(entries[0].committed, at(2)) << "reported once";
    EXPECT_TRUE(poll_entries(entries, probe).changes.empty());

    fs_script.stamps["/a"] = std::nullopt;  // deleted
    r = poll_entries(entries, probe);
    EXPECT_FALSE(r.settling);
    EXPECT_EQ(entries[0].committed, at(2));
    fs_script.stamps["/a"] = at(5);  // created again: pending, then confirmed
    fs_script.confirms.push_back(std::optional(zantorel::base::SharedBytes(zantorel::base::ByteVec{'y'})));
    poll_entries(entries, probe);
    EXPECT_EQ(poll_entries(entries, probe).changes.size(), 1u);
}

TEST(WatchPoll, NewListsKeepCommittedAndPendingStampsOfTheSameFile) {
    std::vector<WatchEntry> old = {{1, "/a", at(1), at(2)}, {2, "/b", at(3), std::nullopt}};
    auto entries = apply_requests(old, {{2, "/b", std::nullopt}, {1, "/a", at(9)}, {1, "/moved", std::nullopt}});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].committed, at(3));
    EXPECT_EQ(entries[1].committed, at(9)) << "the known stamp wins";
    EXPECT_EQ(entries[1].pending, at(2));
    EXPECT_FALSE(entries[2].committed) << "another path is a new file";
}

TEST_F(WatchFiles, TheThreadReportsAnOutsideRewriteOnce) {
    const fs::path file = write("w.pdf", pdf_text());
    std::mutex m;
    std::vector<FileChange> seen;
    Watcher watcher([&](std::vector<FileChange> changes) {
        std::lock_guard lock(m);
        for (auto& c : changes) seen.push_back(std::move(c));
    });
    watcher.watch({{3, file.string(), stamp_of(file)}});
    const std::string rewritten = pdf_text(10);
    write("w.pdf", rewritten);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(m);
            if (!seen.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::lock_guard lock(m);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].doc, 3u);
    EXPECT_EQ(zantorel::base::to_string(seen[0].bytes.view()), rewritten);
    EXPECT_EQ(seen[0].stamp, *stamp_of(file));
}

}  // namespace
