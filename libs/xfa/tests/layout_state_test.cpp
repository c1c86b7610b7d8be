// The laid-out model's primitives: items under their limits, pictures fitted and counted,
// borders and their edges, child contexts and warnings.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/xfa/layout.hpp"

using namespace zantorel;
using namespace zantorel::xfa;

namespace {

LayoutState state_with_page() {
    LayoutState state;
    state.pages.emplace_back();
    state.phase = LayoutPhase::Fresh;
    return state;
}

base::SharedBytes png_of_size(std::uint32_t width, std::uint32_t height, std::size_t padding = 0) {
    base::ByteVec out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    out.resize(out.size() + padding);
    return base::SharedBytes(std::move(out));
}

PageItem text_item(std::string text) { return {PageItem::Text{std::move(text), {}, 0, 0}}; }

}  // namespace

TEST(LayoutItems, DroppedBeforeThePageAndLimited) {
    LayoutState none;
    ASSERT_TRUE(push_page_item(none, text_item("early")));
    EXPECT_TRUE(none.pages.empty());

    LayoutState state = state_with_page();
    state.items_added = kMaxLayoutItems - 1;
    ASSERT_TRUE(push_page_item(state, text_item("last")));
    const auto refused = push_page_item(state, text_item("one too many"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the form has too many objects to lay out");
    EXPECT_EQ(state.pages.back().items.size(), 1u);

    // Too many measure steps refuse items however shallow the form.
    LayoutState busy = state_with_page();
    busy.measure_steps = kMaxMeasureSteps;
    EXPECT_TRUE(check_layout_steps(busy));
    busy.measure_steps = kMaxMeasureSteps + 1;
    const auto stopped = push_page_item(busy, text_item("x"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message(), "the form is nested too deeply to lay out");
    EXPECT_FALSE(check_layout_steps(busy));
}

TEST(LayoutPictures, FittedAtTheTopLeftAndShared) {
    struct Case {
        std::uint32_t width, height;
        LayoutRect box;
        LayoutRect placed;
    };
    const Case cases[] = {
        {2000, 1000, {10, 20, 100, 100}, {10, 20, 100, 50}},
        {100, 400, {0, 0, 100, 100}, {0, 0, 25, 100}},
        {70'000, 10, {0, 0, 100, 100}, {0, 0, 100, 100}},  // too wide to scale: unscaled
        {5'000, 4'001, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {10, 10, {5, 5, 0, 50}, {5, 5, 0, 50}},  // an empty box stays as it is
    };
    for (const Case& c : cases) {
        LayoutState state = state_with_page();
        const base::SharedBytes bytes = png_of_size(c.width, c.height);
        ASSERT_TRUE(place_picture(state, bytes, "image/png", c.box));
        const PageItem::Image* image = state.pages.back().items.at(0).as_image();
        ASSERT_TRUE(image);
        EXPECT_EQ((LayoutRect{image->x, image->y, image->w, image->h}), c.placed) << c.width << "x" << c.height;
        EXPECT_TRUE(image->data.same_buffer(bytes));
        EXPECT_EQ(image->content_type, "image/png");
    }
    LayoutState unknown = state_with_page();
    ASSERT_TRUE(place_picture(unknown, base::SharedBytes::copy_of(std::string_view("not a picture")), "", {1, 2, 3, 4}));
    EXPECT_EQ(unknown.pages.back().items.at(0).as_image()->w, 3);
}

TEST(LayoutPictures, EveryPlacementCountsAgainstTheTotal) {
    LayoutState state = state_with_page();
    const base::SharedBytes bytes = png_of_size(1, 1, 64 * 1024 * 1024 - 24);  // 64 MiB
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(place_picture(state, bytes, "", {0, 0, 10, 10})) << i;
    EXPECT_EQ(state.picture_bytes, kMaxLayoutPictureBytes);
    const auto refused = place_picture(state, png_of_size(1, 1), "", {0, 0, 10, 10});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the form's pictures are too large together to lay out");
    EXPECT_EQ(state.pages.back().items.size(), 4u);
}

TEST(LayoutBorders, FillThenEdgesInsideTheBox) {
    XfaBorder border;
    border.fill = XfaColor{1, 1, 0};
    border.top.thickness = 2;
    border.top.color = {1, 0, 0};
    border.right.stroke = StrokeKind::Raised;
    border.bottom.stroke = StrokeKind::Dotted;
    border.bottom.thickness = 40;  // clamped to 20
    border.left.presence = Presence::Invisible;
    LayoutState state = state_with_page();
    ASSERT_TRUE(draw_border(state, border, {10, 20, 100, 50}));
    const auto& items = state.pages.back().items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(*items[0].as_fill(), (PageItem::Fill{10, 20, 100, 50, 1, 1, 0}));
    EXPECT_EQ(*items[1].as_line(), (PageItem::Line{10, 21, 110, 21, 2, 1, 0, 0, false}));
    EXPECT_EQ(*items[2].as_line(), (PageItem::Line{109.75, 20, 109.75, 70, 0.5, 0.55, 0.55, 0.55, false}));
    EXPECT_EQ(*items[3].as_line(), (PageItem::Line{10, 60, 110, 60, 20, 0, 0, 0, true}));

    XfaBorder thin;
    thin.top.thickness = 0.01;  // drawn at least 0.1 wide
    thin.right.thickness = 0;   // not drawn
    thin.bottom.presence = Presence::Hidden;
    thin.left.stroke = StrokeKind::Dashed;
    LayoutState second = state_with_page();
    ASSERT_TRUE(draw_border(second, thin, {0, 0, 10, 10}));
    ASSERT_EQ(second.pages.back().items.size(), 2u);
    EXPECT_EQ(second.pages.back().items[0].as_line()->width, 0.1);
    EXPECT_TRUE(second.pages.back().items[1].as_line()->dashed);

    thin.presence = Presence::Invisible;
    LayoutState hidden = state_with_page();
    ASSERT_TRUE(draw_border(hidden, thin, {0, 0, 10, 10}));
    EXPECT_TRUE(hidden.pages.back().items.empty());
}

TEST(LayoutWarnings, OnceEachAndAtMostAHundred) {
    LayoutState state;
    add_warning(state, "same");
    add_warning(state, "same");
    for (int i = 0; i < 120; ++i) add_warning(state, "warning " + std::to_string(i));
    add_warning(state, "same");
    ASSERT_EQ(state.warnings.size(), kMaxLayoutWarnings);
    EXPECT_EQ(state.warnings.front(), "same");
    EXPECT_EQ(state.warnings.back(), "warning 98");
}

TEST(LayoutContexts, InheritFontParagraphAndPath) {
    TemplateNode node{SubformNode{}};
    node.common().name = "order";
    node.common().font.size = 14;
    node.common().font.bold = true;
    node.common().para.line_height = 20;
    node.common().para.h_align = HAlign::Right;
    LayoutContext root = LayoutContext::root();
    root.para.margin_left = 3;
    const LayoutContext child = child_context(root, node, 2);
    EXPECT_EQ(child.som_path, "order[2]");
    EXPECT_EQ(child.font.typeface, "Courier");
    EXPECT_EQ(child.font.size, 14);
    EXPECT_TRUE(child.font.bold);
    EXPECT_EQ(child.para.line_height, 20);
    EXPECT_EQ(child.para.margin_left, 3);
    EXPECT_EQ(child.para.h_align, HAlign::Right);

    TemplateNode field{FieldNode{}};
    field.common().name = "total";
    EXPECT_EQ(child_context(child, field, 0).som_path, "order[2].total[0]");
    TemplateNode unnamed{AreaNode{}};
    EXPECT_EQ(child_context(child, unnamed, 5).som_path, "order[2]");
}

TEST(LayoutItems, ExtentsKeepSpansAndMoves) {
    TextStyle style;
    style.size = 10;
    const PageItem text{PageItem::Text{"a", style, 5, 100}};
    EXPECT_EQ(text.vertical_extent(), (std::pair{92.0, 102.0}));
    const PageItem line{PageItem::Line{0, 30, 10, 20, 1, 0, 0, 0, false}};
    EXPECT_EQ(line.vertical_extent(), (std::pair{20.0, 30.0}));
    const PageItem nan_line{PageItem::Line{0, std::nan(""), 10, 20, 1, 0, 0, 0, false}};
    EXPECT_EQ(nan_line.vertical_extent(), (std::pair{20.0, 20.0}));

    auto widget = std::make_shared<XfaWidget>();
    widget->y = 40;
    widget->h = 12;
    const PageItem field{PageItem::Field{widget}};
    EXPECT_EQ(field.vertical_extent(), (std::pair{40.0, 52.0}));
    const PageItem moved = field.moved_by(3, -40);
    EXPECT_EQ(moved.as_field()->widget->x, 3);
    EXPECT_EQ(moved.as_field()->widget->y, 0);
    EXPECT_EQ(widget->y, 40);  // the original widget stays where it was
    EXPECT_EQ(line.moved_by(1, 2).as_line()->y1, 22);

    LayoutState state = state_with_page();
    record_keep_span(state, 0, {0, 10, 5, 5});
    EXPECT_TRUE(state.keep_spans.empty());
    ASSERT_TRUE(push_page_item(state, text));
    ASSERT_TRUE(push_page_item(state, line));
    record_keep_span(state, 0, {0, 10, 5, 5});
    ASSERT_EQ(state.keep_spans.size(), 1u);
    EXPECT_EQ(state.keep_spans[0], (KeepSpan{0, 2, 10, 15}));
}
