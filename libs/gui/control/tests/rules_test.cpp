// Request reading, reply writing and the parameter rules the methods share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/control/params.hpp"

namespace zantorel::gui::control {
namespace {

TEST(ControlJson, RepliesAreCompactWithKeysInByteOrder) {
    Json reply = Json::object();
    reply["zeta"] = 1;
    reply["Zeta"] = 2;
    reply["alpha"] = Json{{"b", true}, {"a", nullptr}};
    reply["_"] = 0;
    EXPECT_EQ(compact_text(reply), R"({"Zeta":2,"_":0,"alpha":{"a":null,"b":true},"zeta":1})");
    EXPECT_EQ(compact_text(Json(std::string("a\xff" "b"))), "\"a\xEF\xBF\xBD" "b\"") << "invalid UTF-8 is replaced";
}

TEST(ControlJson, FloatsKeepTheirPointAndNonFiniteIsNull) {
    EXPECT_EQ(compact_text(float_json(3.0f)), "3.0");
    EXPECT_EQ(compact_text(float_json(0.5f)), "0.5");
    EXPECT_EQ(compact_text(float_json(std::numeric_limits<float>::infinity())), "null");
    EXPECT_EQ(compact_text(float_json(std::numeric_limits<float>::quiet_NaN())), "null");
}

TEST(ControlJson, RequestsNestAtMost128Deep) {
    EXPECT_TRUE(parse_request(std::string(128, '[') + std::string(128, ']')));
    const auto deep = parse_request(std::string(129, '[') + std::string(129, ']'));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "nesting deeper than 128 levels at line 1 column 129");
    const auto broken = parse_request("{\"a\":}");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find(" at line 1 column "), std::string::npos) << broken.error();
    EXPECT_EQ(broken.error().find("json.exception"), std::string::npos) << broken.error();
}

TEST(ControlParams, CheckedParameters) {
    EXPECT_TRUE(check_params(nullptr, "ui.quit", {}));
    EXPECT_EQ(check_params(Json::array(), "ui.quit", {}).error(), "ui.quit: params must be an object");
    EXPECT_TRUE(check_params(Json{{"width", 1}, {"height", 2}}, "ui.resize", {"width", "height"}));
    EXPECT_EQ(check_params(Json{{"width", 1}, {"w\n", 2}}, "ui.resize", {"width", "height"}).error(),
              R"(ui.resize: unknown parameter "w\n")");
    EXPECT_EQ(required_string(Json{{"path", 3}}, "ui.open", "path").error(), "ui.open: missing string parameter path");
    EXPECT_EQ(required_string(Json{{"path", "a.pdf"}}, "ui.open", "path").value(), "a.pdf");
}

TEST(ControlParams, ArrayNumbers) {
    using Doubles = std::vector<double>;
    EXPECT_EQ(json_array_numbers(Json::array()), Doubles{});
    EXPECT_EQ(json_array_numbers(Json{1, nullptr, 2.5}), (Doubles{1.0, 2.5}));
    EXPECT_EQ(json_array_numbers(Json{true, "3"}), Doubles{});
    EXPECT_EQ(json_array_numbers(Json{10, "x", 20}), (Doubles{10, 20}));
    EXPECT_EQ(json_array_numbers(Json{std::uint64_t{18446744073709551615u}, -3}), (Doubles{18446744073709551616.0, -3}));
    EXPECT_EQ(json_array_numbers(Json{{"a", 1}}), Doubles{});  // an object is no array
    const std::vector<float> narrowed = json_array_numbers_f32(Json{1e39, -1e39, 0.1});
    ASSERT_EQ(narrowed.size(), 3u);
    EXPECT_EQ(narrowed[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowed[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowed[2], 0.1f);
}

TEST(ControlParams, Regions) {
    EXPECT_EQ(parse_region(Json{0, 0, 10, 10}).value(), (Region{0, 0, 10, 10}));
    EXPECT_EQ(parse_region(Json{0, "skip", 0, 10.5, 10}).value(), (Region{0, 0, 10.5f, 10}));
    for (const Json& bad : {Json{0, 0, 10}, Json{10, 0, 10, 10}, Json{0, 5, 10, 1}, Json("0,0,1,1"), Json{0, 0, 1, 1, 2}})
        EXPECT_EQ(parse_region(bad).error(), "region must be [x0, y0, x1, y1] in points") << bad;
}

TEST(ControlParams, PointsButtonsAndModifiers) {
    EXPECT_EQ(parse_point(Json{{"from", {1.5, 2}}}, "from").value(), (Vec2{1.5f, 2}));
    EXPECT_EQ(parse_point(Json{{"to", {1e300, 2}}}, "to").error(), "ui.drag: to must be [x, y], finite coordinates in points");
    EXPECT_EQ(parse_point(Json{{"to", {1}}}, "to").error(), "ui.drag: to must be [x, y] in points");

    EXPECT_EQ(parse_button(Json::object(), "ui.click").value(), PointerButton::Primary);
    EXPECT_EQ(parse_button(Json{{"button", "right"}}, "ui.click").value(), PointerButton::Secondary);
    EXPECT_EQ(parse_button(Json{{"button", "x"}}, "ui.click").error(),
              R"(ui.click: unknown button "x" (primary, secondary, middle))");

    const Json ctrl = Json{"ctrl"}, command = Json{"command"}, mixed = Json{"shift", "alt"};
    EXPECT_EQ(parse_modifiers(&ctrl, "ui.key").value(), Modifiers::make_command()) << "ctrl and command are one";
    EXPECT_EQ(parse_modifiers(&command, "ui.key").value(), Modifiers::make_command());
    EXPECT_EQ(parse_modifiers(&mixed, "ui.key").value(), (Modifiers{.alt = true, .shift = true}));
    const Json none = Json("ctrl");
    EXPECT_EQ(parse_modifiers(&none, "ui.key").value(), Modifiers{});
    const Json unknown = Json{"hyper"};
    EXPECT_EQ(parse_modifiers(&unknown, "ui.key").error(), R"(ui.key: unknown modifier "hyper" (command, shift, alt, ctrl))");
}

TEST(ControlParams, KeyNames) {
    const std::pair<std::string_view, std::optional<Key>> cases[] = {
        {"a", Key::A},           {"Z", Key::Z},         {"KeyQ", Key::Q},        {"Keyq", std::nullopt},
        {"7", Key::Num7},        {"Digit3", Key::Num3}, {"Numpad0", Key::Num0},  {"F1", Key::F1},
        {"F35", Key::F35},       {"F36", std::nullopt}, {"F01", std::nullopt},   {"F0", std::nullopt},
        {"Enter", Key::Enter},   {"Return", Key::Enter}, {"enter", std::nullopt}, {"Up", Key::ArrowUp},
        {"Backquote", Key::Backtick}, {"ShiftLeft", Key::Shift}, {"", std::nullopt}, {"ab", std::nullopt},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(key_from_name(name), key) << name;
}

}  // namespace
}  // namespace zantorel::gui::control
