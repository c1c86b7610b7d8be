// The pointer on a drawn page while a form is prepared, one frame at a time as the
// window's input gives it: selecting, the marquee, placing with the tools, moving and
// resizing, and the conversions between the screen and PDF page space under rotations.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/prepare/canvas_input.hpp"

namespace zantorel::gui::prepare {
namespace {

constexpr float kLeft = 100, kTop = 50;

PageGeometry letter(std::uint16_t rotation = 0) {
    PageGeometry g;
    g.page_box = {0, 0, 612, 792};
    g.rotation = rotation;
    g.size = rotation == 90 || rotation == 270 ? std::array<float, 2>{792, 612} : std::array<float, 2>{612, 792};
    return g;
}

// The page at `zoom`, turned by the view; width and height are the displayed page's.
DrawnPage drawn_page(const PageGeometry& g, float zoom = 1, std::uint16_t view = 0) {
    const bool turned = view == 90 || view == 270;
    const float w = g.size[0] * zoom, h = g.size[1] * zoom;
    return DrawnPage{{{kLeft, kTop}, {kLeft + (turned ? h : w), kTop + (turned ? w : h)}}, g.size[0], g.size[1], view};
}

forms::FormField field(std::string name, std::vector<geom::Rect> rects, forms::FieldKind kind = forms::FieldKind::Text) {
    forms::FormField f;
    f.name = std::move(name);
    f.kind = kind;
    std::uint32_t number = 10;
    for (const geom::Rect& r : rects) {
        forms::FieldWidget w;
        w.page = 0;
        w.rect = r;
        w.id = cos::ObjectId{number++, 0};
        f.widgets.push_back(w);
    }
    return f;
}

// A screen point of PDF point (x, y) on the unturned page at zoom 1.
Vec2 at_pdf(double x, double y) { return {kLeft + static_cast<float>(x), kTop + static_cast<float>(792 - y)}; }

// The form, one page, and the frames of a pointer.
struct Page {
    std::vector<PageGeometry> pages{letter()};
    DrawnPage drawn = drawn_page(pages[0]);
    std::vector<forms::FormField> fields;
    FieldSelection selection;
    FormGesture gesture;
    std::optional<engine::Edit> pending;
    std::optional<FieldTool> tool;
    bool can_modify = true;
    FrameInput in;
    CanvasAnswer last;

    void frame() {
        last = form_canvas_input(in, true, drawn, 0, pages, fields, tool, can_modify, selection, gesture, pending);
        in.pointer.pressed = {};
        in.pointer.released = {};
        in.events.clear();
        in.time += 0.1;
    }
    void move(Vec2 at) {
        in.pointer.latest = at;
        if (in.pointer.press_origin && std::hypot(at.x - in.pointer.press_origin->x, at.y - in.pointer.press_origin->y) > 6)
            in.pointer.dragging = true;
        frame();
    }
    void press(Vec2 at, Modifiers m = {}, PointerButton b = PointerButton::Primary) {
        in.modifiers = m;
        in.pointer.latest = at;
        in.pointer.down[static_cast<std::size_t>(b)] = in.pointer.pressed[static_cast<std::size_t>(b)] = true;
        if (b == PointerButton::Primary) {
            in.pointer.press_origin = at;
            in.pointer.dragging = false;
        }
        frame();
    }
    void release(Vec2 at, PointerButton b = PointerButton::Primary) {
        in.pointer.latest = at;
        in.pointer.down[static_cast<std::size_t>(b)] = false;
        in.pointer.released[static_cast<std::size_t>(b)] = true;
        if (b == PointerButton::Primary) in.pointer.press_origin.reset();
        frame();
    }
    void click(Vec2 at, Modifiers m = {}, PointerButton b = PointerButton::Primary) {
        press(at, m, b);
        release(at, b);
        in.time += 1;  // no double click
    }
    void drag(Vec2 from, Vec2 to, Modifiers m = {}) {
        press(from, m);
        for (int i = 1; i <= 4; ++i) move(from + (to - from) * (static_cast<float>(i) / 4));
        release(to);
        in.time += 1;
    }
    void escape() {
        in.events.push_back(KeyEvent{Key::Escape, true, false, {}});
        frame();
    }
    std::vector<FieldKey> keys() const { return selection.keys(); }
    // The rectangle the queued edit gives widget `index` of its field.
    std::optional<geom::Rect> queued_rect() const {
        const auto* set = pending ? pending->get_if<engine::edits::SetFieldProperties>() : nullptr;
        if (!set || !set->change.rect) return std::nullopt;
        return set->change.rect->second;
    }
};

Modifiers shift() {
    Modifiers m;
    m.shift = true;
    return m;
}

void expect_rect(const geom::Rect& r, double x0, double y0, double x1, double y1, double within = 0.01) {
    EXPECT_NEAR(r.x0, x0, within);
    EXPECT_NEAR(r.y0, y0, within);
    EXPECT_NEAR(r.x1, x1, within);
    EXPECT_NEAR(r.y1, y1, within);
}

TEST(FormCanvasInput, ClicksTogglesAndSecondaryClicksSelectWidgets) {
    Page p;
    p.fields = {field("a", {{100, 700, 200, 720}}), field("b", {{100, 600, 200, 620}, {300, 600, 400, 620}}),
                field("c", {{100, 500, 200, 520}})};
    const Vec2 a = at_pdf(150, 710), b0 = at_pdf(150, 610), b1 = at_pdf(350, 610), c = at_pdf(150, 510);
    p.click(a);
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"a", 0}}));
    p.click(b1, shift());
    p.click(c, shift());
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"a", 0}, {"b", 1}, {"c", 0}}));
    EXPECT_EQ(p.selection.names(), (std::vector<std::string>{"a", "b", "c"}));
    // A secondary click on a further widget makes it the primary and keeps the rest.
    p.click(c, {}, PointerButton::Secondary);
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"c", 0}, {"b", 1}, {"a", 0}}));
    // Shift on the primary promotes the first further widget; on a further one drops it.
    p.click(c, shift());
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"b", 1}, {"a", 0}}));
    p.click(a, shift());
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"b", 1}}));
    p.click(b1, shift());
    EXPECT_TRUE(p.selection.empty()) << "Shift on the only selected widget leaves nothing";
    // A secondary click beside the selection selects that widget alone.
    p.click(a);
    p.click(b0, shift());
    p.click(c, {}, PointerButton::Secondary);
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"c", 0}}));
    // A plain click on an empty spot clears; no click was ever an edit.
    p.click(at_pdf(500, 100));
    EXPECT_TRUE(p.selection.empty());
    EXPECT_FALSE(p.pending);
}

