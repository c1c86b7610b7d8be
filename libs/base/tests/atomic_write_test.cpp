#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "zantorel/base/atomic_write.hpp"
#include "replace_file.hpp"
#include "zantorel/base/util.hpp"

using namespace zantorel::base;
namespace fs = std::filesystem;

namespace {

// Files of this process may grow to 4 KiB while it lives, as if the disk were full.
struct SmallFileLimit {
    struct sigaction old_action {};
    rlimit old_limit{};
    SmallFileLimit() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old_action);
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFileLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        ::sigaction(SIGXFSZ, &old_action, nullptr);
    }
};

class AtomicWriteTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zt-atomic-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(AtomicWriteTest, CreatesOrReplacesAndKeepsTheModeOfTheReplacedFile) {
    const auto target = dir / "report.csv";
    ASSERT_TRUE(write_file_atomically(target, as_bytes("a,b\n")));
    EXPECT_EQ(read(target), "a,b\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666u & ~mask) << "a new file gets the usual mode, not the temporary file's 0600";

    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(target, as_bytes("c,d\n")));
    EXPECT_EQ(read(target), "c,d\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"report.csv"}) << "no temporary file left";
}

TEST_F(AtomicWriteTest, WritesThroughASymbolicLinkToItsTarget) {
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "data.csv") << "old";
    fs::create_symlink("real/data.csv", dir / "link.csv");
    fs::create_symlink(dir / "link.csv", dir / "link2.csv");  // a chain, absolute then relative
    ASSERT_TRUE(write_file_atomically(dir / "link2.csv", as_bytes("new")));
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2.csv"));
    EXPECT_EQ(read(dir / "real" / "data.csv"), "new");

    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("real/later.csv", dir / "dangling.csv");
    ASSERT_TRUE(write_file_atomically(dir / "dangling.csv", as_bytes("made")));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_EQ(read(dir / "real" / "later.csv"), "made");
}

// A named pipe stands for any special file (a device such as /dev/null or /dev/stdout):
// the bytes go into it, and it is still a pipe after, not a regular file put in its place.
TEST_F(AtomicWriteTest, ADeviceOrPipeAtThePathIsWrittenIntoAndStaysWhatItWas) {
    const auto pipe_path = dir / "out.pipe";
    ASSERT_EQ(::mkfifo(pipe_path.c_str(), 0600), 0);
    fs::create_symlink("out.pipe", dir / "link.pipe");
    struct Case {
        const char* through;
        bool in_pieces;
    };
    for (const Case c : {Case{"out.pipe", false}, Case{"link.pipe", false}, Case{"out.pipe", true}}) {
        SCOPED_TRACE(std::string(c.through) + (c.in_pieces ? " in pieces" : " whole"));
        // The reading end is open before the write (so that opening the pipe to write does
        // not wait) and read once the writer has closed it; the bytes fit the pipe's buffer.
        const int reading = ::open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reading, 0);
        if (c.in_pieces) {
            auto written = write_file_atomically_from(dir / c.through, [](const ByteWriter& write) {
                return write(as_bytes("first ")) && write(as_bytes("second"));
            });
            ASSERT_TRUE(written.has_value());
            EXPECT_TRUE(*written);
        } else {
            ASSERT_TRUE(write_file_atomically(dir / c.through, as_bytes("first second")));
        }
        std::string got(64, '\0');
        const ssize_t n = ::read(reading, got.data(), got.size());
        ::close(reading);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_EQ(got, "first second");
        EXPECT_TRUE(fs::is_fifo(pipe_path)) << "the pipe was replaced by a regular file";
        EXPECT_TRUE(fs::is_symlink(dir / "link.pipe"));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"link.pipe", "out.pipe"})) << "no temporary file left";
}

