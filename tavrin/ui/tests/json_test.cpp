#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_panels.hpp"

namespace {

using tavrin::ui::deserialize;
using tavrin::ui::Json;
using tavrin::ui::serialize;
using A = Action;

template <class T>
tavrin::ui::JsonResult<T> read(std::string_view text) {
    return deserialize<T>(Json::parse(text));
}

// Every read of a refused text fails, and its message names `names`.
template <class T>
void expect_refused(std::string_view text, std::string_view names) {
    auto result = read<T>(text);
    ASSERT_FALSE(result) << text << " was read";
    EXPECT_NE(result.error().message().find(names), std::string::npos)
        << text << ": \"" << result.error().message() << "\" does not name " << names;
}

TEST(DockJson, LayoutRecords) {
    EXPECT_EQ(read<Layout>(R"({"floating": []})").value(), Layout{});
    EXPECT_EQ(read<Layout>(R"({"floating": [], "root": null})").value(), Layout{});
    expect_refused<Layout>(R"({"root": {"Tabs": {"active": 0, "panels": ["canvas"]}}})", "floating");
    EXPECT_EQ(read<Layout>(R"([null, []])").value(), Layout{});
    expect_refused<Layout>(R"([null])", "Layout");

    EXPECT_EQ(read<StackEntry>(R"({"open": true, "panel": "tools"})").value(), (StackEntry{TP::Tools, true, {}}));
    expect_refused<StackEntry>(R"({"panel": "tools"})", "open");
    EXPECT_EQ(read<StackEntry>(R"({"colour": "red", "height": 12, "open": false, "panel": "tools"})").value(),
              (StackEntry{TP::Tools, false, 12.0f}));
    EXPECT_EQ(read<StackEntry>(R"(["tools", true, null])").value(), (StackEntry{TP::Tools, true, {}}));
    expect_refused<StackEntry>(R"(["tools", true])", "StackEntry");
    expect_refused<StackEntry>(R"({"open": 1, "panel": "tools"})", "open");
    expect_refused<StackEntry>(R"({"open": true, "panel": "Tools"})", "canvas, tools, inspector");

    EXPECT_EQ(read<Floating>(R"({"active": 1, "panels": ["a", "b"], "rect": [0, 0, 100, 50]})").value(),
              (Floating{{TP::A, TP::B}, 1, Rect{0, 0, 100, 50}}));
    expect_refused<Floating>(R"({"active": 1.0, "panels": ["a"], "rect": [0, 0, 100, 50]})", "active");
    expect_refused<Floating>(R"({"active": -1, "panels": ["a"], "rect": [0, 0, 100, 50]})", "active");
    expect_refused<Floating>(R"({"active": 0, "panels": ["a"], "rect": [0, 0, 100]})", "rect");
    expect_refused<Floating>(R"({"active": 0, "panels": ["a"], "rect": [0, 0, 100, 50, 1]})", "rect");
    expect_refused<Floating>(R"({"active": 0, "panels": ["a"], "rect": [0, 0, null, 50]})", "rect");
}

TEST(DockJson, Enumerations) {
    EXPECT_EQ(read<Zone>(R"("Left")").value(), Zone::Left);
    EXPECT_EQ(read<Zone>(R"({"Left": null})").value(), Zone::Left);
    expect_refused<Zone>(R"("left")", "Center, Left, Right, Top, Bottom");
    expect_refused<Zone>(R"({"Left": 0})", "Left");
    expect_refused<Zone>(R"({"Left": null, "Right": null})", "Zone");
    expect_refused<Zone>(R"({})", "Zone");
    expect_refused<Zone>(R"(3)", "Zone");
    EXPECT_EQ(read<SplitAxis>(R"("Vertical")").value(), SplitAxis::Vertical);
    EXPECT_EQ(read<TP>(R"({"inspector": null})").value(), TP::Inspector);

    EXPECT_EQ(read<SplitSize>(R"({"Ratio": 1})").value(), (SplitSize{SplitSize::Ratio, 1.0f}));
    EXPECT_EQ(read<SplitSize>(R"({"FixedSecond": 330})").value(), (SplitSize{SplitSize::FixedSecond, 330.0f}));
    expect_refused<SplitSize>(R"("Ratio")", "Ratio");
    expect_refused<SplitSize>(R"({"Ratio": null})", "Ratio");
    expect_refused<SplitSize>(R"({"Share": 0.5})", "Ratio, FixedFirst, FixedSecond");

    expect_refused<Node>(R"("Stack")", "Stack");
    expect_refused<Node>(R"({"Stack": []})", "Stack");
    EXPECT_EQ(read<Node>(R"({"Stack": {"entries": []}})").value(), Node::stack({}));
    EXPECT_EQ(read<Node>(R"({"Tabs": {"active": 1, "panels": ["a", "b"]}})").value(), tabs({TP::A, TP::B}, 1));
    expect_refused<Node>(R"({"Tabs": {"active": 1.0, "panels": ["a", "b"]}})", "active");
    expect_refused<Node>(R"({"Tabs": ["a"]})", "Tabs");
    expect_refused<Node>(R"({"Split": {"axis": "Horizontal", "first": {"Tabs": {"active": 0, "panels": []}},
                                       "size": {"Ratio": 0.5}}})",
                         "second");

    EXPECT_EQ(read<Placement>(R"({"Split": "Left"})").value(), Placement::split(Zone::Left));
    EXPECT_EQ(read<Placement>(R"({"Tab": {"before": "tools"}})").value(), Placement::tab(TP::Tools));
    EXPECT_EQ(read<Placement>(R"({"Tab": {}})").value(), Placement::tab());
    expect_refused<Placement>(R"({"Tab": null})", "Tab");
    expect_refused<Placement>(R"("Tab")", "Tab");
}

