#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "texture_shelf.hpp"

namespace {

using zantorel::gui::shell::TextureShelf;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1 << 20;

// A shelf of 3 MiB that records the names it deletes; 512 x 512 RGBA is 1 MiB.
struct Shelf {
    std::vector<std::uint32_t> deleted;
    TextureShelf shelf{[this](std::uint32_t name) { deleted.push_back(name); }, 3 * kMiB, 1000ms};
    TextureShelf::Clock::time_point t0 = TextureShelf::Clock::now();
};

TEST(TextureShelf, GivesBackAKeptTextureOfTheSameSizeOnly) {
    Shelf s;
    s.shelf.put(1, 512, 512, s.t0);
    s.shelf.put(2, 512, 256, s.t0);
    s.shelf.put(3, 512, 512, s.t0 + 10ms);
    EXPECT_EQ(s.shelf.take(256, 512), 0u) << "a texture turned sideways is another size";
    EXPECT_EQ(s.shelf.take(512, 512), 3u) << "the most recently kept first";
    EXPECT_EQ(s.shelf.take(512, 512), 1u);
    EXPECT_EQ(s.shelf.take(512, 512), 0u) << "a texture is given back once";
    EXPECT_EQ(s.shelf.kept_bytes(), kMiB / 2);
    EXPECT_TRUE(s.deleted.empty());
}

TEST(TextureShelf, StaysWithinItsBudgetByDeletingTheLongestKept) {
    Shelf s;
    for (std::uint32_t name = 1; name <= 4; ++name) s.shelf.put(name, 512, 512, s.t0 + name * 1ms);
    EXPECT_EQ(s.deleted, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s.shelf.kept_bytes(), 3 * kMiB);
    // One larger than the whole budget is deleted at once, and the others stay.
    s.shelf.put(9, 1024, 1024, s.t0 + 5ms);
    EXPECT_EQ(s.deleted, (std::vector<std::uint32_t>{1, 9}));
    EXPECT_EQ(s.shelf.kept_bytes(), 3 * kMiB);
    EXPECT_EQ(s.shelf.take(512, 512), 4u);
}

TEST(TextureShelf, DeletesWhatWaitedLongEnoughAndTheRestWhenItGoes) {
    std::vector<std::uint32_t> deleted;
    {
        TextureShelf shelf([&](std::uint32_t name) { deleted.push_back(name); }, 3 * kMiB, 1000ms);
        const auto t0 = TextureShelf::Clock::now();
        shelf.put(1, 512, 512, t0);
        shelf.put(2, 512, 512, t0 + 400ms);
        EXPECT_TRUE(shelf.release_stale(t0 + 999ms));
        EXPECT_TRUE(deleted.empty());
        EXPECT_TRUE(shelf.release_stale(t0 + 1000ms)) << "the second has waited only 600 ms";
        EXPECT_EQ(deleted, (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(shelf.take(512, 512), 2u);
        EXPECT_FALSE(shelf.release_stale(t0 + 5s)) << "nothing left to release";
        shelf.put(3, 512, 512, t0 + 5s);
    }
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{1, 3}));
}

}  // namespace
