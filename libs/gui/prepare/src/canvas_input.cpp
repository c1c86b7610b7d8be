#include "zantorel/gui/prepare/canvas_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::prepare {

namespace {

// Two presses this close in time and place make a double click.
constexpr double kDoubleClickSeconds = 0.5;
constexpr float kDoubleClickReach = 6;

Rect spanned(Vec2 a, Vec2 b) { return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}}; }

Rect clamped(const Rect& r, const Rect& to) {
    const auto clamp = [](Vec2 p, const Rect& box) {
        return Vec2{std::clamp(p.x, box.min.x, box.max.x), std::clamp(p.y, box.min.y, box.max.y)};
    };
    return {clamp(r.min, to), clamp(r.max, to)};
}

// Touching edges count.
bool meets(const Rect& a, const Rect& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool toggles(const Modifiers& m) { return m.shift || m.ctrl || m.command || m.mac_cmd; }

bool any_button_down(const PointerState& p) { return std::ranges::any_of(p.down, [](bool d) { return d; }); }

const forms::FieldWidget* widget_of(std::span<const forms::FormField> fields, const FieldKey& key) {
    const forms::FormField* field = find_field_by_name(fields, key.name);
    return field && key.widget < field->widgets.size() ? &field->widgets[key.widget] : nullptr;
}

// The primary widget's screen rectangle when it lies on this page.
std::optional<Rect> primary_on_page(const FieldSelection& selection, std::span<const forms::FormField> fields,
                                    std::size_t page, const DrawnPage& drawn, std::span<const PageGeometry> pages) {
    if (!selection.primary) return std::nullopt;
    const forms::FieldWidget* widget = widget_of(fields, *selection.primary);
    if (!widget || widget->page != page) return std::nullopt;
    return widget_screen_rect(drawn, pages, page, widget->rect);
}

PointerShape handle_cursor(bool left, bool top) { return left == top ? PointerShape::ResizeFalling : PointerShape::ResizeRising; }

void restore_marquee_base(FieldSelection& selection, FormGesture& gesture) {
    std::vector<FieldKey> base = std::move(*gesture.marquee_base);
    gesture.marquee_base.reset();
    selection.clear();
    if (base.empty()) return;
    selection.primary = std::move(base.front());
    selection.others.assign(std::make_move_iterator(base.begin() + 1), std::make_move_iterator(base.end()));
}

// A secondary click keeps a multi-selection: a further widget swaps places with the
// primary, any other widget is selected alone.
void secondary_click(FieldSelection& selection, const FieldKey& hit) {
    if (const auto found = std::ranges::find(selection.others, hit); found != selection.others.end()) {
        selection.others.erase(found);
        if (selection.primary) selection.others.push_back(std::move(*selection.primary));
        selection.primary = hit;
    } else if (selection.primary != hit) {
        selection.primary = hit;
        selection.others.clear();
    }
}

void finish_marquee(FieldSelection& selection, FormGesture& gesture, const Rect& marquee, std::span<const forms::FormField> fields,
                    std::size_t page, const DrawnPage& drawn, std::span<const PageGeometry> pages) {
    gesture.marquee_base.reset();
    for (const forms::FormField& field : fields)
        for (std::size_t i = 0; i < field.widgets.size(); ++i) {
            if (field.widgets[i].page != page) continue;
            if (!meets(widget_screen_rect(drawn, pages, page, field.widgets[i].rect), marquee)) continue;
            FieldKey key{field.name, i};
            if (!selection.primary)
                selection.primary = std::move(key);
            else if (!selection.contains(key))
                selection.others.push_back(std::move(key));
        }
}

// The primary widget moved or resized by the pointer's way from the press: one edit of
// its rectangle, none when its field is gone or the pointer moved under a point.
void finish_move_or_resize(const FieldSelection& selection, const FormGesture& gesture, FormDrag kind, Vec2 release,
                           std::span<const forms::FormField> fields,
                           std::size_t page, const DrawnPage& drawn, std::span<const PageGeometry> pages,
                           std::optional<engine::Edit>& pending) {
    if (!selection.primary) return;
    const forms::FormField* field = find_field_by_name(fields, selection.primary->name);
    if (!field || selection.primary->widget >= field->widgets.size()) return;
    if (distance(release, gesture.press) < kSmallestMove) return;
    const std::size_t index = selection.primary->widget;
    const Rect on_screen = widget_screen_rect(drawn, pages, page, field->widgets[index].rect);
    const Rect dragged = drag_rect(on_screen, kind, gesture.left_edge, gesture.top_edge,
                                   release.x - gesture.press.x, release.y - gesture.press.y);
    forms::FieldPropertyEdit change;
    change.rect = std::pair{index, screen_to_pdf_rect(drawn, pages, page, dragged)};
    pending = engine::Edit(engine::edits::SetFieldProperties{field->name, std::move(change)});
}

void queue_new_field(const FieldSelection& selection, FormGesture& gesture, FieldTool tool, std::size_t page, const geom::Rect& rect,
                     std::span<const forms::FormField> fields, std::optional<engine::Edit>& pending,
                     CanvasAnswer& answer) {
    const forms::FormField* selected = selection.primary ? find_field_by_name(fields, selection.primary->name) : nullptr;
    gesture.pending_creation = fields.size();
    pending = engine::Edit(engine::edits::AddField{page, rect, new_field_kind_for_tool(tool, selected), std::nullopt});
    answer.created = true;
    answer.handled = true;
}

// A click's field: the default size with the clicked point as its top-left corner.
geom::Rect click_rect(FieldTool tool, const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
                      Vec2 at) {
    const auto [x, y] = screen_to_pdf_point(drawn, pages, page, at);
    return geom::Rect{x, y - default_field_height(tool), x + default_field_width(tool), y};
}

void finish_tool_rect(const FieldSelection& selection, FormGesture& gesture, FieldTool tool, Vec2 release, std::size_t page,
                      const DrawnPage& drawn, std::span<const PageGeometry> pages,
                      std::span<const forms::FormField> fields, std::optional<engine::Edit>& pending,
                      CanvasAnswer& answer) {
    const Rect area = clamped(spanned(gesture.start, release), drawn.rect);
    const bool click = area.width() < kSmallestToolRect || area.height() < kSmallestToolRect;
    const geom::Rect rect =
        click ? click_rect(tool, drawn, pages, page, gesture.start) : screen_to_pdf_rect(drawn, pages, page, area);
    queue_new_field(selection, gesture, tool, page, rect, fields, pending, answer);
}

// A drag of this page ends with the release.
void finish_drag(FieldSelection& selection, FormGesture& gesture, const PointerState& pointer, std::optional<FieldTool> tool,
                 bool can_modify, std::size_t page, const DrawnPage& drawn, std::span<const PageGeometry> pages,
                 std::span<const forms::FormField> fields, std::optional<engine::Edit>& pending,
                 CanvasAnswer& answer) {
    const FormDrag kind = std::exchange(gesture.drag, FormDrag::None);
    const Vec2 release = pointer.latest.value_or(gesture.press);
    switch (kind) {
        case FormDrag::Marquee:
            finish_marquee(selection, gesture, clamped(spanned(gesture.start, release), drawn.rect), fields, page, drawn, pages);
            break;
        case FormDrag::Move:
        case FormDrag::Resize:
            if (can_modify) finish_move_or_resize(selection, gesture, kind, release, fields, page, drawn, pages, pending);
            break;
        case FormDrag::ToolRect:
            if (can_modify && tool) finish_tool_rect(selection, gesture, *tool, release, page, drawn, pages, fields, pending, answer);
            break;
        case FormDrag::None: break;
    }
    gesture.marquee_base.reset();
}

void begin_drag(FieldSelection& selection, FormGesture& gesture, Vec2 origin, bool toggle, std::size_t page, const DrawnPage& drawn,
                std::span<const PageGeometry> pages, std::span<const forms::FormField> fields) {
    gesture.drag_page = page;
    gesture.start = gesture.press = origin;
    const std::optional<Rect> primary = primary_on_page(selection, fields, page, drawn, pages);
    if (const std::optional<CornerHandle> handle = primary ? corner_handle_at(*primary, origin) : std::nullopt) {
        gesture.drag = FormDrag::Resize;
        gesture.left_edge = handle->left;
        gesture.top_edge = handle->top;
        return;
    }
    if (std::optional<FieldKey> under = widget_at(fields, page, drawn, pages, origin)) {
        selection.primary = std::move(*under);
        gesture.drag = FormDrag::Move;
        return;
    }
    gesture.marquee_base = selection.keys();
    if (!toggle) selection.clear();
    gesture.drag = FormDrag::Marquee;
}

// The tool's press: a rectangle begins, or a press already released places the field.
void tool_press(const FieldSelection& selection, FormGesture& gesture, FieldTool tool, const PointerState& pointer, Vec2 at, std::size_t page,
                const DrawnPage& drawn, std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                std::optional<engine::Edit>& pending, CanvasAnswer& answer) {
    const Vec2 from = pointer.press_origin && drawn.rect.contains(*pointer.press_origin) ? *pointer.press_origin : at;
    gesture.drag_page = page;
    gesture.start = gesture.press = from;
    answer.handled = true;
    if (pointer.is_down(PointerButton::Primary)) {
        gesture.drag = FormDrag::ToolRect;
        return;
    }
    queue_new_field(selection, gesture, tool, page, click_rect(tool, drawn, pages, page, from), fields, pending, answer);
}

// A press on a widget soon after the last one, near it: the properties are asked for.
bool double_pressed(FormGesture& gesture, double now, Vec2 at) {
    const bool twice = gesture.last_press_time && now - *gesture.last_press_time <= kDoubleClickSeconds &&
                       distance(gesture.last_press_at, at) <= kDoubleClickReach;
    if (twice) {
        gesture.last_press_time.reset();
    } else {
        gesture.last_press_time = now;
        gesture.last_press_at = at;
    }
    return twice;
}

}  // namespace