TEST(DockJson, Locations) {
    Location bare = read<Location>(R"({"placement": {"Tab": {}}})").value();
    EXPECT_EQ(bare, Location{});
    expect_refused<Location>(R"({"placement": {"Tab": null}})", "placement");
    expect_refused<Location>(R"({"anchor": "a"})", "placement");
    expect_refused<Location>(R"({"placement": {"Tab": {}}, "sibling": null})", "sibling");
    expect_refused<Location>(R"({"placement": {"Tab": {}}, "stack": [true]})", "stack");
    expect_refused<Location>(R"({"placement": {"Tab": {}}, "floating": [1, 2, 3]})", "floating");

    Location full{Rect{1, 2, 3, 4}, TP::A, Placement::split(Zone::Top), SplitSize{SplitSize::FixedFirst, 10.0f},
                  tavrin::ui::StackState{false, 2.5f}, {TP::A, TP::B}};
    EXPECT_EQ(read<Location>(serialize(full).dump()).value(), full);
    // The array form; a trailing sibling list may be left off.
    EXPECT_EQ(read<Location>(R"([[1, 2, 3, 4], "a", {"Split": "Top"}, {"FixedFirst": 10}, [false, 2.5]])").value(),
              (Location{full.floating, full.anchor, full.placement, full.size, full.stack, {}}));
    expect_refused<Location>(R"([null, "a", {"Split": "Top"}, null])", "Location");
}

TEST(DockJson, Actions) {
    expect_refused<Action>(R"({"Resize": {"panel": "tools"}})", "Resize");
    expect_refused<Action>(R"("Close")", "Close");
    expect_refused<Action>(R"({"Close": {}})", "panel");
    expect_refused<Action>(R"({"Close": {"panel": null}})", "panel");
    expect_refused<Action>(R"({"Move": {"anchor": "a", "panel": "b"}})", "placement");
    expect_refused<Action>(R"({"ResizeSplit": {"path": [0], "size": {"Ratio": 0.5}}})", "path");
    expect_refused<Action>(R"({"SetStackOpen": {"panel": "a"}})", "open");
    EXPECT_EQ(read<Action>(R"({"Open": {"panel": "tools"}})").value(), Action(A::Open{TP::Tools, std::nullopt}));
    EXPECT_EQ(read<Action>(R"({"Open": {"anchor": null, "panel": "tools"}})").value(),
              Action(A::Open{TP::Tools, std::nullopt}));
    EXPECT_EQ(read<Action>(R"({"ResizeSplit": {"path": [], "size": {"Ratio": 0.5}}})").value(),
              Action(A::ResizeSplit{{}, {SplitSize::Ratio, 0.5f}}));
    EXPECT_EQ(read<Action>(R"({"ResizeStack": {"panel": "a"}})").value(), Action(A::ResizeStack{TP::A, {}}));

    const Action all[] = {
        A::Move{TP::A, TP::B, Placement::tab(TP::C)},
        A::Float{TP::A, Rect{1.5f, -2.0f, 300.0f, 0.3f}},
        A::Close{TP::Tools},
        A::Activate{TP::Inspector},
        A::Open{TP::A, TP::Canvas},
        A::OpenAt{TP::A, TP::B, Placement::split(Zone::Bottom)},
        A::MoveFloating{TP::X, Rect{0, 0, 1, 1}},
        A::ResizeSplit{{true, false, true}, {SplitSize::FixedSecond, 330.0f}},
        A::SetStackOpen{TP::D, false},
        A::ResizeStack{TP::D, 17.25f},
    };
    for (const auto& action : all) {
        std::string text = serialize(action).dump();
        EXPECT_EQ(read<Action>(text).value(), action) << text;
    }
    EXPECT_EQ(serialize(all[0]).dump(),
              R"({"Move":{"anchor":"b","panel":"a","placement":{"Tab":{"before":"c"}}}})");
    EXPECT_EQ(serialize(Action(A::Open{TP::A, std::nullopt})).dump(), R"({"Open":{"anchor":null,"panel":"a"}})");
}

