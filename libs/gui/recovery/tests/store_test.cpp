#include <gtest/gtest.h>

#include <sys/stat.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "zantorel/gui/recovery/store.hpp"

using namespace zantorel::gui::recovery;
using zantorel::base::as_bytes;
namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path folder;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zt-recovery-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        folder = root / "zantorel" / "Recovery";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    void put(const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    void set_mtime(const std::string& name, time_t seconds) {
        struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimes((folder / name).c_str(), times);
    }
    static bool nobody_live(pid_t) { return false; }
};

TEST(RecoveryMetaText, WritesTheIndentedFormAndReadsItBack) {
    const RecoveryMeta meta{"1700000000-42-3", "Report \"Q3\".pdf", "/home/u/Report.pdf", 1700000060, true};
    const std::string text = serialize_meta(meta);
    EXPECT_EQ(text,
              "{\n  \"key\": \"1700000000-42-3\",\n  \"name\": \"Report \\\"Q3\\\".pdf\",\n"
              "  \"path\": \"/home/u/Report.pdf\",\n  \"saved_at\": 1700000060,\n  \"encrypted\": true\n}");
    EXPECT_EQ(parse_meta(text), meta);
    const RecoveryMeta unsaved{"1-2-3", "Untitled 1", std::nullopt, 0, false};
    EXPECT_NE(serialize_meta(unsaved).find("\"path\": null"), std::string::npos);
    EXPECT_EQ(parse_meta(serialize_meta(unsaved)), unsaved);
}

TEST(RecoveryMetaText, ReaderRules) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {R"({"encrypted":false,"saved_at":5,"name":"a","key":"k","extra":[1]})", nullptr},
        {R"({"key":"k","name":"a","saved_at":5,"encrypted":false})", nullptr},
        {R"({"key":"k","name":"a","path":null,"saved_at":5,"encrypted":false})", nullptr},
        {R"({"key":"k","key":"k","name":"a","saved_at":5,"encrypted":false})", "metadata repeats a key"},
        {R"({"name":"a","saved_at":5,"encrypted":false})", "missing field `key`"},
        {R"({"key":"k","saved_at":5,"encrypted":false})", "missing field `name`"},
        {R"({"key":"k","name":"a","encrypted":false})", "missing field `saved_at`"},
        {R"({"key":"k","name":"a","saved_at":5})", "missing field `encrypted`"},
        {R"({"key":"k","name":"a","saved_at":-5,"encrypted":false})", "field `saved_at` must be a non-negative integer"},
        {R"({"key":"k","name":"a","saved_at":5.5,"encrypted":false})", "field `saved_at` must be a non-negative integer"},
        {R"({"key":"k","name":"a","saved_at":18446744073709551616,"encrypted":false})",
         "field `saved_at` must be a non-negative integer"},
        {R"({"key":"k","name":"a","saved_at":5,"encrypted":"no"})", "field `encrypted` must be a boolean"},
        {R"({"key":"k","name":"a","path":7,"saved_at":5,"encrypted":false})", "field `path` must be a string or null"},
        {R"([1,2])", "metadata is not a JSON object"},
        {R"({"key":)", "metadata is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto meta = parse_meta(c.text);
        if (!c.error) {
            ASSERT_TRUE(meta) << meta.error().message();
            EXPECT_EQ(meta->key, "k");
            EXPECT_EQ(meta->saved_at, 5u);
            EXPECT_FALSE(meta->path);
        } else {
            ASSERT_FALSE(meta);
            EXPECT_EQ(meta.error().message(), c.error);
        }
    }
}

TEST(RecoveryKeys, KeyFormAndItsPid) {
    EXPECT_EQ(snapshot_key(1700000000, 4242, 7), "1700000000-4242-7");
    EXPECT_EQ(pid_of_key("1700000000-4242-7"), 4242);
    EXPECT_EQ(pid_of_key("0-1-0"), 1);
    for (const char* odd : {"report", "1-2", "1-2-3-4", "a-2-3", "1--3", "1-0-3", "1-99999999999-3"})
        EXPECT_FALSE(pid_of_key(odd)) << odd;
}

