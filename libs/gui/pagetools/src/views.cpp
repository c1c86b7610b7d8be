// The measuring tool drawn over a page, the Measure panel, and the object selection on screen.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/pagetools/views.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/named_fields.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::pagetools {

namespace {

constexpr Color32 kMeasureBlue = Color32::rgb(0, 120, 214);
constexpr Color32 kSnapGreen = Color32::rgb(46, 158, 92);
constexpr Color32 kNoticeRed = Color32::rgb(190, 50, 50);
constexpr Color32 kUnsupportedOrange = Color32::rgb(190, 120, 30);

ImFont* font_or_default(Context& ui, const FontId& id) {
    ImFont* font = ui.font_for(id);
    return font ? font : ImGui::GetFont();
}

std::string_view snap_kind_label(measure::SnapKind kind) { return i18n::tr(measure::snap_kind_name(kind)); }

// Over the page view's scroll area, which draws after the window the tools are called
// from, and under what is over the page view.
ImDrawList* overlay_painter(const Rect& clip) {
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(clip.min), to_toolkit(clip.max), true);
    return painter;
}

Rect intersection(const Rect& a, const Rect& b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)}, {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

void paint_measurement(Context& ui, const MeasureOverlay& overlay, const Rect& clip) {
    ImDrawList* painter = overlay_painter(clip);
    const ImU32 blue = to_toolkit(kMeasureBlue);
    const auto& points = overlay.points;
    for (std::size_t i = 1; i < points.size(); ++i)
        painter->AddLine(to_toolkit(points[i - 1]), to_toolkit(points[i]), blue, 1.5f);
    if (overlay.closed && points.size() > 2)
        painter->AddLine(to_toolkit(points.back()), to_toolkit(points.front()), blue, 1.5f);
    for (Vec2 p : points) painter->AddCircleFilled(to_toolkit(p), 3, blue);
    if (overlay.snapped && overlay.snap_kind) {
        painter->AddCircle(to_toolkit(*overlay.snapped), 6, to_toolkit(kSnapGreen), 0, 1);
        const std::string_view name = snap_kind_label(*overlay.snap_kind);
        ImFont* font = font_or_default(ui, {11, "proportional"});
        const float height = font->CalcTextSizeA(11, FLT_MAX, 0, name.data(), name.data() + name.size()).y;
        painter->AddText(font, 11, ImVec2(overlay.snapped->x + 10, overlay.snapped->y - 10 - height), blue,
                         name.data(), name.data() + name.size());
    }
    if (overlay.value_at && !overlay.value_text.empty()) {
        ImFont* font = font_or_default(ui, {12, "semibold"});
        painter->AddText(font, 12, ImVec2(overlay.value_at->x + 12, overlay.value_at->y + 12), blue,
                         overlay.value_text.c_str());
    }
    painter->PopClipRect();
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

void text_line(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

void coloured_line(Color32 colour, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(colour));
    text_line(text);
    ImGui::PopStyleColor();
}

// A single-line text box bound to a string, at most `limit` bytes, named `name` in the
// accessibility tree.
void text_box(Context& ui, const char* id, std::string_view name, std::string& value, float width, std::size_t limit) {
    std::string buffer = value;
    buffer.resize(limit + 1, '\0');
    ImGui::SetNextItemWidth(width);
    if (ImGui::InputText(id, buffer.data(), buffer.size())) value = buffer.c_str();
    report_named_text_field(ui, ImGui::GetItemID(), true, value, {}, false, name);
}

// A dragged number named `name` in the accessibility tree, with its value.
void number_box(Context& ui, const char* id, std::string_view name, double& value, double low, double high,
                const std::string& prefix, float speed = 1.0f) {
    const std::string format = prefix + "%.3f";
    ImGui::SetNextItemWidth(110);
    ImGui::DragScalar(id, ImGuiDataType_Double, &value, speed, &low, &high, format.c_str(),
                      ImGuiSliderFlags_AlwaysClamp);
    report_widget(ui, last_item_response(), WidgetRole::Slider, name, std::nullopt, value);
}

// A push button the accessibility tree knows by its label.
bool named_button(Context& ui, std::string_view shown, bool enabled = true) {
    const std::string text(shown);
    const bool clicked = ImGui::Button(text.c_str());
    report_widget(ui, last_item_response(enabled), WidgetRole::Button, text);
    return clicked;
}

void kind_row(Context& ui, const MeasurePanelView& view, MeasurePanelActions& actions) {
    constexpr std::pair<MeasureKind, std::string_view> kinds[] = {{MeasureKind::Distance, i18n::tr_noop("Distance")},
                                                                  {MeasureKind::Perimeter, i18n::tr_noop("Perimeter")},
                                                                  {MeasureKind::Area, i18n::tr_noop("Area")}};
    bool first = true;
    for (const auto& [kind, label] : kinds) {
        if (!first) ImGui::SameLine();
        first = false;
        const std::string text(i18n::tr(label));
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        if (ImGui::Selectable(text.c_str(), view.active == kind, 0, size)) actions.kind = kind;
        report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, text, view.active == kind);
    }
}

void read_out(const MeasureState& state) {
    if (!state.live_value) {
        text_line(i18n::tr("Click the first point to begin."));
        return;
    }
    const measure::Measurement& v = *state.live_value;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_Text));
    text_line(v.text);
    ImGui::PopStyleColor();
    text_line("X: " + fixed(v.dx, 3) + "   Y: " + fixed(v.dy, 3));
    text_line(std::string(i18n::tr("Angle")) + ": " + fixed(v.angle, 2) + "\u00b0");
    if (state.scale) text_line(state.scale->ratio);
}

