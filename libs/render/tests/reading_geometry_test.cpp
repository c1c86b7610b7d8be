#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/render/geometry.hpp"
#include "zantorel/render/reading.hpp"

using namespace zantorel::render;

TEST(ReadingModes, BuildingFromModeNames) {
    struct Case {
        const char* mode;
        std::optional<std::string_view> text, background;
        std::optional<ReadingParams> want;
        std::string error;
    };
    const ReadingParams green{{0, 255, 0}, {0, 0, 0}, false, true};
    const Case cases[] = {
        {"off", "junk", std::nullopt, std::nullopt, ""},
        {"yellow-on-black", "bad", "#12", ReadingParams{{255, 255, 0}, {0, 0, 0}, false, true}, ""},
        {"custom", "#00FF00", "#000000", green, ""},
        {"White-on-Black", {}, {}, {},
         "unknown mode \"White-on-Black\"; expected one of: off, black-on-white, white-on-black, yellow-on-black, "
         "green-on-black, custom"},
        {"white-on-black ", {}, {}, {},
         "unknown mode \"white-on-black \"; expected one of: off, black-on-white, white-on-black, yellow-on-black, "
         "green-on-black, custom"},
        {"custom", "00ff00", "#000000", {}, "invalid text colour \"00ff00\"; expected #rrggbb (six hex digits, e.g. #00ff00)"},
        {"custom", "#0f0", "#000000", {}, "invalid text colour \"#0f0\"; expected #rrggbb (six hex digits, e.g. #00ff00)"},
        {"custom", " #00ff00", "#000000", {}, "invalid text colour \" #00ff00\"; expected #rrggbb (six hex digits, e.g. #00ff00)"},
        {"custom", "#00ff0g", "x", {}, "invalid text colour \"#00ff0g\"; expected #rrggbb (six hex digits, e.g. #00ff00)"},
        {"custom", "#00ff00", "a\"b", {}, "invalid background colour \"a\\\"b\"; expected #rrggbb (six hex digits, e.g. #00ff00)"},
        {"custom", std::nullopt, "#000000", {}, "custom needs text as #rrggbb"},
        {"custom", "#000000", std::nullopt, {}, "custom needs background as #rrggbb"},
        {"custom", std::nullopt, std::nullopt, {}, "custom needs text and background as #rrggbb"},
    };
    for (const auto& c : cases) {
        auto got = reading_params_from_mode(c.mode, c.text, c.background);
        if (c.error.empty()) {
            ASSERT_TRUE(got.has_value()) << c.mode << ": " << got.error();
            EXPECT_EQ(*got, c.want) << c.mode;
        } else {
            ASSERT_FALSE(got.has_value()) << c.mode;
            EXPECT_EQ(got.error(), c.error);
        }
    }
    auto custom_green = reading_params_from_mode("custom", "#00FF00", "#000000");
    EXPECT_EQ(reading_mode_name(*custom_green), "green-on-black");
    EXPECT_EQ(reading_mode_name(std::nullopt), "off");
    EXPECT_EQ(reading_mode_name(ReadingParams{{0, 255, 0}, {0, 0, 0}, true, true}), "custom");
}

TEST(ReadingModes, Recolouring) {
    const ReadingParams wob{{255, 255, 255}, {0, 0, 0}, false, true};
    using C = std::array<std::uint8_t, 4>;
    EXPECT_EQ(reading_recolour(wob, C{128, 128, 128, 255}, false), (C{127, 127, 127, 255}));
    EXPECT_EQ(reading_recolour(wob, C{255, 0, 0, 255}, true), (C{201, 201, 201, 255}));
    EXPECT_EQ(reading_recolour(wob, C{0, 0, 0, 128}, true), (C{255, 255, 255, 128}));  // alpha kept

    const ReadingParams yob_only{{255, 255, 0}, {0, 0, 0}, true, true};
    EXPECT_EQ(reading_recolour(yob_only, C{20, 20, 20, 255}, true), (C{235, 235, 0, 255}));
    EXPECT_EQ(reading_recolour(yob_only, C{25, 25, 25, 255}, true), (C{230, 230, 0, 255}));
    EXPECT_EQ(reading_recolour(yob_only, C{26, 26, 26, 255}, true), (C{26, 26, 26, 255}));

    const ReadingParams text_only{{255, 255, 0}, {0, 0, 0}, false, false};
    EXPECT_EQ(reading_recolour(text_only, C{0, 0, 0, 255}, true), (C{255, 255, 0, 255}));
    EXPECT_EQ(reading_recolour(text_only, C{0, 0, 0, 255}, false), (C{0, 0, 0, 255}));

    // The float form quantises to bytes on the way.
    auto f = reading_recolour(wob, std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}, false);
    EXPECT_FLOAT_EQ(f[0], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
}

namespace {
PageGeometry letter(std::uint16_t rotation) {
    PageGeometry g;
    g.page_box = {0, 0, 612, 792};
    g.size = (rotation == 90 || rotation == 270) ? std::array<float, 2>{792, 612} : std::array<float, 2>{612, 792};
    g.rotation = rotation;
    return g;
}
}  // namespace