TEST(RecoveryKeys, LiveInstancesAreProcessesOfOurExecutableOtherThanThisOne) {
    EXPECT_FALSE(is_live_instance(::getpid())) << "an earlier process with our number";
    EXPECT_FALSE(is_live_instance(1)) << "init runs another program";
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(is_live_instance(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(is_live_instance(child));
}

TEST(RecoveryFolder, PortableThenXdgDataHomeThenHome) {
    std::map<std::string, std::string> vars;
    auto env = [&](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_FALSE(recovery_dir_for(std::nullopt, env));
    vars["HOME"] = "/home/u";
    EXPECT_EQ(recovery_dir_for(std::nullopt, env), fs::path("/home/u/.local/share/zantorel/Recovery"));
    vars["XDG_DATA_HOME"] = "relative/data";
    EXPECT_EQ(recovery_dir_for(std::nullopt, env), fs::path("/home/u/.local/share/zantorel/Recovery"));
    vars["XDG_DATA_HOME"] = "/data";
    EXPECT_EQ(recovery_dir_for(std::nullopt, env), fs::path("/data/zantorel/Recovery"));
    EXPECT_EQ(recovery_dir_for(fs::path("/opt/z/ZantorelData"), env), fs::path("/opt/z/ZantorelData/Recovery"));
}

TEST_F(StoreTest, WritesPrivateFilesInAPrivateFolderAndReadsThemBack) {
    const RecoveryStore store(folder);
    const RecoveryMeta meta{"100-5-1", "a.pdf", "/x/a.pdf", 100, false};
    ASSERT_TRUE(store.write_snapshot(meta, as_bytes("%PDF-1.7 one")));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "100-5-1.pdf"), 0600u);
    EXPECT_EQ(mode_of(folder / "100-5-1.json"), 0600u);
    EXPECT_EQ(read(folder / "100-5-1.json"), serialize_meta(meta));
    auto bytes = store.read_snapshot("100-5-1");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(zantorel::base::to_string(*bytes), "%PDF-1.7 one");

    // A later snapshot of the same document replaces both files; nothing temporary is left.
    ASSERT_TRUE(store.write_snapshot(meta, as_bytes("%PDF-1.7 two")));
    EXPECT_EQ(zantorel::base::to_string(*store.read_snapshot("100-5-1")), "%PDF-1.7 two");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u);

    // A folder left with looser rights is tightened at the next write.
    fs::permissions(folder, fs::perms::all);
    ASSERT_TRUE(store.write_snapshot(meta, as_bytes("%PDF-1.7 three")));
    EXPECT_EQ(mode_of(folder), 0700u);

    store.remove("100-5-1");
    EXPECT_FALSE(fs::exists(folder / "100-5-1.pdf"));
    EXPECT_FALSE(fs::exists(folder / "100-5-1.json"));
    store.remove("100-5-1");  // nothing left to delete: ignored
    EXPECT_FALSE(store.read_snapshot("100-5-1"));
}