// A checkbox the accessibility tree (and so the control channel) knows by its label.
void checkbox(Context& ui, std::string_view shown, bool& value) {
    const std::string text(shown);
    themed_checkbox(ui, text.c_str(), value);
    report_widget(ui, last_item_response(), WidgetRole::Checkbox, text, value);
}

void snapping_controls(Context& ui, MeasureState& state) {
    ImGui::Separator();
    checkbox(ui, i18n::tr("Snap to drawing"), state.snap_to_drawing);
    if (!state.snap_to_drawing) return;
    checkbox(ui, i18n::tr("Endpoints"), state.snap_kinds.endpoints);
    ImGui::SameLine();
    checkbox(ui, i18n::tr("Midpoints"), state.snap_kinds.midpoints);
    checkbox(ui, i18n::tr("Intersections"), state.snap_kinds.intersections);
    ImGui::SameLine();
    checkbox(ui, i18n::tr("Paths"), state.snap_kinds.path);
    const double low = 1, high = 20;
    ImGui::SliderScalar(std::string(i18n::tr("Sensitivity")).c_str(), ImGuiDataType_Double, &state.sensitivity, &low,
                        &high, "%.1f");
}

void scale_form(Context& ui, MeasureState& state, bool can_annotate, MeasurePanelActions& actions) {
    ImGui::Separator();
    text_line(i18n::tr("Drawing scale"));
    number_box(ui, "##page-distance", i18n::tr("Page distance"), state.page_distance, 1e-6, 1e9, "pt ");
    ImGui::SameLine();
    text_line("=");
    ImGui::SameLine();
    number_box(ui, "##real-distance", i18n::tr("Real distance"), state.real_distance, 1e-6, 1e12, "");
    text_line(i18n::tr("Unit"));
    ImGui::SameLine();
    text_box(ui, "##unit", i18n::tr("Unit"), state.unit, 64, 12);
    ImGui::SameLine();
    const std::uint8_t low = 0, high = 6;
    const std::string decimals = std::string(i18n::tr("Decimals")) + " %u";
    ImGui::SetNextItemWidth(110);
    ImGui::DragScalar("##decimals", ImGuiDataType_U8, &state.decimals, 0.25f, &low, &high, decimals.c_str(),
                      ImGuiSliderFlags_AlwaysClamp);
    report_widget(ui, last_item_response(), WidgetRole::Slider, i18n::tr("Decimals"), std::nullopt, state.decimals);
    if (named_button(ui, i18n::tr("Calibrate from two points"))) actions.kind = MeasureKind::Calibrate;
    checkbox(ui, i18n::tr("Entire page"), state.entire_page);
    if (!state.entire_page) {
        text_line(i18n::tr("Viewport rectangle in page points (x, y, width, height)"));
        number_box(ui, "##vx", i18n::tr("X"), state.viewport_x, 0, 1e9, std::string(i18n::tr("X")) + ": ");
        number_box(ui, "##vy", i18n::tr("Y"), state.viewport_y, 0, 1e9, std::string(i18n::tr("Y")) + ": ");
        number_box(ui, "##vw", i18n::tr("Width"), state.viewport_width, 0, 1e9, std::string(i18n::tr("Width")) + ": ");
        number_box(ui, "##vh", i18n::tr("Height"), state.viewport_height, 0, 1e9, std::string(i18n::tr("Height")) + ": ");
    }
    text_line(i18n::tr("Viewport"));
    ImGui::SameLine();
    text_box(ui, "##viewport-name", i18n::tr("Viewport"), state.viewport_name, 130, 128);
    ImGui::BeginDisabled(!can_annotate);
    if (named_button(ui, i18n::tr("Apply scale"), can_annotate)) actions.apply_scale = true;
    ImGui::EndDisabled();
}