TEST(PageGeometry, RotationTableAndInverse) {
    struct Case {
        std::uint16_t rotation;
        std::pair<float, float> top_left;
    };
    const Case cases[] = {{0, {0, 0}}, {90, {792, 0}}, {180, {612, 792}}, {270, {0, 612}}, {45, {0, 0}}};
    for (const auto& c : cases) {
        auto g = letter(c.rotation);
        if (c.rotation == 45) g.size = {612, 792};
        EXPECT_EQ(g.pdf_to_view(0, 792), c.top_left) << c.rotation;
        // Round trips for points inside the page.
        for (auto [x, y] : {std::pair{10.0f, 20.0f}, std::pair{600.0f, 700.0f}, std::pair{306.0f, 1.0f}}) {
            auto [vx, vy] = g.pdf_to_view(x, y);
            auto [bx, by] = g.view_to_pdf(vx, vy);
            EXPECT_NEAR(bx, x, 1e-3) << c.rotation;
            EXPECT_NEAR(by, y, 1e-3) << c.rotation;
        }
    }
    PageGeometry flat;
    flat.page_box = {10, 0, 10, 100};
    flat.size = {0, 0};
    EXPECT_FLOAT_EQ(flat.pdf_to_view(11, 0).first, 0.0f);  // size 0 keeps the product 0
    flat.size = {1, 1};
    EXPECT_FLOAT_EQ(flat.pdf_to_view(11, 0).first, 1000.0f);  // u = 1 / 0.001
}

TEST(PageGeometry, RectanglesAndDestinations) {
    auto g = letter(90);
    auto a = g.view_rect_to_pdf(100, 50, 300, 200);
    auto b = g.view_rect_to_pdf(300, 200, 100, 50);
    EXPECT_EQ(a, b);
    auto g180 = letter(180);
    auto corners = g180.view_rect_to_pdf_corners(100, 50, 300, 200);
    auto tl = g180.view_to_pdf(100, 50);
    auto br = g180.view_to_pdf(300, 200);
    EXPECT_EQ(corners[0], (std::pair<double, double>(tl.first, tl.second)));
    EXPECT_EQ(corners[3], (std::pair<double, double>(br.first, br.second)));
    EXPECT_GT(corners[0].first, corners[3].first);  // the drawn top-left is not the smallest PDF point

    auto g0 = letter(0);
    auto [across, down] = g0.destination_fractions(std::nullopt, 1000.0f, 0);
    EXPECT_FALSE(across.has_value());
    EXPECT_EQ(down, 0.0f);
    auto [a90, d90] = g0.destination_fractions(std::nullopt, 396.0f, 90);
    EXPECT_FLOAT_EQ(*a90, 0.5f);
    EXPECT_FALSE(d90.has_value());
    auto g270 = letter(270);
    EXPECT_EQ(g270.destination_fractions(153.0f, 198.0f, 180), g0.destination_fractions(153.0f, 198.0f, 90));
    auto [an, dn] = g0.destination_fractions(std::nanf(""), 0.0f, 0);
    EXPECT_FALSE(an.has_value());
    EXPECT_EQ(dn, 1.0f);
}

TEST(ReadingModes, JsonForm) {
    const ReadingParams p{{255, 255, 255}, {0, 0, 0}, false, true};
    const std::string json = reading_params_to_json(p);
    EXPECT_EQ(json, "{\"text\": [255, 255, 255], \"background\": [0, 0, 0], \"only_black\": false, \"line_art\": true}");
    EXPECT_EQ(reading_params_from_json(json), p);
    EXPECT_EQ(reading_colors_from_json(reading_colors_to_json(ReadingColors{p}))->params, p);
    EXPECT_EQ(reading_colors_to_json({}), "{\"params\": null}");
    EXPECT_FALSE(reading_colors_from_json("{\"params\": null}")->params);
    EXPECT_FALSE(reading_colors_from_json("{}")->params);

    const char* bad[] = {
        "{\"text\": [1,2,3], \"background\": [0,0,0], \"only_black\": false}",                       // missing key
        "{\"text\": [1,2,3], \"text\": [1,2,3], \"background\": [0,0,0], \"only_black\": false, \"line_art\": true}",
        "{\"text\": [1,2,300], \"background\": [0,0,0], \"only_black\": false, \"line_art\": true}",
        "{\"text\": [1,2], \"background\": [0,0,0], \"only_black\": false, \"line_art\": true}",
        "{\"text\": [1,2,3], \"background\": [0,0,0], \"only_black\": 0, \"line_art\": true}",
        "{\"text\": [1,2,3], \"background\": [0,0,0], \"only_black\": false, \"line_art\": true} x",
    };
    for (const char* b : bad) EXPECT_FALSE(reading_params_from_json(b)) << b;
    EXPECT_TRUE(reading_params_from_json(
        "{\"extra\": {\"a\": [1, {}]}, \"line_art\": false, \"only_black\": true, \"background\": [1,2,3], \"text\": [4,5,6]}"));
    EXPECT_FALSE(reading_colors_from_json("{\"params\": null, \"params\": null}"));
}
