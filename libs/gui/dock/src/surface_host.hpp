// The dock surface's toolkit side: the environment it runs in over our toolkit layer, the
// host that gives it the panels' titles, permissions, size limits and bodies, and its style.
#pragma once

#include <string>

#include "tavrin/ui/docking/surface.hpp"
#include "zantorel/gui/dock/host.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

// The surface's environment over our toolkit layer: its per-id memory, this frame's input
// with our key consumption, keyboard focus and the accessibility tree.
class ToolkitDockEnvironment {
public:
    explicit ToolkitDockEnvironment(Context& ctx) : ctx_(ctx) {}

    IdMemory& memory() { return ctx_.memory(); }
    tavrin::ui::DockPointer pointer() const;
    bool window_focused() const { return ctx_.input().window_focused; }
    tavrin::ui::Rect screen() const;
    bool consume_key(tavrin::ui::DockKey key);
    bool has_keyboard_focus(ImGuiID id) { return has_focus(ctx_, id); }
    void keep_arrows(ImGuiID id);
    bool begin_child(ImGuiID id, ImVec2 size, ImGuiWindowFlags flags) {
        return zantorel::gui::begin_child(id, size, false, flags);
    }
    template <class Build>
    void describe(ImGuiID id, Build&& build) {
        describe_widget(ctx_, id, [&] { return description(build()); });
    }

private:
    static WidgetDescription description(const tavrin::ui::DockDescription& d);
    Context& ctx_;
};

class AppDockHost final : public tavrin::ui::DockHost<Panel> {
public:
    AppDockHost(Context& ctx, const DockColours& colours, const DockBodies& bodies, const Translate& tr)
        : ctx_(ctx), colours_(colours), bodies_(bodies), tr_(tr) {}

    std::string title(const Panel& panel) override { return tr_(panel_title(panel)); }
    tavrin::ui::PanelCapabilities capabilities(const Panel& panel) override { return panel_capabilities(panel); }
    tavrin::ui::PanelSizeLimits size_limits(const Panel& panel) override { return panel_size_limits(panel); }
    void show_body(const Panel& panel) override;
    void record_dock_event(std::string_view entry, ImGuiID widget, tavrin::ui::DockClick click) override;

private:
    Context& ctx_;
    const DockColours& colours_;
    const DockBodies& bodies_;
    const Translate& tr_;
};

// The surface's defaults with the application's font, texts, minimum extent and colours.
tavrin::ui::DockStyle app_dock_style(Context& ctx, const DockColours& colours, const Translate& tr);

// The debug log line of a click on a dock menu entry: "dock menu: close clicked (widget 0x1f2e3d4c)".
std::string dock_event_text(std::string_view entry, ImGuiID widget, tavrin::ui::DockClick click);

// The surface id of the workspace dock.
ImGuiID workspace_dock_id();

}  // namespace zantorel::gui
