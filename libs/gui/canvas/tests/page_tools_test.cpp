// The page tools the page drawing carries out itself: stamps, the marquee and snapshot
// rectangle, redaction marks from selected text.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/page_tools.hpp"

namespace zantorel::gui::canvas {
namespace {

const DrawnPage kDrawn{{{100, 50}, {712, 842}}, 612, 792, 0};

void expect_near(const std::array<float, 4>& got, const std::array<float, 4>& want) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.01) << i;
}

TEST(PageTools, StampCentredUnderThePointer) {
    auto pages = pages_of(2);
    pages[1].rotation = 90;  // stored turned: shown 792 wide and 612 high
    pages[1].size = {792, 612};
    for (std::size_t page : {0u, 1u}) {
        const std::optional<engine::Edit> edit =
            stamp_edit(annot::StampKind::Approved, page, {300, 200}, pages, "By Ann", "Ann");
        ASSERT_TRUE(edit);
        const auto* add = edit->get_if<engine::edits::AddComment>();
        ASSERT_TRUE(add);
        const auto& stamp = std::get<annot::CommentKind::Stamp>(add->comment.kind.value);
        EXPECT_FALSE(stamp.by_line) << "only dynamic stamps carry the byline";
        EXPECT_EQ(add->comment.author, "Ann");
        EXPECT_EQ(add->comment.page, page);
        const annot::Size size = annot::stamp_size(annot::StampKind::Approved);
        const auto centre = pages[page].view_to_pdf(300, 200);
        EXPECT_NEAR((stamp.rect.x0 + stamp.rect.x1) / 2, centre.first, 0.01);
        EXPECT_NEAR((stamp.rect.y0 + stamp.rect.y1) / 2, centre.second, 0.01);
        const bool turned = page == 1;
        EXPECT_NEAR(stamp.rect.width(), turned ? size.height : size.width, 0.01);
        EXPECT_NEAR(stamp.rect.height(), turned ? size.width : size.height, 0.01);
    }
    const auto dynamic = stamp_edit(annot::StampKind::DynApproved, 0, {300, 200}, pages, "By Ann", "Ann");
    EXPECT_EQ(std::get<annot::CommentKind::Stamp>(dynamic->get_if<engine::edits::AddComment>()->comment.kind.value)
                  .by_line,
              "By Ann");
    EXPECT_FALSE(stamp_edit(annot::StampKind::Approved, 2, {300, 200}, pages, "", ""));
}

struct Area {
    DocumentTab tab{DocId{1}, pages_of(3), ViewOptions{}};
    AreaDragStep step(const PageAreaResponse& r, std::optional<Vec2> at, std::optional<Vec2> origin,
                      const DrawnPage& drawn = kDrawn, std::size_t page = 0) {
        PagePointer p;
        p.position = at;
        p.press_origin = origin;
        return area_drag_on_page(tab, page, drawn, r, p);
    }
};

TEST(PageTools, AreaDragClampsToThePageAndFinishes) {
    Area a;
    EXPECT_TRUE(a.step({.hovered = true}, Vec2{200, 100}, std::nullopt).hovered);
    a.step({.drag_started = true, .dragged = true}, Vec2{250, 150}, Vec2{200, 100});
    ASSERT_TRUE(a.tab.area_drag.active);
    const AreaDragStep drawing = a.step({.dragged = true}, Vec2{900, 10}, Vec2{200, 100});
    EXPECT_EQ(drawing.outline, (Rect{{200, 50}, {712, 100}})) << "clamped to the page";
    const AreaDragStep done = a.step({.drag_stopped = true}, Vec2{900, 10}, Vec2{200, 100});
    EXPECT_FALSE(a.tab.area_drag.active);
    ASSERT_TRUE(done.done);
    expect_near(done.done->page_rect, {100, 0, 612, 50});

    Area outside;
    outside.step({.drag_started = true, .dragged = true}, Vec2{50, 60}, Vec2{50, 60});
    EXPECT_FALSE(outside.tab.area_drag.active) << "a drag from outside the page draws nothing";

    // A drag whose release came outside the window is no longer painted and stays undone.
    Area lost;
    lost.step({.drag_started = true, .dragged = true}, Vec2{250, 150}, Vec2{200, 100});
    const AreaDragStep undone = lost.step({.drag_stopped = true}, std::nullopt, std::nullopt);
    EXPECT_FALSE(lost.tab.area_drag.active);
    EXPECT_FALSE(undone.done);
    EXPECT_FALSE(lost.step({}, Vec2{300, 300}, std::nullopt).outline);
}

TEST(PageTools, AreaClickAndRotatedPage) {
    Area a;
    const AreaDragStep clicked = a.step({.clicked = true}, Vec2{400, 450}, Vec2{400, 450});
    ASSERT_TRUE(clicked.done);
    EXPECT_EQ(clicked.done->screen_rect, (std::array<float, 4>{400, 450, 400, 450}));
    expect_near(clicked.done->page_rect, {300, 400, 300, 400});

    // Shown turned a quarter, the drawn top-left corner is the page's bottom-left one.
    const DrawnPage turned{{{0, 0}, {792, 612}}, 612, 792, 90};
    expect_near(screen_rect_to_page_rect(turned, {{0, 0}, {79.2f, 61.2f}}), {0, 712.8f, 61.2f, 792});
}

