#include "zantorel/gui/comments/tools.hpp"

#include <gtest/gtest.h>

#include "zantorel/gui/widgets/colour_picker.hpp"

namespace zantorel::gui::comments {
namespace {

using T = CommentTool;

// One page of 612 x 792 drawn at zoom 1 with its top-left corner at (0, 0), so that a
// screen point (x, y) is the PDF point (x, 792 - y).
struct Page {
    PageGeometry geometry;
    std::vector<CommentEntry> list;
    settings::CommentStyles styles = settings::default_comment_styles();
    TabComments comments;
    std::optional<engine::Edit> pending;

    Page() {
        geometry.page_box = {0, 0, 612, 792};
        geometry.size = {612, 792};
    }
    PageContext context(PointerMode mode, T tool = T::Note, bool can_annotate = true) {
        PageContext c;
        c.mode = mode;
        c.tool = tool;
        c.layer = {0, {{{0, 0}, {612, 792}}, 612, 792, 0}, &geometry, list, can_annotate, false, false};
        c.styles = &styles;
        c.author = "Ann";
        c.can_annotate = can_annotate;
        return c;
    }
    ToolAnswer frame(const PageContext& c, PageInput in) { return comment_tool_input(c, in, {comments, pending}); }
    // A drag from `a` to `b` in three frames.
    void drag(const PageContext& c, Vec2 a, Vec2 b) {
        frame(c, {.hover = a, .press_origin = a, .drag_started = true});
        frame(c, {.hover = b, .press_origin = a});
        frame(c, {.hover = b, .press_origin = a, .drag_stopped = true});
    }
    void click(const PageContext& c, Vec2 at) { frame(c, {.hover = at, .press_origin = at, .clicked = true}); }
    const annot::NewComment* added() const {
        const auto* add = pending ? pending->get_if<engine::edits::AddComment>() : nullptr;
        return add ? &add->comment : nullptr;
    }
};

CommentEntry entry(std::string subtype, std::uint32_t number, std::array<float, 4> rect) {
    CommentEntry c;
    c.subtype = std::move(subtype);
    c.id = cos::ObjectId{number, 0};
    c.rect = rect;
    return c;
}

TEST(CommentTools, DragToolsFollowTheirThresholds) {
    Page p;
    const PageContext rect = p.context(PointerMode::CommentTool, T::Square);
    p.drag(rect, {100, 100}, {101, 140});  // 1 point wide
    EXPECT_FALSE(p.pending);
    p.drag(rect, {100, 100}, {150, 140});
    ASSERT_TRUE(p.added());
    EXPECT_EQ(p.pending->label().text, "Add rectangle");
    EXPECT_EQ(p.added()->author, "Ann");
    EXPECT_EQ(p.added()->style.colour, (annot::Rgb{0.89, 0.13, 0.13}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.comments.gesture));

    p.pending.reset();
    const PageContext callout = p.context(PointerMode::CommentTool, T::Callout);
    p.drag(callout, {100, 100}, {105, 100});
    EXPECT_FALSE(p.comments.composer);
    p.drag(callout, {100, 100}, {120, 100});
    ASSERT_TRUE(p.comments.composer);
    EXPECT_EQ(p.comments.composer->kind, ComposerKind::Callout);
    EXPECT_EQ(p.comments.composer->anchor, (PdfPoint{100, 692}));

    // A click with Draw makes a one-point stroke.
    p.comments.composer.reset();
    p.click(p.context(PointerMode::CommentTool, T::Ink), {30, 40});
    ASSERT_TRUE(p.added());
    EXPECT_EQ(p.pending->label().text, "Add drawing");
}

TEST(CommentTools, EscapeDropsTheGestureUntilTheButtonIsUp) {
    Page p;
    const PageContext line = p.context(PointerMode::CommentTool, T::Line);
    p.frame(line, {.hover = Vec2{10, 10}, .press_origin = Vec2{10, 10}, .drag_started = true});
    EXPECT_TRUE(p.frame(line, {.hover = Vec2{90, 90}, .escape = true}).handled);
    p.frame(line, {.hover = Vec2{90, 90}, .press_origin = Vec2{10, 10}, .drag_stopped = true});
    EXPECT_FALSE(p.pending);
    comment_keys({.primary_held = false}, PointerMode::CommentTool, true, p.list, {p.comments, p.pending});
    EXPECT_FALSE(p.comments.gesture_cancelled);
    p.drag(line, {10, 10}, {90, 90});
    EXPECT_TRUE(p.pending);
}

TEST(CommentTools, PolygonsCloseOnTheFirstVertexAndRepeatedClicksAddNothing) {
    Page p;
    const PageContext poly = p.context(PointerMode::CommentTool, T::Polygon);
    p.click(poly, {100, 100});
    p.click(poly, {200, 100});
    p.click(poly, {104, 100});  // within 6 points but only two vertices: a third vertex
    p.click(poly, {150, 200});
    p.click(poly, {151, 200});  // a repeated click
    ASSERT_EQ(std::get<PointsGesture>(p.comments.gesture).points.size(), 4u);
    p.click(poly, {103, 102});  // closes
    ASSERT_TRUE(p.added());
    EXPECT_EQ(p.added()->kind.get_if<annot::CommentKind::Polygon>()->vertices.size(), 4u);

    // Connected lines never close; a double click finishes with the clicked vertex once.
    p.pending.reset();
    const PageContext lines = p.context(PointerMode::CommentTool, T::Polyline);
    p.click(lines, {10, 10});
    p.click(lines, {50, 10});
    p.click(lines, {12, 10});
    p.frame(lines, {.hover = Vec2{12, 10}, .press_origin = Vec2{12, 10}, .double_clicked = true});
    p.click(lines, {12, 10});  // the double click's release
    ASSERT_TRUE(p.added());
    EXPECT_EQ(p.added()->kind.get_if<annot::CommentKind::PolyLine>()->vertices.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(p.comments.gesture));
}

TEST(CommentTools, ClickToolsOpenTheComposerAndPostingFollowsItsRule) {
    Page p;
    p.click(p.context(PointerMode::CommentTool, T::FreeText), {100, 92});
    ASSERT_TRUE(p.comments.composer);
    EXPECT_EQ(p.comments.composer->point, (PdfPoint{100, 700}));
    EXPECT_FALSE(can_post(*p.comments.composer));
    p.comments.composer->text = "  \n ";
    EXPECT_FALSE(post_composer(p.comments, p.list, p.styles, "Ann"));
    p.comments.composer->text = " Yes ";
    const std::optional<engine::Edit> edit = post_composer(p.comments, p.list, p.styles, "Ann");
    ASSERT_TRUE(edit);
    const auto& comment = edit->get_if<engine::edits::AddComment>()->comment;
    EXPECT_EQ(comment.contents, "Yes");
    EXPECT_NEAR(comment.kind.get_if<annot::CommentKind::TextBox>()->rect.height(), 20.4, 1e-9);
    EXPECT_TRUE(p.comments.made_with_composer);
    EXPECT_FALSE(p.comments.composer);

    // Editing an existing comment posts an empty text too.
    p.list.push_back(entry("Text", 12, {10, 10, 30, 30}));
    p.comments.composer = edit_text_request(p.list[0]);
    EXPECT_EQ(p.comments.composer->point, (PdfPoint{30, 30}));
    const std::optional<engine::Edit> emptied = post_composer(p.comments, p.list, p.styles, "Ann");
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->get_if<engine::edits::EditComment>()->text, "");

