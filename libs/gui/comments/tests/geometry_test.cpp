#include "zantorel/gui/comments/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/comments/tools.hpp"

namespace zantorel::gui::comments {
namespace {

using T = CommentTool;

PageGeometry letter(std::uint16_t rotate = 0) {
    PageGeometry g;
    g.page_box = {0, 0, 612, 792};
    g.size = rotate % 180 == 0 ? std::array<float, 2>{612, 792} : std::array<float, 2>{792, 612};
    g.rotation = rotate;
    return g;
}

// A page drawn at zoom 1 with its top-left corner at (100, 50).
PagePlacement at_zoom_one(const PageGeometry& g, std::uint16_t view_rotation = 0) {
    const bool turned = view_rotation % 180 != 0;
    const float w = turned ? g.size[1] : g.size[0], h = turned ? g.size[0] : g.size[1];
    return {{{100, 50}, {100 + w, 50 + h}}, g.size[0], g.size[1], view_rotation};
}

TEST(CommentGeometry, ShapesNeedTheirPointsAndSizes) {
    struct Case {
        T tool;
        std::vector<PdfPoint> points;
        bool made;
    } cases[] = {
        {T::Ink, {{10, 10}}, true},                       // a dot
        {T::Line, {{0, 0}, {1.9, 0}}, false},
        {T::Line, {{0, 0}, {1.5, 1.5}}, true},            // about 2.1 long
        {T::Arrow, {{0, 0}, {0, 50}}, true},
        {T::Square, {{0, 0}, {1, 40}}, false},            // 1 unit wide
        {T::Circle, {{0, 0}, {2, 2}}, true},
        {T::Polygon, {{0, 0}, {10, 0}}, false},
        {T::Cloud, {{0, 0}, {10, 0}, {5, 5}}, true},
        {T::Polyline, {{0, 0}}, false},
        {T::Polyline, {{0, 0}, {3, 3}}, true},
        {T::Note, {{0, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(comment_geometry(c.tool, c.points).has_value(), c.made) << int(c.tool);
    const auto arrow = comment_geometry(T::Arrow, std::vector<PdfPoint>{{0, 0}, {0, 50}});
    EXPECT_EQ(arrow->get_if<annot::CommentKind::Line>()->end, annot::LineEnding::OpenArrow);
    const auto cloud = comment_geometry(T::Cloud, std::vector<PdfPoint>{{0, 0}, {10, 0}, {5, 5}});
    EXPECT_TRUE(cloud->get_if<annot::CommentKind::Polygon>()->cloud);
    const auto box = comment_geometry(T::Square, std::vector<PdfPoint>{{30, 40}, {10, 5}});
    const geom::Rect r = box->get_if<annot::CommentKind::Rectangle>()->rect;
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y1, 40);
}

TEST(CommentGeometry, TextBoxesCalloutsAndCarets) {
    const geom::Rect yes = free_text_rect({100, 700}, "Yes", 12);
    EXPECT_DOUBLE_EQ(yes.width(), 40);
    EXPECT_NEAR(yes.height(), 20.4, 1e-9);
    EXPECT_DOUBLE_EQ(yes.y1, 700);
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "wrapped words ";
    const geom::Rect wide = free_text_rect({0, 0}, paragraph, 12);
    EXPECT_DOUBLE_EQ(wide.width(), 300);
    EXPECT_GT(wide.height(), 3 * 12 * 1.2);

    const geom::Rect box{100, 100, 200, 140};
    EXPECT_EQ(callout_knee({20, 50}, box), (PdfPoint{60, 120}));    // left of the box
    EXPECT_EQ(callout_knee({300, 50}, box), (PdfPoint{250, 120}));  // right of it
    EXPECT_EQ(callout_knee({130, 50}, box), (PdfPoint{140, 120}));  // under it

    const geom::Rect caret = caret_rect({50, 60}, 10);
    EXPECT_EQ(caret.x0, 45);
    EXPECT_EQ(caret.x1, 55);
    EXPECT_EQ(caret.y0, 50);
    EXPECT_EQ(caret.y1, 60);
}

render::PageText one_glyph() {
    render::PageText text;
    render::TextGlyph g;
    g.text = "a";
    g.quad = render::quad_of_box({100, 90, 110, 100});  // view units, 10 high
    text.glyphs.push_back(g);
    text.lines.push_back(0);
    text.space_before.push_back(0);
    return text;
}

TEST(CommentGeometry, CaretSnapsToGlyphEdgesButNotOnTurnedPages) {
    const render::PageText text = one_glyph();
    const PageGeometry g = letter();
    const PagePlacement p = at_zoom_one(g);
    // Left half of the glyph: its left edge, 20 % up from the bottom, height 5.
    const CaretPlace left = snap_caret(p, g, &text, {100 + 102, 50 + 95});
    EXPECT_NEAR(left.point.x, 100, 1e-4);
    EXPECT_NEAR(left.point.y, 792 - 98, 1e-4);
    EXPECT_NEAR(left.height, 5, 1e-4);
    const CaretPlace right = snap_caret(p, g, &text, {100 + 108, 50 + 95});
    EXPECT_NEAR(right.point.x, 110, 1e-4);
    // Far from the glyph, and without a text: the click with height 8.
    const CaretPlace away = snap_caret(p, g, &text, {100 + 300, 50 + 300});
    EXPECT_NEAR(away.point.x, 300, 1e-4);
    EXPECT_EQ(away.height, 8);
    EXPECT_EQ(snap_caret(p, g, nullptr, {100 + 102, 50 + 95}).height, 8);
    // /Rotate 90 never snaps.
    const PageGeometry turned = letter(90);
    EXPECT_EQ(snap_caret(at_zoom_one(turned), turned, &text, {100 + 102, 50 + 95}).height, 8);
}

TEST(CommentGeometry, ScreenAndPdfRoundTripUnderEveryViewRotation) {
    const PageGeometry g = letter();
    for (std::uint16_t r : {0, 90, 180, 270}) {
        const PagePlacement p = at_zoom_one(g, r);
        const PdfPoint in{123, 456};
        const PdfPoint back = screen_to_pdf(p, g, pdf_to_screen(p, g, in));
        EXPECT_NEAR(back.x, in.x, 1e-3) << r;
        EXPECT_NEAR(back.y, in.y, 1e-3) << r;
    }
    // Unturned: PDF (0, 792) is the top-left corner.
    const Vec2 corner = pdf_to_screen(at_zoom_one(g), g, {0, 792});
    EXPECT_FLOAT_EQ(corner.x, 100);
    EXPECT_FLOAT_EQ(corner.y, 50);
}

TEST(CommentGeometry, ResizeFreelyFlipsAndKeepsProportionsAtCorners) {
    const Rect box{{0, 0}, {100, 50}};
    // The left-middle handle dragged right past the right edge flips the box.
    EXPECT_EQ(resize_rect(box, -1, 0, {130, 0}, std::nullopt), (Rect{{100, 0}, {130, 50}}));
    EXPECT_EQ(resize_rect(box, 1, 1, {10, 20}, std::nullopt), (Rect{{0, 0}, {110, 70}}));
    // Proportion 2: the larger of the widths wins, the height follows, anchored top-left.
    EXPECT_EQ(resize_rect(box, 1, 1, {10, 20}, 2.0f), (Rect{{0, 0}, {140, 70}}));
    // Anchored at the bottom-right corner for the top-left handle.
    EXPECT_EQ(resize_rect(box, -1, -1, {10, 10}, 2.0f), (Rect{{10, 5}, {100, 50}}));
    // Edge handles ignore the proportion; tiny results stay at least 4 wide.
    EXPECT_EQ(resize_rect(box, 1, 0, {10, 0}, 2.0f), (Rect{{0, 0}, {110, 50}}));
    EXPECT_EQ(resize_rect(box, 1, 1, {-200, -200}, 1.0f), (Rect{{0, 0}, {4, 4}}));
}

CommentEntry comment(std::string subtype, std::uint32_t number, std::array<float, 4> rect, std::size_t page = 0) {
    CommentEntry a;
    a.subtype = std::move(subtype);
    a.page = page;
    a.id = cos::ObjectId{number, 0};
    a.rect = rect;
    return a;
}

TEST(CommentGeometry, HitTestHandlesAndHover) {
    const PageGeometry g = letter();
    std::vector<CommentEntry> list{comment("Square", 5, {100, 600, 200, 700}), comment("Text", 6, {150, 650, 170, 670}),
                                     comment("Text", 7, {150, 650, 170, 670}, 1)};
    CommentEntry reply = comment("Text", 8, {150, 650, 170, 670});
    reply.in_reply_to = "x";
    list.push_back(reply);
    CommentLayer layer{0, at_zoom_one(g), &g, list, true, false, false};
    const Vec2 note = pdf_to_screen(layer.placement, g, {160, 660});
    // The later one of two overlapping comments, replies and other pages passed over.
    EXPECT_EQ(comment_id(*hit_test(layer, note)), 6u);
    EXPECT_EQ(comment_id(*hit_test(layer, pdf_to_screen(layer.placement, g, {101, 601}))), 5u);
    const Vec2 corner = pdf_to_screen(layer.placement, g, {100, 700});  // the square's top-left
    EXPECT_NE(hit_test(layer, {corner.x - 3, corner.y}), nullptr);
    EXPECT_EQ(hit_test(layer, {corner.x - 3.5f, corner.y}), nullptr);

    const std::optional<CommentRef> selected = CommentRef{0, 5};
    EXPECT_EQ(handle_at(layer, selected, {corner.x - 7, corner.y}), (Handle{corner, -1, -1}));
    EXPECT_FALSE(handle_at(layer, selected, {corner.x - 7.01f, corner.y}));
    EXPECT_FALSE(handle_at(layer, CommentRef{0, 6}, note));  // a note is no box
    EXPECT_TRUE(annotation_hovered(layer, std::nullopt, selected, Vec2{corner.x - 7, corner.y}));
    EXPECT_FALSE(annotation_hovered(layer, std::nullopt, selected, Vec2{corner.x - 7.01f, corner.y}));
    // A move under way on this page holds the pointer anywhere; hidden comments never do.
    EXPECT_TRUE(annotation_hovered(layer, 0, selected, Vec2{-500, -500}));
    layer.off = true;
    EXPECT_FALSE(annotation_hovered(layer, 0, selected, note));
    layer.off = false;
    // The Fill & Sign tool: only its own items respond.
    layer.fill_sign_only = true;
    EXPECT_FALSE(annotation_hovered(layer, std::nullopt, std::nullopt, note));
}

TEST(CommentGeometry, ToolOfExistingComments) {
    struct Case {
        const char* subtype;
        const char* intent;
        std::optional<T> tool;
    } cases[] = {
        {"Text", nullptr, T::Note},         {"FreeText", "FreeTextCallout", T::Callout},
        {"FreeText", "FreeTextTypeWriter", std::nullopt}, {"FreeText", nullptr, T::FreeText},
        {"Polygon", "PolygonCloud", T::Cloud}, {"Polygon", nullptr, T::Polygon},
        {"Ink", nullptr, T::Ink},           {"Caret", nullptr, T::Caret},
        {"FileAttachment", nullptr, T::Attachment}, {"Stamp", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        CommentEntry a = comment(c.subtype, 1, {});
        if (c.intent) a.intent = c.intent;
        EXPECT_EQ(comment_tool_of(a), c.tool) << c.subtype;
    }
    CommentEntry callout = comment("FreeText", 1, {});
    callout.intent = "FreeTextCallout";
    EXPECT_FALSE(is_box_shape(callout));
    EXPECT_TRUE(is_box_shape(comment("FreeText", 1, {})));
    EXPECT_TRUE(is_box_shape(comment("Stamp", 1, {})));
}

TEST(CommentGeometry, EraserMakesOneBatchOverUnlockedInk) {
    const PageGeometry g = letter();
    std::vector<CommentEntry> list{comment("Ink", 9, {100, 100, 150, 150}), comment("Ink", 4, {140, 100, 190, 150}),
                                     comment("Ink", 3, {400, 400, 450, 450}), comment("Square", 2, {100, 100, 190, 150})};
    CommentEntry locked = comment("Ink", 11, {100, 100, 190, 150});
    locked.locked = true;
    list.push_back(locked);
    const CommentLayer layer{0, at_zoom_one(g), &g, list, true, false, false};
    const std::vector<PdfPoint> path{{120, 120}, {170, 120}};
    const std::optional<engine::Edit> edit = erase_edit(layer, path);
    ASSERT_TRUE(edit);
    const auto* batch = edit->get_if<engine::edits::Batch>();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->name, "Erase");
    ASSERT_EQ(batch->edits.size(), 2u);
    EXPECT_EQ(batch->edits[0].get_if<engine::edits::EraseInk>()->comment.id->number, 4u);  // sorted by id
    EXPECT_EQ(batch->edits[1].get_if<engine::edits::EraseInk>()->comment.id->number, 9u);
    EXPECT_DOUBLE_EQ(batch->edits[0].get_if<engine::edits::EraseInk>()->radius, 6);
    EXPECT_FALSE(erase_edit(layer, std::vector<PdfPoint>{{600, 20}}));
}

}  // namespace
}  // namespace zantorel::gui::comments