void saved_rows(Context& ui, const MeasureState& state, MeasurePanelActions& actions) {
    if (!state.saved) return;
    if (!state.saved->result) {
        coloured_line(kNoticeRed, state.saved->result.error());
        return;
    }
    const measure::MeasurementList& list = *state.saved->result;
    text_line(std::string(i18n::tr("Saved measurements")) + ": " + std::to_string(list.measurements.size()));
    if (!list.failures.empty()) {
        coloured_line(kUnsupportedOrange,
                      std::string(i18n::tr("Unsupported measurements")) + ": " + std::to_string(list.failures.size()));
        if (ImGui::IsItemHovered()) {
            std::string messages;
            for (const measure::MeasurementFailure& f : list.failures) {
                if (!messages.empty()) messages += '\n';
                messages += f.message;
            }
            ImGui::SetTooltip("%s", messages.c_str());
        }
    }
    ImGui::BeginChild("measurement-list", ImVec2(0, std::min(140.0f, 20.0f * list.measurements.size() + 8)));
    const std::string page_word(i18n::tr("Page"));
    for (std::size_t i = 0; i < list.measurements.size(); ++i) {
        const measure::MeasurementRecord& m = list.measurements[i];
        const std::string row = page_word + " " + std::to_string(m.page + 1) + ": " + m.measurement.text + " " + m.label;
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(row.c_str(), false))
            actions.saved = SavedChoice{m.page, m.index, m.measurement, m.scale};
        report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, row, false);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

MeasurePanelActions measure_panel(Context& ui, const MeasurePanelView& view) {
    MeasurePanelActions actions;
    if (!view.state) {
        text_line(i18n::tr("Open a PDF to measure it."));
        return actions;
    }
    MeasureState& state = *view.state;
    kind_row(ui, view, actions);
    if (!view.doc) return actions;
    fill_scale_form(state, *view.doc, view.current_page, view.units);
    ImGui::TextWrapped("%s", std::string(i18n::tr("Click vertices. Enter or double-click finishes a perimeter or area. "
                                                  "Click the first point to close an area."))
                                 .c_str());
    ImGui::TextWrapped("%s", std::string(i18n::tr("Shift constrains to 45 degrees. Backspace removes a vertex. Escape "
                                                  "cancels."))
                                 .c_str());
    ImGui::Separator();
    text_line(i18n::tr("Measurement information"));
    read_out(state);
    text_line(i18n::tr("Label"));
    ImGui::SameLine();
    text_box(ui, "##label", i18n::tr("Label"), state.label, 130, 128);
    snapping_controls(ui, state);
    scale_form(ui, state, view.doc->can_annotate(), actions);
    if (state.notice) coloured_line(kNoticeRed, *state.notice);
    ImGui::Separator();
    saved_rows(ui, state, actions);
    if (named_button(ui, i18n::tr("Export measurements as CSV"))) actions.export_csv = true;
    return actions;
}

}  // namespace