    // A replacement without its selection makes nothing.
    p.comments.composer = ComposerRequest{.kind = ComposerKind::ReplacementText, .text = "new"};
    EXPECT_FALSE(post_composer(p.comments, p.list, p.styles, "Ann"));
}

TEST(CommentTools, SelectionMovesResizesAndDeletes) {
    Page p;
    p.list = {entry("Square", 5, {100, 592, 200, 692}), entry("Highlight", 6, {300, 592, 400, 612})};
    const PageContext select = p.context(PointerMode::Selection);
    // A drag on the square selects and moves it; under 2 points moves nothing.
    p.drag(select, {150, 150}, {151, 150});
    EXPECT_EQ(p.comments.selection, (CommentRef{0, 5}));
    EXPECT_FALSE(p.pending);
    p.drag(select, {150, 150}, {200, 100});
    ASSERT_TRUE(p.pending);
    const auto* move = p.pending->get_if<engine::edits::MoveComment>();
    EXPECT_DOUBLE_EQ(move->dx, 50);
    EXPECT_DOUBLE_EQ(move->dy, 50);
    // The outline follows the pending edit.
    const Rect shown = comment_drag_rect(select, p.list[0], std::nullopt, p.comments, p.pending);
    EXPECT_FLOAT_EQ(shown.min.x, 150);
    // The bottom-right handle resizes it.
    p.pending.reset();
    p.drag(select, {200, 200}, {240, 230});
    ASSERT_TRUE(p.pending);
    const geom::Rect r = p.pending->get_if<engine::edits::ResizeComment>()->rect;
    EXPECT_DOUBLE_EQ(r.x1, 240);
    EXPECT_DOUBLE_EQ(r.y0, 792 - 230);
    // A markup is selected by a click but never moved.
    p.pending.reset();
    p.drag(select, {350, 190}, {380, 150});
    EXPECT_FALSE(p.pending);
    p.click(select, {350, 190});
    EXPECT_EQ(p.comments.selection, (CommentRef{0, 6}));
    // Delete acts only without a focused widget; locked comments are deleted too.
    p.list[1].locked = true;
    comment_keys({.delete_key = true, .widget_focus = true}, PointerMode::Selection, true, p.list, {p.comments, p.pending});
    EXPECT_FALSE(p.pending);
    comment_keys({.delete_key = true}, PointerMode::Selection, true, p.list, {p.comments, p.pending});
    ASSERT_TRUE(p.pending);
    EXPECT_EQ(p.pending->label().text, "Delete comment");
    EXPECT_FALSE(p.comments.selection);
    // Escape without a selection under a comment tool returns to the selection tool.
    comment_keys({.escape = true}, PointerMode::CommentTool, true, p.list, {p.comments, p.pending});
    EXPECT_TRUE(p.comments.tool_to_selection);
}

// A moved comment's picture comes from where the page's image shows it and goes where
// the move puts it: under the pointer, then with the pending edit, then (the edit applied
// and the list holding the new place) until the page's new image arrives.
TEST(CommentTools, TheMovedCommentsPictureWaitsForThePagesNewImage) {
    Page p;
    p.list = {entry("Square", 5, {100, 592, 200, 692})};
    const PageContext select = p.context(PointerMode::Selection);
    EXPECT_FALSE(drag_picture(select, Vec2{150, 150}, p.comments, p.pending));
    p.frame(select, {.hover = Vec2{150, 150}, .press_origin = Vec2{150, 150}, .drag_started = true});
    const auto held = drag_picture(select, Vec2{170, 160}, p.comments, p.pending);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->from, (std::array<double, 4>{100, 592, 200, 692}));
    EXPECT_FLOAT_EQ(held->to.min.x, 120);
    EXPECT_FLOAT_EQ(held->to.min.y, 110);
    p.frame(select, {.hover = Vec2{200, 100}, .press_origin = Vec2{150, 150}, .drag_stopped = true});
    ASSERT_TRUE(p.pending && p.comments.drag_preview);
    const auto placed = drag_picture(select, std::nullopt, p.comments, p.pending);
    ASSERT_TRUE(placed);
    EXPECT_FLOAT_EQ(placed->to.min.x, 150);
    // The engine applies it: the list moves, the picture stays until the new image.
    const engine::Edit applied = *std::exchange(p.pending, std::nullopt);
    EXPECT_FALSE(drag_picture(select, std::nullopt, p.comments, p.pending)) << "not waiting yet: no picture";
    keep_drag_preview(p.comments, applied, 7);
    ASSERT_TRUE(p.comments.drag_preview->waiting);
    EXPECT_EQ(p.comments.drag_preview->revision, 7u);
    p.list[0].rect = {150, 642, 250, 742};
    const auto waiting = drag_picture(select, std::nullopt, p.comments, p.pending);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->from, (std::array<double, 4>{100, 592, 200, 692}));
    EXPECT_FLOAT_EQ(waiting->to.min.x, 150);
    EXPECT_FLOAT_EQ(waiting->to.min.y, 50);
    // Any other edit drops it.
    keep_drag_preview(p.comments, delete_comment_edit(p.list[0]), 8);
    EXPECT_FALSE(p.comments.drag_preview);
}