TEST(FormCanvasInput, OverlappingWidgetsGoToTheFieldFirstInTheForm) {
    Page p;
    p.fields = {field("first", {{100, 700, 200, 720}}), field("second", {{150, 690, 250, 715}})};
    p.click(at_pdf(175, 705));
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"first", 0}}));
    EXPECT_EQ(widget_at(p.fields, 0, p.drawn, p.pages, at_pdf(200, 720)), (FieldKey{"first", 0})) << "edges count";
}

TEST(FormCanvasInput, MarqueeAddsWithShiftTouchingCountsAndEscapeRestores) {
    Page p;
    p.fields = {field("a", {{100, 700, 200, 720}}), field("b", {{100, 600, 200, 620}}),
                field("c", {{300, 600, 400, 620}}), field("far", {{500, 100, 600, 120}})};
    p.click(at_pdf(150, 710));
    // Only touching b's top edge and c's left edge.
    p.drag(at_pdf(50, 650), at_pdf(300, 620), shift());
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"a", 0}, {"b", 0}, {"c", 0}}));
    EXPECT_FALSE(p.gesture.marquee_base);
    // Without Shift a marquee replaces the selection.
    p.drag(at_pdf(450, 150), at_pdf(650, 50));
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"far", 0}}));
    // Escape during a marquee gives the selection back exactly; the release is no click.
    p.click(at_pdf(150, 710));
    p.click(at_pdf(150, 610), shift());
    p.press(at_pdf(50, 750));
    p.move(at_pdf(450, 50));
    EXPECT_EQ(p.gesture.drag, FormDrag::Marquee);
    EXPECT_TRUE(p.keys().empty()) << "a plain marquee starts from nothing";
    p.escape();
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"a", 0}, {"b", 0}}));
    EXPECT_TRUE(p.in.events.empty()) << "the Escape was taken";
    p.release(at_pdf(450, 50));
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"a", 0}, {"b", 0}}));
    EXPECT_EQ(p.gesture.drag, FormDrag::None);
}

TEST(FormCanvasInput, AMarqueeBeyondThePageCoversOnlyThePage) {
    Page p;
    p.fields = {field("edge", {{0, 0, 50, 20}}), field("inside", {{300, 300, 320, 320}})};
    // From outside the page's bottom-left to just short of "inside": only "edge" is met.
    p.drag(at_pdf(100, 100), {kLeft - 60, kTop + 792 + 60});
    EXPECT_EQ(p.keys(), (std::vector<FieldKey>{{"edge", 0}}));
}