MeasurePointer measure_pointer(Context& ui, const Rect& page_rect, bool input_allowed) {
    MeasurePointer p;
    const FrameInput& in = ui.input();
    const ImGuiIO& io = ImGui::GetIO();
    p.text_focus = io.WantTextInput;
    if (!input_allowed || menu_open()) return p;
    if (in.pointer.latest && page_rect.contains(*in.pointer.latest)) {
        p.hover = *in.pointer.latest;
        p.clicked = in.pointer.was_pressed(PointerButton::Primary);
        p.double_clicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
    p.shift = in.modifiers.shift;
    p.escape = key_pressed(in, Key::Escape);
    p.enter = key_pressed(in, Key::Enter);
    p.backspace = key_pressed(in, Key::Backspace);
    return p;
}

void measure_on_page(Context& ui, MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                     const MeasureCall& call) {
    const MeasurePointer pointer = measure_pointer(ui, call.page.drawn.rect, call.input_allowed);
    const MeasureOverlay overlay =
        measure_page_frame(state, pending, call.doc, call.page, call.kind, call.units, call.author, pointer);
    paint_measurement(ui, overlay, intersection(call.page.drawn.rect, call.clip));
}

MeasurePanelActions measure_tool_page(Context& ui, const MeasurePanelView& view) {
    MeasurePanelActions actions;
    if (ImGui::BeginChild("measure-panel")) actions = measure_panel(ui, view);
    ImGui::EndChild();
    return actions;
}

TilePointer tile_pointer(Context& ui, const Rect& response, bool input_allowed) {
    TilePointer p;
    if (!input_allowed || menu_open()) return p;
    const FrameInput& in = ui.input();
    p.position = in.pointer.latest;
    p.pressed = in.pointer.was_pressed(PointerButton::Primary);
    p.down = in.pointer.is_down(PointerButton::Primary);
    const Modifiers held = modifiers_at_primary_press(in);
    p.add_modifier = held.shift || held.ctrl || held.command || held.mac_cmd;
    const std::optional<Vec2> origin = in.pointer.press_origin;
    p.clicked = in.pointer.was_released(PointerButton::Primary) && !in.pointer.dragging && p.position &&
                response.contains(*p.position) && (!origin || response.contains(*origin));
    return p;
}

void paint_object_selection(Context&, const SelectionOverlay& overlay, const Rect& clip) {
    ImDrawList* painter = overlay_painter(clip);
    constexpr Color32 fill{20, 115, 230, 13}, outline{20, 115, 230, 255}, group{20, 115, 230, 179},
        marquee_fill{20, 115, 230, 20};
    for (const Rect& r : overlay.objects) {
        painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(fill));
        painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(outline), 0, 0, 1.5f);
    }
    if (overlay.group)
        painter->AddRect(to_toolkit(overlay.group->min), to_toolkit(overlay.group->max), to_toolkit(group), 0, 0, 1);
    if (overlay.marquee) {
        painter->AddRectFilled(to_toolkit(overlay.marquee->min), to_toolkit(overlay.marquee->max),
                               to_toolkit(marquee_fill));
        painter->AddRect(to_toolkit(overlay.marquee->min), to_toolkit(overlay.marquee->max), to_toolkit(outline), 0, 0,
                         1);
    }
    painter->PopClipRect();
}

void show_selection_cursor(SelectionCursor cursor) {
    // The toolkit knows no crosshair or closed hand: the open hand stands for both hands.
    switch (cursor) {
        case SelectionCursor::Grab:
        case SelectionCursor::Grabbing: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); break;
        case SelectionCursor::Crosshair:
        case SelectionCursor::Default: break;
    }
}

}  // namespace zantorel::gui::pagetools