// Strokes let go stay drawn while their comments are on their way (the edit placed, then
// waiting behind the strokes before it or on its job), one after another as their edits
// land; a refused stroke goes at once, and the next stroke's drag leaves the others drawn.
TEST(CommentTools, StrokesLetGoStayDrawnUntilTheirCommentsLandOrAreRefused) {
    Page p;
    const PageContext ink = p.context(PointerMode::CommentTool, T::Ink);
    auto drawn = [&] {
        const std::optional<PreviewPaint> paint = landing_strokes_preview(ink, p.comments);
        return paint ? paint->paths.size() : 0;
    };
    p.drag(ink, {100, 100}, {200, 120});
    ASSERT_TRUE(p.added());
    const engine::Edit first = *std::exchange(p.pending, std::nullopt);
    EXPECT_EQ(drawn(), 1u) << "handed on: still drawn while the edit runs";
    p.drag(ink, {100, 300}, {200, 320});
    const engine::Edit second = *std::exchange(p.pending, std::nullopt);
    p.drag(ink, {100, 500}, {200, 520});
    const engine::Edit third = *std::exchange(p.pending, std::nullopt);
    EXPECT_EQ(drawn(), 3u) << "a new drag leaves the strokes before it drawn";
    keep_landing_stroke(p.comments, first);
    ASSERT_EQ(p.comments.landing_strokes.size(), 3u);
    EXPECT_TRUE(p.comments.landing_strokes[0].waiting);
    EXPECT_FALSE(p.comments.landing_strokes[1].waiting);
    // The second is refused: it goes, the first waits for its page's image, the third for its edit.
    drop_refused_stroke(p.comments, second);
    ASSERT_EQ(p.comments.landing_strokes.size(), 2u);
    EXPECT_EQ(p.comments.landing_strokes[1].stroke.points.front().y, 792 - 500);
    EXPECT_EQ(drawn(), 2u);
    // A refusal of an edit that adds no stroke leaves them all.
    drop_refused_stroke(p.comments, delete_comment_edit(entry("Ink", 9, {0, 0, 10, 10})));
    EXPECT_EQ(p.comments.landing_strokes.size(), 2u);
    keep_landing_stroke(p.comments, third);
    EXPECT_TRUE(p.comments.landing_strokes[1].waiting);
    // Any other edit drops them.
    keep_landing_stroke(p.comments, delete_comment_edit(entry("Ink", 9, {0, 0, 10, 10})));
    EXPECT_EQ(drawn(), 0u);
}