TEST(FormCanvasInput, MovesAndResizesChangeOnlyTheRectOfThePrimaryWidget) {
    Page p;
    p.fields = {field("a", {{100, 700, 244, 722}}), field("b", {{100, 600, 200, 620}})};
    p.click(at_pdf(150, 710));
    p.click(at_pdf(150, 610), shift());
    // A move started on a further widget makes it the primary and keeps it in the list.
    p.drag(at_pdf(150, 610), at_pdf(180, 580));
    ASSERT_TRUE(p.queued_rect());
    EXPECT_EQ(p.pending->get_if<engine::edits::SetFieldProperties>()->name, "b");
    expect_rect(*p.queued_rect(), 130, 570, 230, 590);
    EXPECT_EQ(p.selection.primary, (FieldKey{"b", 0}));
    EXPECT_EQ(p.selection.names(), (std::vector<std::string>{"b"}));
    const auto* set = p.pending->get_if<engine::edits::SetFieldProperties>();
    EXPECT_FALSE(set->change.name || set->change.font_size || set->change.look || set->change.tooltip);
    // The top-left handle dragged below and right of the bottom-right corner flips the box.
    p.pending.reset();
    p.click(at_pdf(150, 710));
    p.drag(at_pdf(100, 722), at_pdf(300, 650));
    ASSERT_TRUE(p.queued_rect());
    expect_rect(*p.queued_rect(), 244, 650, 300, 700);
    // A newer gesture replaces the edit still waiting.
    p.drag(at_pdf(244, 700), at_pdf(260, 690));
    expect_rect(*p.queued_rect(), 100, 690, 260, 722);
}

TEST(FormCanvasInput, NoEditForAStillReleaseAVanishedFieldOrNoRights) {
    Page p;
    p.fields = {field("a", {{100, 700, 244, 722}})};
    p.click(at_pdf(150, 710));
    // Under a point of movement: the toolkit calls it a drag once past its threshold, so
    // the pointer comes back before the release.
    p.press(at_pdf(150, 710));
    p.move(at_pdf(170, 710));
    p.move(at_pdf(150.5, 710));
    p.release(at_pdf(150.5, 710));
    EXPECT_FALSE(p.pending);
    // The field goes (an undo) while the move runs.
    p.press(at_pdf(150, 710));
    p.move(at_pdf(180, 700));
    p.fields.clear();
    p.release(at_pdf(180, 700));
    EXPECT_FALSE(p.pending);
    // Without change rights presses do nothing, and a drag already running just ends.
    p.fields = {field("a", {{100, 700, 244, 722}})};
    p.selection.clear();
    p.press(at_pdf(150, 710));
    p.move(at_pdf(180, 700));
    p.can_modify = false;
    p.release(at_pdf(180, 700));
    EXPECT_FALSE(p.pending);
    EXPECT_EQ(p.gesture.drag, FormDrag::None);
    p.selection.clear();
    p.click(at_pdf(150, 710));
    EXPECT_FALSE(p.selection.primary) << "a click without change rights selects nothing";
}

TEST(FormCanvasInput, ADoubleClickAsksForTheProperties) {
    Page p;
    p.fields = {field("a", {{100, 700, 244, 722}})};
    p.press(at_pdf(150, 710));
    p.release(at_pdf(150, 710));
    p.press(at_pdf(151, 710));
    EXPECT_TRUE(p.last.open_properties);
    EXPECT_EQ(p.selection.primary, (FieldKey{"a", 0}));
    p.release(at_pdf(151, 710));
    EXPECT_FALSE(p.last.open_properties);
}

TEST(FormCanvasInput, CornerHandlesAndTheirCursors) {
    const Rect r{{10, 10}, {110, 40}};
    EXPECT_EQ(corner_handle_at(r, {14, 14}), (CornerHandle{true, true}));
    EXPECT_EQ(corner_handle_at(r, {110, 46}), (CornerHandle{false, false})) << "6 points away counts";
    EXPECT_EQ(corner_handle_at(r, {104, 10}), (CornerHandle{false, true}));
    EXPECT_EQ(corner_handle_at(r, {10, 40}), (CornerHandle{true, false}));
    EXPECT_EQ(corner_handle_at(r, {60, 10}), std::nullopt);
    EXPECT_EQ(corner_handle_at(r, {115, 45}), std::nullopt) << "7 points on the diagonal is out of reach";
    // Small boxes: the first handle in reach wins.
    EXPECT_EQ(corner_handle_at(Rect{{0, 0}, {4, 4}}, {3, 3}), (CornerHandle{true, true}));

    Page p;
    p.fields = {field("a", {{100, 700, 244, 722}})};
    p.click(at_pdf(150, 710));
    p.move(at_pdf(100, 722));
    EXPECT_EQ(p.last.cursor, PointerShape::ResizeFalling);
    p.move(at_pdf(244, 722));
    EXPECT_EQ(p.last.cursor, PointerShape::ResizeRising);
    p.move(at_pdf(150, 710));
    EXPECT_EQ(p.last.cursor, PointerShape::Move);
    p.move(at_pdf(400, 400));
    EXPECT_EQ(p.last.cursor, std::nullopt);
}

