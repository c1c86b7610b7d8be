// Chrome fills, distance ordering, field selection and fitted labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/gui/settings/view_rules.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::settings {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ChromeFill, FromTheStoredOrTheLightPalette) {
    const ThemePalette light = light_chrome_palette();
    EXPECT_EQ(chrome_fill_color(0, 0, light, false).a, 0);
    EXPECT_EQ(chrome_fill_color(1, 0, light, false), Color32::rgb(0xF0, 0xF0, 0xF3));
    EXPECT_EQ(chrome_fill_color(1, 1, light, false), Color32::rgb(0xE4, 0xE4, 0xE9));
    EXPECT_EQ(chrome_fill_color(0.5f, 0, light, false), (Color32{120, 120, 122, 128}));
    EXPECT_EQ(chrome_fill_color(0, 0, light, true), Color32::rgb(0xE3, 0xEC, 0xFD));
    // Selected and hovered: the selection colour mixed 16 % toward the accent.
    EXPECT_EQ(chrome_fill_color(1, 0, light, true), Color32::rgb(195, 214, 248));
    EXPECT_EQ(chrome_fill_color(1, 1, light, true), Color32::rgb(0xE6, 0xEE, 0xFD));

    testing::Harness h;
    int vertices_idle = -1, vertices_hovered = -1, vertices_selected = -1;
    auto paint = [&](float hover, bool selected, int& vertices) {
        h.frame([&](Context& ctx) {
            ImGui::Begin("chrome");
            ImDrawList* painter = ImGui::GetWindowDrawList();
            const int before = painter->VtxBuffer.Size;
            paint_chrome_fill(ctx, painter, Rect{{10, 10}, {90, 40}}, 6, hover, 0, selected);
            vertices = painter->VtxBuffer.Size - before;
            if (vertices > 0) {
                // The first vertex is inside the shape; the anti-aliased fringe fades to transparent.
                const ImU32 col = painter->VtxBuffer[before].col;
                EXPECT_EQ(col, to_toolkit(chrome_fill_color(hover, 0, light_chrome_palette(), selected)));
            }
            ImGui::End();
        });
    };
    paint(0, false, vertices_idle);
    paint(1, false, vertices_hovered);
    paint(0, true, vertices_selected);
    EXPECT_EQ(vertices_idle, 0) << "an idle, unselected control paints nothing";
    EXPECT_GT(vertices_hovered, 0);
    EXPECT_GT(vertices_selected, 0);
}

TEST(DistanceOrder, NearerFirstInTheTotalOrderOfFloats) {
    const Rect box{{10, 10}, {20, 20}};
    EXPECT_EQ(squared_distance_to_rect({7, 6}, box), 25.0f) << "3 left and 4 above";
    EXPECT_EQ(squared_distance_to_rect({20, 15}, box), 0.0f);
    EXPECT_EQ(squared_distance_to_rect({0, 0}, Rect{{5, 0}, {4, 1}}), kInf);
    EXPECT_EQ(compare_by_distance_to_point({15, 15}, box, Rect{{0, 0}, {30, 30}}), std::weak_ordering::equivalent);
    EXPECT_EQ(compare_by_distance_to_point({0, 0}, Rect{{5, 0}, {4, 1}}, Rect{{1e15f, 1e15f}, {1e15f, 1e15f}}),
              std::weak_ordering::greater);
    std::vector<Rect> items = {Rect{{50, 0}, {60, 10}}, box, Rect{{9, 9}, {8, 8}}, Rect{{0, 0}, {1, 1}}, box};
    std::ranges::stable_sort(items, [](const Rect& a, const Rect& b) { return compare_by_distance_to_point({0, 0}, a, b) < 0; });
    EXPECT_EQ(items[0], (Rect{{0, 0}, {1, 1}}));
    EXPECT_EQ(items[1], box);
    EXPECT_EQ(items.back(), (Rect{{9, 9}, {8, 8}}));
}

TEST(FieldSelection, NamesSelectTheirDescendants) {
    const std::vector<std::string> list = {"a", "x.y"};
    for (std::string_view in : {"a", "a.b", "a.b.c", "x.y", "x.y.z"}) EXPECT_TRUE(field_in_list(in, list)) << in;
    for (std::string_view out : {"ab", "b.a", "A", "x", "x.yz", ""}) EXPECT_TRUE(field_not_in_list(out, list)) << out;
    EXPECT_TRUE(field_not_in_list("a", std::vector<std::string>{}));
}

TEST(FittedText, CharactersNotBytes) {
    // Every character is 7 points wide, "…" included.
    const TextWidth width = [](std::string_view t) {
        float n = 0;
        for (char c : t)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) n += 7;
        return n;
    };
    EXPECT_EQ(fit_page_label("12", width), "12");
    EXPECT_EQ(fit_page_label("1234567890", width), "1234567890") << "70 points fit";
    EXPECT_EQ(fit_page_label("12345678901", width), "123456789\u2026");
    EXPECT_EQ(fit_to_width(std::string(65, 'a'), 1000, width), std::string(63, 'a') + "\u2026");
    EXPECT_EQ(fit_to_width("abc", 10, width), "\u2026");
    EXPECT_EQ(fit_to_width("abc", 0, width), "\u2026");
    EXPECT_EQ(fit_to_width("", 0, width), "");
    // Never half a character: the ellipsis follows whole ones.
    EXPECT_EQ(fit_to_width("\xc3\xa9\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80", 21, width), "\xc3\xa9\xc3\xa9\u2026");
    EXPECT_EQ(rtl_line_width(true, 100, width), 93);
    EXPECT_EQ(rtl_line_width(false, 100, width), 100);

    const PageErrorLayout narrow = page_error_layout("bad stream", Rect{{0, 0}, {100, 100}});
    EXPECT_EQ(narrow.wrap_width, 80);
    EXPECT_EQ(narrow.text, "This page couldn't be displayed.\nbad stream");
    EXPECT_EQ(narrow.font.size, 12.5f);
    EXPECT_EQ(narrow.colour, Color32::rgb(106, 42, 42));
    EXPECT_EQ(page_error_layout("x", Rect{{0, 0}, {300, 10}}).wrap_width, 260);

    testing::Harness h;
    h.frame([&](Context& ctx) {
        const TextWidth measured = toolkit_text_width(ctx, FontId{13, "proportional"});
        EXPECT_GT(measured("Page 12"), measured("12"));
        EXPECT_EQ(fit_page_label("12", measured), "12");
    });
}

}  // namespace
}  // namespace zantorel::gui::settings