TEST(CommentTools, AHighlightOverALinkLeavesTheClickToTheLink) {
    Page p;
    p.list = {entry("Highlight", 6, {300, 592, 400, 612})};
    const std::vector<Rect> links{{{290, 170}, {410, 210}}};
    PageContext select = p.context(PointerMode::Selection);
    select.link_rects = links;
    p.comments.selection = CommentRef{0, 99};
    const ToolAnswer a = p.frame(select, {.hover = Vec2{350, 190}, .press_origin = Vec2{350, 190}, .clicked = true});
    EXPECT_FALSE(a.handled);
    EXPECT_FALSE(p.comments.selection);
}

// A secondary click and a long touch remember where they landed and select what lies
// there, on the page under the pointer only (every drawn page sees the gesture).
TEST(CommentTools, ContextGesturesBelongToThePageUnderThePointer) {
    struct Case {
        const char* what;
        PageInput input;
        std::size_t page;  // the page the frame is for
        bool lands;
    };
    const Vec2 on_note{20, 772};
    const std::vector<Case> cases{
        {"secondary click", {.hover = on_note, .secondary_clicked = true}, 0, true},
        {"long touch", {.hover = on_note, .press_origin = on_note, .long_touched = true}, 0, true},
        {"long touch with a comment tool", {.hover = on_note, .press_origin = on_note, .long_touched = true}, 0, true},
        {"long touch beside the page", {.hover = Vec2{700, 772}, .long_touched = true}, 0, false},
        {"long touch seen by the page below", {.hover = on_note, .long_touched = true}, 1, false},
    };
    for (const Case& c : cases) {
        Page p;
        p.list = {entry("Text", 3, {10, 10, 30, 30})};
        p.list.back().page = c.page == 1 ? 1 : 0;
        PageContext ctx = p.context(std::string_view(c.what).ends_with("tool") ? PointerMode::CommentTool
                                                                                : PointerMode::Selection);
        if (c.page == 1) {
            ctx.layer.page = 1;
            ctx.layer.placement.rect = {{0, 800}, {612, 1592}};
        }
        p.comments.selection = CommentRef{0, 99};
        p.frame(ctx, c.input);
        if (c.lands) {
            ASSERT_TRUE(p.comments.context_point) << c.what;
            EXPECT_NEAR(p.comments.context_point->point.x, 20, 1e-3) << c.what;
            EXPECT_NEAR(p.comments.context_point->point.y, 20, 1e-3) << c.what;
            EXPECT_EQ(p.comments.selection, (CommentRef{0, 3})) << c.what;
        } else {
            EXPECT_FALSE(p.comments.context_point) << c.what;
            EXPECT_EQ(p.comments.selection, (CommentRef{0, 99})) << c.what;
        }
        EXPECT_FALSE(p.comments.composer) << c.what << ": no click";
    }
}