TEST(DragRect, MovesShiftAndResizesNormalise) {
    const Rect r{{10, 20}, {110, 50}};
    struct Case {
        FormDrag kind;
        bool left, top;
        float dx, dy;
        Rect want;
    };
    for (const Case& c : {
             Case{FormDrag::Move, false, false, 5, -3, {{15, 17}, {115, 47}}},
             Case{FormDrag::Resize, true, true, 5, 5, {{15, 25}, {110, 50}}},
             Case{FormDrag::Resize, false, true, 5, 5, {{10, 25}, {115, 50}}},
             Case{FormDrag::Resize, true, false, -5, 5, {{5, 20}, {110, 55}}},
             Case{FormDrag::Resize, false, false, 10, 10, {{10, 20}, {120, 60}}},
             Case{FormDrag::Resize, true, true, 150, 60, {{110, 50}, {160, 80}}},  // past the far corner: flipped
             Case{FormDrag::Marquee, true, true, 5, 5, r},
         }) {
        EXPECT_EQ(drag_rect(r, c.kind, c.left, c.top, c.dx, c.dy), c.want)
            << static_cast<int>(c.kind) << c.left << c.top << c.dx << c.dy;
    }
}

TEST(ScreenToPdf, EveryViewRotationAndPageRotationRoundTrips) {
    const geom::Rect widget{100, 600, 244, 622};
    for (const std::uint16_t page_turn : {0, 90, 180, 270})
        for (const std::uint16_t view : {0, 90, 180, 270})
            for (const float zoom : {0.5f, 1.0f, 1.75f}) {
                const std::vector<PageGeometry> pages{letter(page_turn)};
                const DrawnPage drawn = drawn_page(pages[0], zoom, view);
                const Rect on_screen = widget_screen_rect(drawn, pages, 0, widget);
                const geom::Rect back = screen_to_pdf_rect(drawn, pages, 0, on_screen);
                SCOPED_TRACE(testing::Message() << "page " << page_turn << " view " << view << " zoom " << zoom);
                expect_rect(back, widget.x0, widget.y0, widget.x1, widget.y1, 0.01);
            }
}

TEST(ScreenToPdf, TheScreenCornersOfATurnedViewAreThePageCorners) {
    const std::vector<PageGeometry> pages{letter()};
    struct Case {
        std::uint16_t view;
        double x, y;  // PDF point at the screen's top-left corner of the page
    };
    for (const Case& c : {Case{0, 0, 792}, Case{90, 0, 0}, Case{180, 612, 0}, Case{270, 612, 792}}) {
        const DrawnPage drawn = drawn_page(pages[0], 1, c.view);
        const auto [x, y] = screen_to_pdf_point(drawn, pages, 0, drawn.rect.min);
        EXPECT_NEAR(x, c.x, 0.01) << c.view;
        EXPECT_NEAR(y, c.y, 0.01) << c.view;
    }
}

TEST(FieldTools, ClicksAndShortDragsPlaceTheDefaultSizeLongDragsTheirRectangle) {
    struct Case {
        FieldTool tool;
        double w, h;
    };
    for (const Case& c : {Case{FieldTool::Text, 144, 22}, Case{FieldTool::Checkbox, 14, 14}, Case{FieldTool::Radio, 14, 14},
                          Case{FieldTool::Combo, 144, 22}, Case{FieldTool::List, 144, 54}, Case{FieldTool::Button, 72, 22},
                          Case{FieldTool::Image, 144, 108}, Case{FieldTool::Date, 108, 22},
                          Case{FieldTool::Signature, 180, 36}})
        for (const float zoom : {1.0f, 2.5f}) {
            Page p;
            p.drawn = drawn_page(p.pages[0], zoom);
            p.tool = c.tool;
            const Vec2 at{kLeft + 200 * zoom, kTop + 100 * zoom};  // PDF (200, 692)
            p.click(at);
            ASSERT_TRUE(p.pending);
            const auto* add = p.pending->get_if<engine::edits::AddField>();
            ASSERT_TRUE(add);
            EXPECT_FALSE(add->name) << "the forms layer names it";
            expect_rect(add->rect, 200, 692 - c.h, 200 + c.w, 692);
            EXPECT_TRUE(p.last.created);
            EXPECT_EQ(p.gesture.pending_creation, 0u);
        }
    Page p;
    p.tool = FieldTool::Text;
    p.drag(at_pdf(200, 700), at_pdf(203, 697));  // 3 points: a click at the press
    expect_rect(p.pending->get_if<engine::edits::AddField>()->rect, 200, 678, 344, 700);
    p.drag(at_pdf(200, 700), at_pdf(260, 640));
    expect_rect(p.pending->get_if<engine::edits::AddField>()->rect, 200, 640, 260, 700);
    p.drag(at_pdf(500, 100), {kLeft + 700, kTop + 900});  // cut to the page
    expect_rect(p.pending->get_if<engine::edits::AddField>()->rect, 500, 0, 612, 100);
}

