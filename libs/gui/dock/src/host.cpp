#include "zantorel/gui/dock/host.hpp"

#include <cstdio>

#include <imgui.h>

#include "surface_host.hpp"
#include "zantorel/base/log.hpp"

namespace zantorel::gui {

namespace {

constexpr float kToolsMarginLeft = 14;
constexpr float kToolsMarginRight = 10;
constexpr float kToolsMarginTop = 12;
constexpr float kToolsMarginBottom = 10;

ImVec2 to_im(Vec2 v) { return ImVec2(v.x, v.y); }

void run(const std::function<void(Context&)>& body, Context& ctx) {
    if (body) body(ctx);
}

}  // namespace

std::string untranslated(std::string_view text) { return std::string(text); }

tavrin::ui::DockPointer ToolkitDockEnvironment::pointer() const {
    const PointerState& p = ctx_.input().pointer;
    tavrin::ui::DockPointer out;
    if (p.latest) out.position = to_im(*p.latest);
    out.down = p.is_down(PointerButton::Primary);
    out.released = p.was_released(PointerButton::Primary);
    return out;
}

tavrin::ui::Rect ToolkitDockEnvironment::screen() const {
    const Rect& r = ctx_.input().screen_rect;
    return tavrin::ui::Rect{r.min.x, r.min.y, r.width(), r.height()};
}

bool ToolkitDockEnvironment::consume_key(tavrin::ui::DockKey key) {
    using tavrin::ui::DockKey;
    Key ours = Key::Escape;
    switch (key) {
        case DockKey::Escape: ours = Key::Escape; break;
        case DockKey::Left: ours = Key::ArrowLeft; break;
        case DockKey::Right: ours = Key::ArrowRight; break;
        case DockKey::Up: ours = Key::ArrowUp; break;
        case DockKey::Down: ours = Key::ArrowDown; break;
    }
    return zantorel::gui::consume_key(ctx_.input(), Modifiers::none(), ours);
}

void ToolkitDockEnvironment::keep_arrows(ImGuiID id) {
    FocusFilter filter;
    filter.id = id;
    filter.horizontal_arrows = true;
    filter.vertical_arrows = true;
    ctx_.set_focus_filter(filter);
}

WidgetDescription ToolkitDockEnvironment::description(const tavrin::ui::DockDescription& d) {
    using Role = tavrin::ui::DockDescription::Role;
    WidgetDescription out;
    switch (d.role) {
        case Role::Button: out.role = WidgetRole::Button; break;
        case Role::Checkbox: out.role = WidgetRole::Checkbox; break;
        case Role::Splitter: out.role = WidgetRole::Slider; break;
        case Role::Selectable: out.role = WidgetRole::SelectableLabel; break;
    }
    out.enabled = d.enabled;
    out.selected = d.selected;
    out.value = d.value;
    out.label = d.label;
    return out;
}

DockColours dock_colours(Context& ctx) {
    if (auto palette = theme_palette(ctx)) {
        const auto& c = palette->colours;
        return DockColours{c[1], c[2], c[3], c[6], c[7], c[8], c[13], c[14]};
    }
    // The light appearance, until a theme is applied.
    return DockColours{
        Color32::rgb(0xFF, 0xFF, 0xFF), Color32::rgb(0xFF, 0xFF, 0xFF), Color32::rgb(0xF1, 0xF1, 0xF3),
        Color32::rgb(0xE8, 0xE8, 0xEB), Color32::rgb(0x22, 0x22, 0x26), Color32::rgb(0x5E, 0x5E, 0x66),
        Color32::rgb(0xE6, 0xEE, 0xFD), Color32::rgb(0x1B, 0x63, 0xE0),
    };
}

std::string dock_event_text(std::string_view entry, ImGuiID widget, tavrin::ui::DockClick click) {
    using tavrin::ui::DockClick;
    const std::string_view how = click == DockClick::Double      ? "double-clicked"
                                 : click == DockClick::Secondary ? "secondary-clicked"
                                                                 : "clicked";
    char id[16];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(widget));
    return "dock menu: " + std::string(entry) + " " + std::string(how) + " (widget 0x" + id + ")";
}

void AppDockHost::record_dock_event(std::string_view entry, ImGuiID widget, tavrin::ui::DockClick click) {
    base::log_debug("zantorel_gui::dock", dock_event_text(entry, widget, click));
}

void AppDockHost::show_body(const Panel& panel) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImVec2 min = ImGui::GetWindowPos();
    ImVec2 size = ImGui::GetWindowSize();
    ImVec2 max(min.x + size.x, min.y + size.y);
    switch (panel) {
        case Panel::Canvas:
            list->AddRectFilled(min, max, to_toolkit(colours_.canvas));
            run(bodies_.document, ctx_);
            break;
        case Panel::Tools: {
            list->AddRectFilled(min, max, to_toolkit(colours_.side_panel));
            tavrin::ui::surface_detail::stroke_inside(list, tavrin::ui::Rect{min.x, min.y, size.x, size.y}, 1.0f,
                                                      to_toolkit(colours_.separator));
            ImVec2 inner(size.x - kToolsMarginLeft - kToolsMarginRight, size.y - kToolsMarginTop - kToolsMarginBottom);
            if (inner.x <= 0 || inner.y <= 0) break;
            ImGui::SetCursorScreenPos(ImVec2(min.x + kToolsMarginLeft, min.y + kToolsMarginTop));
            begin_child("tools-frame", inner, false, ImGuiWindowFlags_NoBackground);
            run(bodies_.tools, ctx_);
            ImGui::EndChild();
            break;
        }
        case Panel::Inspector: run(bodies_.inspector, ctx_); break;
    }
}

tavrin::ui::DockStyle app_dock_style(Context& ctx, const DockColours& colours, const Translate& tr) {
    // Every colour of the surface's defaults is replaced below.
    tavrin::ui::DockStyle style;
    style.font = tavrin::ui::DockFont{ctx.font_for(FontId{12, "medium"}), 12};
    style.float_panel = tr("Float panel");
    style.close_panel = tr("Close panel");
    style.move_to_group = tr("Move to group");
    style.panels = tr("Panels");
    style.resize_panels = tr("Resize panels");
    style.resize_panel_window = tr("Resize panel window");
    style.outline = tavrin::ui::DockStroke{1.0f, to_toolkit(colours.separator)};
    style.min_extent = 96;
    style.body_fill = to_toolkit(colours.side_panel);
    style.header_fill = to_toolkit(colours.panel);
    style.tab_fill_active = to_toolkit(colours.selected_pressed);
    style.text_active = to_toolkit(colours.text);
    style.text_inactive = to_toolkit(colours.text_secondary);
    style.accent = to_toolkit(colours.accent);
    return style;
}

ImGuiID workspace_dock_id() {
    static const ImGuiID id = id_of("zantorel-docking");
    return id;
}

}  // namespace zantorel::gui