TEST(CommentTools, ContextMenuOfALockedComment) {
    CommentEntry note = entry("Text", 3, {10, 10, 30, 30});
    note.locked = true;
    note.name = "n1";
    CommentEntry reply = entry("Text", 4, {10, 10, 30, 30});
    reply.in_reply_to = "n1";
    reply.state = "Marked";
    const std::vector<CommentEntry> list{note, reply};
    const std::vector<MenuRow> rows = comment_menu_rows(&list[0], list, true, false);
    auto row = [&](MenuItem item) { return *std::ranges::find(rows, std::optional(item), &MenuRow::item); };
    EXPECT_TRUE(row(MenuItem::EditText).enabled);  // the engine refuses it
    EXPECT_FALSE(row(MenuItem::Delete).enabled);
    EXPECT_TRUE(row(MenuItem::CopyText).enabled);
    EXPECT_EQ(row(MenuItem::Checkmark).label, "Remove checkmark");
    const std::vector<MenuRow> empty = comment_menu_rows(nullptr, list, true, true);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].label, "Add a sticky note here");
    EXPECT_EQ(status_label(kStatusOrder[2]), "Cancelled");
}

TEST(ColourPicker, RecentColoursSkipPresetsAndKeepFive) {
    std::vector<RgbColour> recent;
    remember_colour(recent, {1.0, 0.94, 0.0});  // Yellow
    EXPECT_TRUE(recent.empty());
    remember_colour(recent, {0.1, 0.2, 0.3});
    remember_colour(recent, {0.105, 0.2, 0.3});  // the same colour
    ASSERT_EQ(recent.size(), 1u);
    for (double v : {0.4, 0.5, 0.6, 0.7, 0.8}) remember_colour(recent, {v, 0.1, 0.1});
    ASSERT_EQ(recent.size(), 5u);
    EXPECT_EQ(recent.front(), (RgbColour{0.8, 0.1, 0.1}));
    EXPECT_FALSE(std::ranges::any_of(recent, [](const RgbColour& c) { return same_colour(c, {0.105, 0.2, 0.3}); }));
    remember_colour(recent, {std::nan(""), 0, 0});
    EXPECT_EQ(recent.size(), 5u);
    EXPECT_EQ(hex_colour({1.0, 0.5, 2.0}), "#FF80FF");
}

}  // namespace
}  // namespace zantorel::gui::comments
