// The insertion-ordered map of the raster caches: pruning keeps order and look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zantorel/gui/canvas/linked_map.hpp"

namespace zantorel::gui::canvas {
namespace {

TEST(LinkedMap, PruningKeepsTheOrderAndTheLookUps) {
    LinkedMap<int, std::string> map;
    for (int k : {5, 1, 9, 3, 7}) map.insert_or_assign(k, std::to_string(k));
    EXPECT_EQ(map.erase_if([](const int& k, const std::string&) { return k == 1 || k == 7; }), 2u);
    std::vector<int> order;
    for (const auto& e : map) order.push_back(e.key);
    EXPECT_EQ(order, (std::vector<int>{5, 9, 3}));
    for (int k : {5, 9, 3}) {
        ASSERT_NE(map.find(k), nullptr);
        EXPECT_EQ(*map.find(k), std::to_string(k));
    }
    EXPECT_FALSE(map.contains(1));
    EXPECT_FALSE(map.contains(7));
    EXPECT_EQ(map.erase_if([](const int&, const std::string&) { return false; }), 0u);
    map.insert_or_assign(1, "one");
    EXPECT_TRUE(map.erase(9));
    EXPECT_EQ(*map.find(1), "one");
    EXPECT_EQ(map.erase_if([](const int&, const std::string&) { return true; }), 3u);
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(5));
}

}  // namespace
}  // namespace zantorel::gui::canvas
