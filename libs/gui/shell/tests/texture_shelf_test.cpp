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
    TextureShelf shelf{[this](std::uint32_t name) { deleted.push_back(name); }, 3 * kMiB, 1000ms, 250ms};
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
        TextureShelf shelf([&](std::uint32_t name) { deleted.push_back(name); }, 3 * kMiB, 1000ms, 250ms);
        const auto t0 = TextureShelf::Clock::now();
        shelf.put(1, 512, 512, t0);
        shelf.put(2, 512, 512, t0 + 400ms);
        EXPECT_TRUE(shelf.release_stale(t0 + 999ms, TextureShelf::View::Busy));
        EXPECT_TRUE(deleted.empty());
        EXPECT_TRUE(shelf.release_stale(t0 + 1000ms, TextureShelf::View::Busy)) << "the second has waited only 600 ms";
        EXPECT_EQ(deleted, (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(shelf.take(512, 512), 2u);
        EXPECT_FALSE(shelf.release_stale(t0 + 5s, TextureShelf::View::Busy)) << "nothing left to release";
        shelf.put(3, 512, 512, t0 + 5s);
    }
    EXPECT_EQ(deleted, (std::vector<std::uint32_t>{1, 3}));
}

// While the view scrolls or waits for rasters the textures stay for their next use; once
// it has rested a short while (no texture let go, no busy frame) they all go, however
// recently they were kept.
TEST(TextureShelf, DeletesEverythingOnceTheViewHasRested) {
    using View = TextureShelf::View;
    Shelf s;
    s.shelf.put(1, 512, 512, s.t0);
    s.shelf.put(2, 512, 256, s.t0 + 100ms);
    EXPECT_TRUE(s.shelf.release_stale(s.t0 + 300ms, View::AtRest)) << "the last was let go only 200 ms ago";
    EXPECT_TRUE(s.shelf.release_stale(s.t0 + 340ms, View::Busy));
    EXPECT_TRUE(s.shelf.release_stale(s.t0 + 580ms, View::AtRest)) << "busy 240 ms ago";
    EXPECT_TRUE(s.deleted.empty());
    EXPECT_FALSE(s.shelf.release_stale(s.t0 + 590ms, View::AtRest));
    EXPECT_EQ(s.deleted, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(s.shelf.kept_bytes(), 0u);

    // The next scroll keeps again what it lets go.
    s.shelf.put(3, 512, 512, s.t0 + 5s);
    EXPECT_TRUE(s.shelf.release_stale(s.t0 + 5s + 100ms, View::AtRest));
    EXPECT_EQ(s.shelf.take(512, 512), 3u);
}

}  // namespace