TEST(DockJson, NumbersAreSinglePrecision) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.3 is written with its single-precision rounding and reads back as the same value.
    StackEntry entry{TP::A, true, 0.3f};
    EXPECT_EQ(serialize(entry).dump(), R"({"height":0.30000001192092896,"open":true,"panel":"a"})");
    EXPECT_EQ(read<StackEntry>(serialize(entry).dump()).value(), entry);
    EXPECT_EQ(read<StackEntry>(R"({"height": 0.3, "open": true, "panel": "a"})").value(), entry);
    // Not finite: written as null; a height comes back as none, a rectangle is refused.
    EXPECT_EQ(serialize(StackEntry{TP::A, true, nan}).dump(), R"({"height":null,"open":true,"panel":"a"})");
    EXPECT_EQ(read<StackEntry>(serialize(StackEntry{TP::A, true, nan}).dump()).value(), (StackEntry{TP::A, true, {}}));
    std::string window = serialize(Floating{{TP::A}, 0, Rect{0, nan, 10, 10}}).dump();
    EXPECT_EQ(window, R"({"active":0,"panels":["a"],"rect":[0.0,null,10.0,10.0]})");
    expect_refused<Floating>(window, "rect");
    // Beyond single precision: infinite, which the layout check then refuses.
    auto huge = read<StackEntry>(R"({"height": 1e40, "open": true, "panel": "a"})").value();
    EXPECT_TRUE(std::isinf(*huge.height));
    EXPECT_FALSE(tavrin::ui::valid_stack_height(huge.height));
}

TEST(DockJson, LayoutRoundTrip) {
    Layout layout{hsplit(vsplit(tabs({TP::A, TP::B}, 1), Node::stack({StackEntry{TP::C, false, 3.0f},
                                                                     StackEntry{TP::D, true, {}}})),
                         tabs({TP::Canvas}), {SplitSize::FixedFirst, 272.0f}),
                  {Floating{{TP::X, TP::Tools}, 1, Rect{10, 20, 300, 200}}}};
    Json json = serialize(layout);
    EXPECT_EQ(deserialize<Layout>(json).value(), layout);
    EXPECT_EQ(json["root"]["Split"].begin().key(), "axis");  // members in byte order
    EXPECT_EQ(tavrin::ui::read_split_path(Json::parse("[true, false]")).value(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(tavrin::ui::read_split_path(Json::parse("[true, 1]")));
    EXPECT_FALSE(tavrin::ui::read_split_path(Json::parse(R"({"path": []})")));
}

// A split tree nested `levels` deep, as text.
std::string nested(std::size_t levels) {
    std::string text;
    for (std::size_t i = 1; i < levels; ++i)
        text += R"({"Split": {"axis": "Vertical", "size": {"Ratio": 0.5}, "second": {"Tabs": {"active": 0, "panels": []}}, "first": )";
    text += R"({"Tabs": {"active": 0, "panels": []}})";
    for (std::size_t i = 1; i < levels; ++i) text += "}}";
    return text;
}

TEST(DockJson, NestingIsBounded) {
    EXPECT_TRUE(read<Node>(nested(128)));
    expect_refused<Node>(nested(129), "128");
    // The limit holds for every tree handed over, however deep the text goes.
    Json layout{{"floating", Json::array()}};
    layout["root"] = Json::parse(nested(100000));
    auto result = deserialize<Layout>(layout);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("128"), std::string::npos) << result.error().message();
}

}  // namespace