TEST_F(AtomicWriteTest, ABareFileNameIsWrittenInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    auto written = write_file_atomically("bare.txt", as_bytes("x"));
    fs::current_path(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(read(dir / "bare.txt"), "x");
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const auto target = dir / "keep.pdf";
    std::ofstream(target, std::ios::binary) << "old content";
    // A file size limit makes the write fail half-way, as a full disk would.
    std::expected<void, FileWriteError> written;
    {
        const SmallFileLimit limit;
        written = write_file_atomically(target, as_bytes(std::string(100000, 'x')));
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EFBIG);
    EXPECT_FALSE(written.error().message().empty());
    EXPECT_EQ(read(target), "old content");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.pdf"});

    // A folder in the target's place can't be replaced; it stays, and so does nothing else.
    fs::create_directories(dir / "folder.pdf" / "inside");
    EXPECT_FALSE(write_file_atomically(dir / "folder.pdf", as_bytes("x")));
    EXPECT_TRUE(fs::is_directory(dir / "folder.pdf" / "inside"));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.pdf", "keep.pdf"}));

    auto missing = write_file_atomically(dir / "no" / "such" / "folder.pdf", as_bytes("x"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

// A file made piece by piece replaces the old one only when it is complete: pieces in
// order; a fill that gives up or a piece that can't be written leaves the old file.
TEST_F(AtomicWriteTest, AFileWrittenInPiecesReplacesTheOldOneOnlyWhenComplete) {
    const auto target = dir / "made.pdf";
    std::ofstream(target, std::ios::binary) << "old content";
    auto done = write_file_atomically_from(target, [](const ByteWriter& write) {
        return write(as_bytes("first ")) && write(as_bytes("second"));
    });
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_TRUE(*done);
    EXPECT_EQ(read(target), "first second");

    auto gave_up = write_file_atomically_from(target, [](const ByteWriter& write) {
        write(as_bytes("half"));
        return false;
    });
    ASSERT_TRUE(gave_up);
    EXPECT_FALSE(*gave_up);
    EXPECT_EQ(read(target), "first second");
    EXPECT_EQ(names(), std::vector<std::string>{"made.pdf"});

    bool later_piece_refused = false;
    std::expected<bool, FileWriteError> failed;
    {
        const SmallFileLimit limit;
        failed = write_file_atomically_from(target, [&](const ByteWriter& write) {
            const bool first = write(as_bytes(std::string(100000, 'x')));
            later_piece_refused = !first && !write(as_bytes("more"));
            return true;
        });
    }
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, EFBIG);
    EXPECT_TRUE(later_piece_refused);
    EXPECT_EQ(read(target), "first second");
    EXPECT_EQ(names(), std::vector<std::string>{"made.pdf"});
}

TEST_F(AtomicWriteTest, TemporaryNamesAfterTheTargetAndAllTakenFails) {
    struct Case {
        std::string name;
        std::string base;
    };
    const std::string long_name = std::string(126, 'a') + "\xc3\xa9" + "\xc3\xa9" + std::string(170, 'b');
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"", "save"},
        {"bad\xff.pdf", "save"},
        {long_name, std::string(126, 'a') + "\xc3\xa9"},  // 128 bytes, never half a character
    };
    for (const Case& c : cases) EXPECT_EQ(temp_base_name(c.name), c.base) << c.name;

    auto temp = create_temp_file_beside(dir, "report.pdf", [] { return std::uint64_t{0xabc}; });
    ASSERT_TRUE(temp);
    ::close(temp->fd);
    EXPECT_EQ(temp->path, dir / ".report.pdf.zantorel-0000000000000abc.tmp");
    EXPECT_EQ(mode_of(temp->path), 0600u);

    // Every name tried is taken: the same digits sixteen times.
    auto taken = create_temp_file_beside(dir, "report.pdf", [] { return std::uint64_t{0xabc}; });
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message(), "every temporary file name tried is taken");
    EXPECT_EQ(taken.error().code, EEXIST);
    EXPECT_EQ(names().size(), 1u) << "nothing else created";

    // The next free name is found.
    std::uint64_t n = 0xabc;
    auto next = create_temp_file_beside(dir, "report.pdf", [&] { return n++; });
    ASSERT_TRUE(next);
    ::close(next->fd);
    EXPECT_EQ(next->path, dir / ".report.pdf.zantorel-0000000000000abd.tmp");
}

TEST_F(AtomicWriteTest, PrivateFilesReplaceALinkInsteadOfFollowingIt) {
    std::ofstream(dir / "elsewhere") << "untouched";
    fs::create_symlink(dir / "elsewhere", dir / "app.json");
    ASSERT_TRUE(write_file_private(dir / "app.json", as_bytes("{}")));
    EXPECT_FALSE(fs::is_symlink(dir / "app.json"));
    EXPECT_EQ(read(dir / "app.json"), "{}");
    EXPECT_EQ(mode_of(dir / "app.json"), 0600u);
    EXPECT_EQ(read(dir / "elsewhere"), "untouched");
}

TEST(NumberedFileName, StemNumberExtension) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"scan.pdf", "scan (3).pdf"}, {"notes", "notes (3)"}, {"a.b.pdf", "a.b (3).pdf"}, {".profile", ".profile (3)"}};
    for (const auto& [name, third] : cases) {
        EXPECT_EQ(numbered_file_name(name, 1), name);
        EXPECT_EQ(numbered_file_name(name, 3), third) << name;
    }
}

