#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "stream_reads.hpp"

namespace {

using namespace std::chrono_literals;
using zantorel::gui::shell::UnlockedStreamReads;

#undef getc

struct TextFile {
    std::filesystem::path path;
    explicit TextFile(const std::string& text) {
        path = std::filesystem::temp_directory_path() /
               ("stream-reads-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TextFile() { std::filesystem::remove(path); }
};

std::string read_by_getc(std::FILE* f) {
    std::string out;
    for (int c = getc(f); c != EOF; c = getc(f)) out.push_back(static_cast<char>(c));
    return out;
}

// A live second thread, so that the C library locks its streams.
struct SecondThread {
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
        while (!stop) std::this_thread::sleep_for(1ms);
    }};
    ~SecondThread() {
        stop = true;
        thread.join();
    }
};

TEST(UnlockedStreamReads, ReadTheSameBytesAsTheLockedReadAndUngetcStillWorks) {
    SecondThread second;
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "<Multi_key> <" + std::to_string(i) + "> : \"\xc3\xa9\"\n";
    text.push_back('\xff');  // a byte that must not come back as EOF
    const TextFile file(text);

    std::FILE* locked = std::fopen(file.path.c_str(), "rb");
    ASSERT_NE(locked, nullptr);
    const std::string outside = read_by_getc(locked);
    std::fclose(locked);

    std::string inside;
    {
        const UnlockedStreamReads own;
        std::FILE* f = std::fopen(file.path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        const int first = getc(f);
        ASSERT_EQ(ungetc(first, f), first);
        inside = read_by_getc(f);
        std::fclose(f);
    }
    EXPECT_EQ(outside, text);
    EXPECT_EQ(inside, text);
}

// Whether a getc on this thread waits while another thread holds the stream's lock.
bool getc_waits_for_the_lock(bool in_step, bool nested_step_ended) {
    const TextFile file("abc");
    std::FILE* f = std::fopen(file.path.c_str(), "rb");
    if (!f) return false;
    std::atomic<bool> locked{false}, read{false}, release{false};
    std::thread holder([&] {
        flockfile(f);
        locked = true;
        while (!release) std::this_thread::sleep_for(1ms);
        funlockfile(f);
    });
    while (!locked) std::this_thread::sleep_for(1ms);
    std::thread reader([&] {
        std::optional<UnlockedStreamReads> outer, inner;
        if (in_step) outer.emplace();
        if (nested_step_ended) {
            inner.emplace();
            inner.reset();
        }
        getc(f);
        read = true;
    });
    for (int i = 0; i < 200 && !read; ++i) std::this_thread::sleep_for(1ms);
    const bool waited = !read;
    release = true;
    holder.join();
    reader.join();
    std::fclose(f);
    return waited;
}

TEST(UnlockedStreamReads, OnlyTheStepsOwnThreadSkipsTheLockAndOnlyInsideTheStep) {
    struct Case {
        const char* what;
        bool in_step;
        bool nested_step_ended;
        bool waits;
    };
    const Case cases[] = {
        {"a thread with no step keeps the lock", false, false, true},
        {"a thread whose nested step ended keeps the lock", false, true, true},
        {"inside the step the thread's own reads skip it", true, false, false},
        {"the outer step still skips it after a nested one ended", true, true, false},
    };
    const UnlockedStreamReads on_another_thread;  // this thread's step must not reach the reader
    for (const Case& c : cases) EXPECT_EQ(getc_waits_for_the_lock(c.in_step, c.nested_step_ended), c.waits) << c.what;
}

}  // namespace