TEST(FieldTools, CommandsAndKinds) {
    EXPECT_EQ(field_tool_from_command("form.add.radio"), FieldTool::Radio);
    EXPECT_EQ(field_tool_from_command("form.add.signature"), FieldTool::Signature);
    EXPECT_EQ(field_tool_from_command("form.add.text "), std::nullopt);
    EXPECT_EQ(field_tool_from_command("Form.add.text"), std::nullopt);
    for (std::size_t i = 0; i < kFieldTools; ++i)
        EXPECT_EQ(field_tool_from_command(field_tool_command(static_cast<FieldTool>(i))), static_cast<FieldTool>(i));

    forms::FormField group = field("Group1", {{0, 0, 14, 14}, {20, 0, 34, 14}}, forms::FieldKind::Radio);
    group.widgets[0].on_state = "Choice1";
    group.widgets[1].on_state = "Choice3";
    const forms::NewFieldKind joined = new_field_kind_for_tool(FieldTool::Radio, &group);
    const auto* radio = joined.get_if<forms::NewRadioButton>();
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->export_value, "Choice2");
    EXPECT_EQ(radio->group, "Group1");
    const forms::FormField text = field("Text1", {{0, 0, 1, 1}});
    const forms::NewFieldKind fresh = new_field_kind_for_tool(FieldTool::Radio, &text);
    EXPECT_EQ(fresh.get_if<forms::NewRadioButton>()->export_value, "Choice1");
    EXPECT_EQ(fresh.get_if<forms::NewRadioButton>()->group, std::nullopt);
    EXPECT_FALSE(new_field_kind_for_tool(FieldTool::Text, nullptr).get_if<forms::NewTextField>()->multiline);
    EXPECT_TRUE(new_field_kind_for_tool(FieldTool::Image, nullptr).get_if<forms::NewImageButton>());
}

TEST(FormSelection, ReconcileSelectsWhatWasCreatedAndDropsWhatWent) {
    FieldSelection s;
    FormGesture g;
    std::vector<forms::FormField> fields{field("a", {{0, 0, 1, 1}}), field("b", {{0, 0, 1, 1}})};
    g.pending_creation = 1;
    reconcile(s, g, fields);
    EXPECT_EQ(s.primary, (FieldKey{"b", 0})) << "the new last field";
    EXPECT_FALSE(g.pending_creation);
    // A button that joined the primary's group: its last widget.
    fields[1].widgets.push_back(fields[1].widgets[0]);
    g.pending_creation = 2;
    reconcile(s, g, fields);
    EXPECT_EQ(s.primary, (FieldKey{"b", 1}));
    // A deleted primary goes; further keys that went stay.
    s.others = {{"gone", 0}};
    fields.pop_back();
    reconcile(s, g, fields);
    EXPECT_FALSE(s.primary);
    EXPECT_EQ(s.others, (std::vector<FieldKey>{{"gone", 0}}));
    s.primary = FieldKey{"a", 3};
    reconcile(s, g, fields);
    EXPECT_FALSE(s.primary) << "a widget index past the field's widgets";
}

TEST(FormSelection, AWidgetKeySelectsItsField) {
    const std::vector<forms::FormField> fields{field("a", {{0, 0, 1, 1}}), field("b", {{0, 0, 1, 1}, {2, 2, 3, 3}})};
    FieldSelection s;
    s.primary = FieldKey{"a", 0};
    select_field_by_widget_key(s, fields, 11);  // "b"'s second widget
    EXPECT_EQ(s.keys(), (std::vector<FieldKey>{{"b", 1}}));
    select_field_by_widget_key(s, fields, 99);
    EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace zantorel::gui::prepare