TEST_F(AtomicWriteTest, NewFilesTakeTheFirstFreeNameAndReplaceNothing) {
    std::ofstream(dir / "scan.pdf") << "original";
    fs::create_symlink(dir / "elsewhere", dir / "scan (2).pdf");  // a dangling link is taken too
    auto first = write_new_file(dir, "scan.pdf", as_bytes("one"));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(*first, dir / "scan (3).pdf");
    auto second = write_new_file(dir, "scan.pdf", as_bytes("two"));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, dir / "scan (4).pdf");
    EXPECT_EQ(read(dir / "scan.pdf"), "original");
    EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "a link under a taken name is not written through";
    EXPECT_EQ(read(*first), "one");
    EXPECT_EQ(read(*second), "two");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(*second), 0666u & ~mask);
    EXPECT_EQ(names(), (std::vector<std::string>{"scan (2).pdf", "scan (3).pdf", "scan (4).pdf", "scan.pdf"}))
        << "no temporary file left";
}

TEST_F(AtomicWriteTest, NewFilesKeepOnlyTheNamesLastComponent) {
    fs::create_directories(dir / "out");
    auto written = write_new_file(dir / "out", "../../escape.pdf", as_bytes("x"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir / "out" / "escape.pdf");
    for (std::string_view bad : {"", ".", "..", "folder/"}) {
        auto refused = write_new_file(dir / "out", bad, as_bytes("x"));
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().text, "not a file name");
    }
    std::ofstream(dir / "out" / "full.pdf") << "";
    std::ofstream(dir / "out" / "full (2).pdf") << "";
    auto full = write_new_file(dir / "out", "full.pdf", as_bytes("x"), 2);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().text, "every file name tried is taken");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(dir / "out")) inside.push_back(e.path().filename().string());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"escape.pdf", "full (2).pdf", "full.pdf"}));
}

}  // namespace

namespace {

// Bytes that differ from one offset to the next and from one piece to the next, so that a
// piece written twice, left out or out of order shows in the file.
std::vector<std::string> patterned_pieces(const std::vector<std::size_t>& sizes) {
    std::vector<std::string> pieces;
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        std::string piece(sizes[p], '\0');
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((i * 131 + p * 7 + i / 251) & 0xff);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<ByteView> views_of(const std::vector<std::string>& pieces) {
    std::vector<ByteView> views;
    for (const std::string& piece : pieces) views.push_back(as_bytes(piece));
    return views;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
}

}  // namespace

TEST_F(AtomicWriteTest, APrivateFileWrittenInSlicesHoldsEveryPieceInOrder) {
    constexpr std::size_t slice = 4096;
    const struct {
        const char* name;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"nothing", {}},
        {"pieces inside one slice", {100, 200, 3000}},
        {"pieces across a slice's end", {3000, 3000, 3000}},
        {"pieces ending on slices' ends", {4096, 4096, 1}},
        {"one piece over several slices", {1, 5 * slice + 17, 5}},
        {"empty pieces between", {0, 4096, 0, 0, 2}},
        {"exactly three slices", {slice, 2 * slice}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pieces = patterned_pieces(c.sizes);
        auto temp = create_temp_file_beside(dir, "sliced.pdf");
        ASSERT_TRUE(temp);
        const std::vector<ByteView> views = views_of(pieces);
        EXPECT_TRUE(detail::write_in_settled_slices(temp->fd, views, slice));
        ::close(temp->fd);
        EXPECT_EQ(read(temp->path), joined(pieces));
        fs::remove(temp->path);
    }

    // The writer itself, its 8 MiB slices crossed twice by pieces that don't end on them.
    const std::vector<std::string> large = patterned_pieces({(5u << 20) + 3, (9u << 20) + 11, (3u << 20) + 5});
    const std::vector<ByteView> views = views_of(large);
    auto written = write_private_temp_file_beside(dir, "large.pdf", views);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(read(*written), joined(large));
    EXPECT_EQ(mode_of(*written), 0600u);
}

TEST_F(AtomicWriteTest, APrivateFileThatCannotBeWrittenWholeLeavesNothing) {
    const std::vector<std::string> pieces = patterned_pieces({3000, 3000, 3000});
    const std::vector<ByteView> views = views_of(pieces);
    {
        SmallFileLimit full_disk;
        auto temp = create_temp_file_beside(dir, "sliced.pdf");
        ASSERT_TRUE(temp);
        EXPECT_FALSE(detail::write_in_settled_slices(temp->fd, views, 1024));
        ::close(temp->fd);
        fs::remove(temp->path);
        auto written = write_private_temp_file_beside(dir, "sliced.pdf", views);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, EFBIG);
    }
    EXPECT_TRUE(names().empty());
}