TEST(PageTools, RedactionMarksFromSelectedText) {
    const auto pages = pages_of(2);
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    tab.page_texts[1] = text_of({"alpha beta"});
    tab.text_selection = PageTextSelection{1, GlyphRange{0, 4}};
    EXPECT_FALSE(redact_text_selection(tab, tab, 1, pages, {.hovered = true}));
    EXPECT_TRUE(tab.text_selection) << "nothing before the drag ends";
    EXPECT_FALSE(redact_text_selection(tab, tab, 0, pages, {.drag_stopped = true}));
    EXPECT_TRUE(tab.text_selection) << "the selection lies on another page";
    const std::optional<PendingMarks> marks = redact_text_selection(tab, tab, 1, pages, {.drag_stopped = true});
    EXPECT_FALSE(tab.text_selection);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->page, 1u);
    ASSERT_EQ(marks->rects.size(), 1u);
    EXPECT_NEAR(marks->rects[0][0], 0, 0.01);
    EXPECT_NEAR(marks->rects[0][2], 50, 0.01);
    EXPECT_NEAR(marks->rects[0][1], 792 - 112, 0.01);
}


// A drag of the redaction tool from `from` to `to` on screen: its start, a frame held, and
// the release; the pending marks it left.
std::optional<PendingMarks> redaction_drag(DocumentTab& tab, const DrawnPage& drawn, std::span<const PageGeometry> pages,
                                           Vec2 from, Vec2 to, RedactionDragStep* held = nullptr) {
    const PageText* text = tab.page_texts.count(0) ? tab.page_texts[0].get() : nullptr;
    redaction_area_drag(tab, 0, drawn, {.hovered = true, .drag_started = true, .dragged = true},
                        {.position = from, .press_origin = from}, pages, text);
    const RedactionDragStep step = redaction_area_drag(tab, 0, drawn, {.hovered = true, .dragged = true},
                                                       {.position = to, .press_origin = from}, pages, text);
    if (held) *held = step;
    return redaction_area_drag(tab, 0, drawn, {.hovered = true, .drag_stopped = true}, {.position = to}, pages, text)
        .marks;
}

TEST(PageTools, RedactionAreasAreDraggedOffTheText) {
    const auto pages = pages_of(1);
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    tab.page_texts[0] = text_of({"alpha beta"});  // glyphs from (0, 100) to (100, 112) of the page
    struct Case {
        const char* what;
        Vec2 from, to;
        std::optional<std::array<float, 4>> mark;
    };
    const Case cases[] = {
        {"a 100 x 100 area", {150, 400}, {250, 500}, std::array<float, 4>{50, 342, 150, 442}},
        {"dragged up and left is the same area", {250, 500}, {150, 400}, std::array<float, 4>{50, 342, 150, 442}},
        {"past the page's edge it is clipped", {600, 700}, {900, 900}, std::array<float, 4>{500, 0, 612, 142}},
        {"2 x 40 makes no mark", {150, 400}, {152, 440}, std::nullopt},
        {"a press on a glyph is left to text selection", {105, 155}, {250, 500}, std::nullopt},
    };
    for (const Case& c : cases) {
        RedactionDragStep held;
        const std::optional<PendingMarks> marks = redaction_drag(tab, kDrawn, pages, c.from, c.to, &held);
        EXPECT_FALSE(tab.area_drag.active) << c.what;
        if (!c.mark) {
            EXPECT_FALSE(marks) << c.what;
            continue;
        }
        ASSERT_TRUE(marks) << c.what;
        ASSERT_EQ(marks->rects.size(), 1u);
        expect_near(marks->rects[0], *c.mark);
        EXPECT_TRUE(held.consumed && held.preview) << c.what;
        EXPECT_LE(held.preview->min.x, held.preview->max.x) << "the preview's corners are ordered";
    }
    // The crosshair only off the glyphs.
    EXPECT_TRUE(redaction_area_drag(tab, 0, kDrawn, {.hovered = true}, {.position = Vec2{300, 600}}, pages,
                                    tab.page_texts[0].get()).crosshair);
    EXPECT_FALSE(redaction_area_drag(tab, 0, kDrawn, {.hovered = true}, {.position = Vec2{105, 155}}, pages,
                                     tab.page_texts[0].get()).crosshair);
}

TEST(PageTools, RedactionAreasFollowTheViewRotationAndThePagesRotate) {
    auto pages = pages_of(1);
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    // The view turned a quarter: the 612 x 792 page shows 792 wide and 612 high. The top
    // left 100 x 50 of the screen is the page's lower-left corner, 50 wide and 100 high.
    const DrawnPage turned{{{0, 0}, {792, 612}}, 612, 792, 90};
    auto marks = redaction_drag(tab, turned, pages, {0, 0}, {100, 50});
    ASSERT_TRUE(marks);
    expect_near(marks->rects[0], {0, 0, 50, 100});
    // A page stored with /Rotate 90 and an upright view: the same screen area.
    pages[0].rotation = 90;
    pages[0].size = {792, 612};
    const DrawnPage shown{{{0, 0}, {792, 612}}, 792, 612, 0};
    marks = redaction_drag(tab, shown, pages, {0, 0}, {100, 50});
    ASSERT_TRUE(marks);
    expect_near(marks->rects[0], {0, 0, 50, 100});
}

}  // namespace
}  // namespace zantorel::gui::canvas