std::optional<CornerHandle> corner_handle_at(const Rect& widget, Vec2 pointer) {
    const std::pair<Vec2, CornerHandle> corners[] = {
        {widget.min, {true, true}},
        {{widget.max.x, widget.min.y}, {false, true}},
        {{widget.min.x, widget.max.y}, {true, false}},
        {widget.max, {false, false}},
    };
    for (const auto& [corner, handle] : corners)
        if (distance(corner, pointer) <= kHandleReach) return handle;
    return std::nullopt;
}

Rect widget_screen_rect(const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
                        const geom::Rect& rect) {
    return canvas::page_rect_to_screen(drawn.rect, drawn.rotation, pages, page,
                                       {static_cast<float>(rect.x0), static_cast<float>(rect.y0),
                                        static_cast<float>(rect.x1), static_cast<float>(rect.y1)});
}

std::pair<double, double> screen_to_pdf_point(const DrawnPage& drawn, std::span<const PageGeometry> pages,
                                              std::size_t page, Vec2 at) {
    const double u = (at.x - drawn.rect.min.x) / std::max(static_cast<double>(drawn.rect.width()), 0.001);
    const double t = (at.y - drawn.rect.min.y) / std::max(static_cast<double>(drawn.rect.height()), 0.001);
    const double b = 1 - t;
    const double w = drawn.width, h = drawn.height;
    double vx = u * w, vy = t * h;
    switch (drawn.rotation) {
        case 90: vx = t * w, vy = (1 - u) * h; break;
        case 180: vx = (1 - u) * w, vy = b * h; break;
        case 270: vx = b * w, vy = u * h; break;
        default: break;
    }
    const auto [x, y] = pages[page].view_to_pdf(static_cast<float>(vx), static_cast<float>(vy));
    return {x, y};
}

