// Selecting text with the pointer on a drawn page: presses, clicks, drags, columns.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/text_select.hpp"

namespace zantorel::gui::canvas {
namespace {

// A page drawn at 1 screen point per page unit from the window's corner.
const DrawnPage kDrawn{{{0, 0}, {612, 792}}, 612, 792, 0};
const TextSelectMode kSelect{true, true, false};
const TextSelectMode kHighlight{true, false, false};

struct Pointer {
    DocumentTab tab{DocId{1}, pages_of(2), ViewOptions{}};
    std::shared_ptr<const PageText> text = text_of({"alpha beta", "gamma delta"});
    double time = 10;
    TextSelectMode mode = kSelect;
    Modifiers modifiers;
    std::vector<Rect> links;

    TextSelectOutcome run(const PageAreaResponse& area, Vec2 at, std::optional<Vec2> origin = std::nullopt,
                          std::size_t page = 0) {
        PagePointer p;
        p.position = at;
        p.press_origin = origin ? origin : std::optional(at);
        p.modifiers = modifiers;
        p.time = time;
        p.double_click_seconds = 0.3;
        p.click_distance = 6;
        return select_text_on_page(tab, page, kDrawn, *text, area, p, links, mode, false);
    }
    // One press and its release at `at`, 0.1 s after the last.
    void click(Vec2 at, std::size_t page = 0) {
        time += 0.1;
        run({.hovered = true, .pressed = true}, at, std::nullopt, page);
        run({.hovered = true, .clicked = true}, at, std::nullopt, page);
    }
    void drag(Vec2 from, Vec2 to) {
        time += 1;
        run({.hovered = true, .pressed = true}, from, from);
        run({.hovered = true, .drag_started = true, .dragged = true}, to, from);
        run({.hovered = true, .dragged = true}, to, from);
        run({.hovered = true, .drag_stopped = true}, to, from);
    }
    std::optional<std::string> selected() const { return tab.selected_text(); }
};

// Glyphs are 10 points wide: "alpha" x 0..50 and "beta" x 60..100 at y 100..112,
// "gamma" x 0..50 and "delta" x 60..110 at y 120..132.
constexpr Vec2 kOnBeta{65, 106};   // its "b"
constexpr Vec2 kOnGamma{45, 126};  // its last "a"

TEST(TextSelect, RepeatedClicksSelectWordLineAndPage) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    p.click(kOnBeta);
    EXPECT_FALSE(p.tab.text_selection);
    p.click(kOnBeta);
    EXPECT_EQ(p.selected(), "beta");
    p.click(kOnBeta);
    EXPECT_EQ(p.selected(), "alpha beta");
    p.click(kOnBeta);
    EXPECT_EQ(p.selected(), "alpha beta\ngamma delta");

    // With a text-markup tool the third click acts as a single one: it clears.
    Pointer h;
    h.mode = kHighlight;
    h.click(kOnBeta);
    h.click(kOnBeta);
    EXPECT_EQ(h.selected(), std::nullopt);  // no text cached for the page: nothing to copy
    h.tab.page_texts[0] = h.text;
    h.click(kOnBeta);
    EXPECT_FALSE(h.tab.text_selection);
}

TEST(TextSelect, PressesCountByTimeAndDistance) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    p.click(kOnBeta);
    p.click({kOnBeta.x + 6, kOnBeta.y});  // 6 points away, within the click distance
    EXPECT_EQ(p.tab.click_counter.count, 2u);
    EXPECT_TRUE(p.tab.text_selection);
    p.time += 1;  // too late for a series
    p.click(kOnBeta);
    EXPECT_EQ(p.tab.click_counter.count, 1u);
    p.click({kOnBeta.x + 7, kOnBeta.y});
    EXPECT_EQ(p.tab.click_counter.count, 1u);
}

TEST(TextSelect, DragSelectsInReadingOrderAndShiftExtends) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    p.drag(kOnBeta, kOnGamma);
    EXPECT_EQ(p.selected(), "beta\ngamma");
    p.modifiers.shift = true;
    p.click({65, 126});  // "delta"'s first glyph
    EXPECT_EQ(p.selected(), "beta\ngamma d");
    // Shift-click on another page clears.
    p.time += 1;
    p.click({65, 126}, 1);
    EXPECT_FALSE(p.tab.text_selection);
}

TEST(TextSelect, ColumnDragKeepsOnlyRectanglesWithText) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    p.modifiers.alt = true;
    EXPECT_EQ(p.run({.hovered = true}, kOnBeta).shape, PointerShape::Crosshair);
    p.time += 1;
    p.run({.hovered = true, .pressed = true}, {55, 95}, Vec2{55, 95});
    p.run({.hovered = true, .drag_started = true, .dragged = true}, {105, 135}, Vec2{55, 95});
    ASSERT_TRUE(p.tab.text_selection_drag);
    const SelectionPaint paint = selection_paint(p.tab, 0, kDrawn, *p.text);
    EXPECT_TRUE(paint.outline) << "the rectangle is outlined while it is dragged";
    p.run({.hovered = true, .drag_stopped = true}, {105, 135}, Vec2{55, 95});
    EXPECT_EQ(p.selected(), "beta\ndelta");

    p.drag({300, 300}, {400, 400});  // over empty space
    EXPECT_FALSE(p.tab.text_selection);
}

TEST(TextSelect, LinksAndEarlierToolsKeepThePointer) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    p.click(kOnBeta);
    p.click(kOnBeta);
    ASSERT_TRUE(p.tab.text_selection);
    p.links = {Rect{{0, 0}, {612, 120}}};
    EXPECT_FALSE(p.run({.hovered = true}, kOnBeta).shape) << "no text cursor over a link";
    p.time += 1;
    p.click(kOnBeta);
    EXPECT_TRUE(p.tab.text_selection) << "a press on a link neither starts nor clears";

    PagePointer pointer;
    pointer.position = kOnGamma;
    p.links.clear();
    EXPECT_FALSE(select_text_on_page(p.tab, 0, kDrawn, *p.text, {.clicked = true}, pointer, {}, kSelect, true).shape);
    EXPECT_TRUE(p.tab.text_selection) << "a consumed pointer leaves the selection";
}

TEST(TextSelect, RotatedViewFollowsTheText) {
    Pointer p;
    p.tab.page_texts[0] = p.text;
    // The page turned a quarter: its top-left corner is at the screen's top right.
    const DrawnPage turned{{{0, 0}, {792, 612}}, 612, 792, 90};
    auto screen = [&](Vec2 page_point) {
        return page_point_to_screen(turned, {page_point.x / 612, page_point.y / 792});
    };
    PagePointer at;
    at.press_origin = screen(kOnBeta);
    at.position = screen(kOnBeta);
    at.time = 50;
    select_text_on_page(p.tab, 0, turned, *p.text, {.hovered = true, .pressed = true}, at, {}, kSelect, false);
    at.position = screen(kOnGamma);
    select_text_on_page(p.tab, 0, turned, *p.text, {.hovered = true, .drag_started = true, .dragged = true}, at, {},
                        kSelect, false);
    EXPECT_EQ(p.selected(), "beta\ngamma");
}

}  // namespace
}  // namespace zantorel::gui::canvas