TEST_F(StoreTest, ASnapshotInPiecesIsWrittenAsThePiecesOneAfterAnother) {
    const RecoveryStore store(folder);
    const RecoveryMeta meta{"100-5-2", "a.pdf", std::nullopt, 100, false};
    zantorel::base::BytePieces pieces(zantorel::base::SharedBytes::copy_of("%PDF-1.7 loaded\n"));
    pieces.append(zantorel::base::SharedBytes());
    pieces.append(zantorel::base::SharedBytes::copy_of("1 0 obj\nnull\nendobj\n"));
    for (const char* round : {"first", "replacing"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(store.write_snapshot(meta, pieces));
        EXPECT_EQ(zantorel::base::to_string(*store.read_snapshot("100-5-2")), "%PDF-1.7 loaded\n1 0 obj\nnull\nendobj\n");
        EXPECT_EQ(mode_of(folder / "100-5-2.pdf"), 0600u);
        EXPECT_EQ(parse_meta(read(folder / "100-5-2.json")), meta);
    }
}

TEST_F(StoreTest, AFailedPdfWriteWritesNoMetadata) {
    put("placeholder", "");
    fs::create_directory(folder / "9-9-9.pdf");  // a folder where the PDF file goes
    const RecoveryStore store(folder);
    EXPECT_FALSE(store.write_snapshot({"9-9-9", "n", std::nullopt, 1, false}, as_bytes("%PDF")));
    EXPECT_FALSE(fs::exists(folder / "9-9-9.json"));
}

TEST_F(StoreTest, ListingKeepsOnlyPlainLowerCasePdfFilesNewestFirstWithFallbackMeta) {
    const RecoveryStore store(folder);
    ASSERT_TRUE(store.write_snapshot({"10-1-1", "old.pdf", "/old.pdf", 10, false}, as_bytes("%PDF")));
    ASSERT_TRUE(store.write_snapshot({"30-1-2", "new.pdf", std::nullopt, 30, true}, as_bytes("%PDF")));
    put("orphan.pdf", "%PDF");  // no metadata
    set_mtime("orphan.pdf", 20);
    put("20-1-3.pdf", "%PDF");  // metadata of another key
    put("20-1-3.json", serialize_meta({"other", "x", std::nullopt, 99, false}));
    set_mtime("20-1-3.pdf", 20);
    put("CAPS.PDF", "%PDF");
    put("only.json", serialize_meta({"only", "x", std::nullopt, 5, false}));
    fs::create_directory(folder / "dir.pdf");
    fs::create_symlink(folder / "orphan.pdf", folder / "link.pdf");

    const auto listed = store.list_snapshots(nobody_live);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], (RecoveryMeta{"30-1-2", "new.pdf", std::nullopt, 30, true}));
    // The two fallbacks carry their files' time (20) and keep the folder's order between them.
    EXPECT_EQ(listed[3], (RecoveryMeta{"10-1-1", "old.pdf", "/old.pdf", 10, false}));
    for (const RecoveryMeta& fallback : {listed[1], listed[2]}) {
        EXPECT_EQ(fallback.name, fallback.key + ".pdf");
        EXPECT_FALSE(fallback.path);
        EXPECT_FALSE(fallback.encrypted);
    }
    const RecoveryMeta* orphan = listed[1].key == "orphan" ? &listed[1] : &listed[2];
    EXPECT_EQ(orphan->key, "orphan");
    EXPECT_EQ(orphan->saved_at, 20u);
    EXPECT_TRUE(fs::exists(folder / "only.json")) << "listing never deletes";

    EXPECT_TRUE(RecoveryStore(root / "missing").list_snapshots(nobody_live).empty());
}

TEST_F(StoreTest, SnapshotsOfALiveInstanceAreNotListed) {
    const RecoveryStore store(folder);
    ASSERT_TRUE(store.write_snapshot({"10-777-1", "theirs.pdf", std::nullopt, 10, false}, as_bytes("%PDF")));
    ASSERT_TRUE(store.write_snapshot({"10-778-1", "left.pdf", std::nullopt, 10, false}, as_bytes("%PDF")));
    const auto listed = store.list_snapshots([](pid_t pid) { return pid == 777; });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].key, "10-778-1");
}

TEST_F(StoreTest, UpdateMetaWritesOnlyWhenNoValidMetadataIsThere) {
    const RecoveryStore store(folder);
    const RecoveryMeta stored{"5-1-1", "a.pdf", "/a.pdf", 5, false};
    ASSERT_TRUE(store.write_snapshot(stored, as_bytes("%PDF")));
    store.update_meta({"5-1-1", "changed.pdf", "/a.pdf", 5, true});
    EXPECT_EQ(parse_meta(read(folder / "5-1-1.json")), stored);

    put("6-1-1.pdf", "%PDF");
    put("6-1-1.json", "{broken");
    const RecoveryMeta repaired{"6-1-1", "b.pdf", std::nullopt, 6, true};
    store.update_meta(repaired);
    EXPECT_EQ(parse_meta(read(folder / "6-1-1.json")), repaired);
    EXPECT_EQ(mode_of(folder / "6-1-1.json"), 0600u);
}

}  // namespace