geom::Rect screen_to_pdf_rect(const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
                              const Rect& rect) {
    const auto [ax, ay] = screen_to_pdf_point(drawn, pages, page, rect.min);
    const auto [bx, by] = screen_to_pdf_point(drawn, pages, page, rect.max);
    return geom::Rect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Rect drag_rect(const Rect& rect, FormDrag kind, bool left_edge, bool top_edge, float dx, float dy) {
    if (kind == FormDrag::Move) return rect.translated({dx, dy});
    if (kind != FormDrag::Resize) return rect;
    Rect r = rect;
    (left_edge ? r.min.x : r.max.x) += dx;
    (top_edge ? r.min.y : r.max.y) += dy;
    return spanned(r.min, r.max);
}

const forms::FormField* find_field_by_name(std::span<const forms::FormField> fields, std::string_view name) {
    const auto found = std::ranges::find(fields, name, &forms::FormField::name);
    return found == fields.end() ? nullptr : &*found;
}

std::optional<FieldKey> widget_at(std::span<const forms::FormField> fields, std::size_t page,
                                  const DrawnPage& drawn, std::span<const PageGeometry> pages, Vec2 at) {
    if (page >= pages.size()) return std::nullopt;
    for (const forms::FormField& field : fields)
        for (std::size_t i = 0; i < field.widgets.size(); ++i)
            if (field.widgets[i].page == page && widget_screen_rect(drawn, pages, page, field.widgets[i].rect).contains(at))
                return FieldKey{field.name, i};
    return std::nullopt;
}

void reconcile(FieldSelection& selection, FormGesture& gesture, std::span<const forms::FormField> fields) {
    if (const std::optional<std::size_t> created = std::exchange(gesture.pending_creation, std::nullopt)) {
        if (fields.size() > *created) {
            selection.primary = FieldKey{fields.back().name, 0};
        } else if (selection.primary) {
            if (const forms::FormField* field = find_field_by_name(fields, selection.primary->name))
                selection.primary->widget = field->widgets.empty() ? 0 : field->widgets.size() - 1;
        }
    }
    if (!selection.primary) return;
    const forms::FormField* field = find_field_by_name(fields, selection.primary->name);
    if (!field || selection.primary->widget >= field->widgets.size()) selection.primary.reset();
}

void select_field_by_widget_key(FieldSelection& selection, std::span<const forms::FormField> fields, std::uint64_t key) {
    selection.clear();
    for (const forms::FormField& field : fields)
        for (std::size_t i = 0; i < field.widgets.size(); ++i) {
            if (field.widgets[i].id.number != key) continue;
            if (!selection.primary)
                selection.primary = FieldKey{field.name, i};
            else
                selection.others.push_back(FieldKey{field.name, i});
        }
}

CanvasAnswer form_canvas_input(FrameInput& input, bool pointer_free, const DrawnPage& drawn, std::size_t page,
                               std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                               std::optional<FieldTool> tool, bool can_modify, FieldSelection& selection,
                               FormGesture& gesture, std::optional<engine::Edit>& pending) {
    CanvasAnswer answer;
    if (page >= pages.size()) return answer;
    const PointerState& pointer = input.pointer;
    if (gesture.drag == FormDrag::Marquee && consume_key(input, Modifiers::none(), Key::Escape)) {
        gesture.drag = FormDrag::None;
        if (gesture.marquee_base) restore_marquee_base(selection, gesture);
        gesture.ignore_until_release = true;
        answer.handled = true;
        return answer;
    }
    if (gesture.ignore_until_release) {
        if (!any_button_down(pointer)) gesture.ignore_until_release = false;
        answer.handled = true;
        return answer;
    }
    if (gesture.drag != FormDrag::None) {
        if (gesture.drag_page != page) return answer;
        answer.handled = true;
        if (gesture.drag == FormDrag::Resize) answer.cursor = handle_cursor(gesture.left_edge, gesture.top_edge);
        if (gesture.drag == FormDrag::Move) answer.cursor = PointerShape::Move;
        if (gesture.drag == FormDrag::ToolRect) answer.cursor = PointerShape::Crosshair;
        if (pointer.is_down(PointerButton::Primary)) return answer;
        finish_drag(selection, gesture, pointer, tool, can_modify, page, drawn, pages, fields, pending, answer);
        return answer;
    }
    const std::optional<Vec2> at = pointer.latest;
    if (!at || !drawn.rect.contains(*at) || !can_modify || !pointer_free) return answer;
    const std::optional<Vec2> origin = pointer.press_origin;
    const bool pressed_here = !origin || drawn.rect.contains(*origin);
    if (tool) {
        answer.cursor = PointerShape::Crosshair;
        if (pointer.was_pressed(PointerButton::Primary) && pressed_here)
            tool_press(selection, gesture, *tool, pointer, *at, page, drawn, pages, fields, pending, answer);
        return answer;
    }
    const bool toggle = toggles(input.modifiers);
    const std::optional<FieldKey> hit = widget_at(fields, page, drawn, pages, *at);
    const std::optional<Rect> primary = primary_on_page(selection, fields, page, drawn, pages);
    const std::optional<CornerHandle> handle = primary ? corner_handle_at(*primary, *at) : std::nullopt;
    if (hit && pointer.was_released(PointerButton::Secondary)) secondary_click(selection, *hit);
    if (handle)
        answer.cursor = handle_cursor(handle->left, handle->top);
    else if (hit)
        answer.cursor = PointerShape::Move;
    if (pointer.is_down(PointerButton::Primary) && pointer.dragging && origin && drawn.rect.contains(*origin)) {
        begin_drag(selection, gesture, *origin, toggle, page, drawn, pages, fields);
        answer.handled = true;
        return answer;
    }
    if (hit && pointer.was_pressed(PointerButton::Primary) && pressed_here && !toggle &&
        double_pressed(gesture, input.time, *at)) {
        if (selection.primary != hit) canvas::select_field(selection, *hit, false);
        answer.open_properties = true;
        gesture.ignore_until_release = pointer.is_down(PointerButton::Primary);
        answer.handled = true;
        return answer;
    }
    if (pointer.was_released(PointerButton::Primary) && !pointer.dragging && pressed_here) {
        if (hit)
            canvas::select_field(selection, *hit, toggle);
        else if (!handle)
            selection.clear();
    }
    answer.handled = answer.handled || (hit && (pointer.is_down(PointerButton::Primary) ||
                                                pointer.was_released(PointerButton::Primary)));
    return answer;
}

std::optional<Rect> gesture_outline(const FieldSelection& selection, const FormGesture& gesture, std::size_t page, const DrawnPage& drawn,
                                    std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                                    std::optional<Vec2> pointer) {
    if (gesture.drag == FormDrag::None || gesture.drag_page != page || page >= pages.size() || !pointer)
        return std::nullopt;
    if (gesture.drag == FormDrag::ToolRect || gesture.drag == FormDrag::Marquee)
        return clamped(spanned(gesture.start, *pointer), drawn.rect);
    if (!selection.primary) return std::nullopt;
    const forms::FieldWidget* widget = widget_of(fields, *selection.primary);
    if (!widget) return std::nullopt;
    return drag_rect(widget_screen_rect(drawn, pages, page, widget->rect), gesture.drag, gesture.left_edge,
                     gesture.top_edge, pointer->x - gesture.press.x, pointer->y - gesture.press.y);
}

}  // namespace zantorel::gui::prepare
