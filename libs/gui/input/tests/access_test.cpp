#include <gtest/gtest.h>

#include "zantorel/gui/input/access.hpp"

namespace {

using namespace zantorel::gui;

TEST(AccessTree, DescriptionsAreBuiltOnlyWhileOutputIsOn) {
    Context ctx;
    int built = 0;
    auto build = [&] {
        ++built;
        return WidgetDescription{WidgetRole::Button, true, std::nullopt, std::nullopt, "Open file"};
    };
    describe_widget(ctx, 7, build);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(access_node(ctx, 7), nullptr);

    set_access_output(ctx, true);
    describe_widget(ctx, 7, build);
    EXPECT_EQ(built, 1);
    ASSERT_NE(access_node(ctx, 7), nullptr);
    EXPECT_EQ(access_node(ctx, 7)->label, "Open file");
    // No selected state differs from a selected state of false.
    EXPECT_EQ(access_node(ctx, 7)->selected, std::nullopt);
    describe_widget(ctx, 8, [] { return WidgetDescription{WidgetRole::Checkbox, true, false}; });
    EXPECT_EQ(access_node(ctx, 8)->selected, false);

    set_access_output(ctx, false);
    EXPECT_EQ(access_tree(ctx), nullptr);
    describe_widget(ctx, 7, build);
    EXPECT_EQ(built, 1);
}

}  // namespace
