#include <gtest/gtest.h>

#include <vector>

#include "draw_flush.hpp"

namespace {

using zantorel::gui::shell::draw_lists_per_flush;
using zantorel::gui::shell::flush_after_draw_list;

std::vector<int> flushed_after(int count) {
    std::vector<int> at;
    for (int i = 0; i < count; ++i)
        if (flush_after_draw_list(i, count)) at.push_back(i);
    return at;
}

TEST(DrawFlush, EveryFewListsButNeverAfterTheLast) {
    static_assert(draw_lists_per_flush == 3, "the cases below are written for three lists a flush");
    struct Case {
        int count;
        std::vector<int> flushed;
    };
    const Case cases[] = {
        {0, {}},           // nothing drawn
        {1, {}},           // one list: the swap flushes it
        {3, {}},           // a flush due after the last list is left to the swap
        {4, {2}},
        {6, {2}},
        {7, {2, 5}},
        {13, {2, 5, 8, 11}},  // the first frame of a document window
    };
    for (const Case& c : cases) EXPECT_EQ(flushed_after(c.count), c.flushed) << c.count << " lists";
}

TEST(DrawFlush, IndicesOutsideTheFrameNeverFlush) {
    EXPECT_FALSE(flush_after_draw_list(-1, 13));
    EXPECT_FALSE(flush_after_draw_list(13, 13));
    EXPECT_FALSE(flush_after_draw_list(14, 13));
    EXPECT_FALSE(flush_after_draw_list(2, 0));
}

}  // namespace
