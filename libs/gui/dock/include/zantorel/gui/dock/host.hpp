// The application's side of the dock surface: the toolkit environment it runs in, the
// host that gives it the panels' titles, permissions, size limits and bodies, and its style.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tavrin/ui/docking/surface.hpp"
#include "zantorel/gui/dock/panel.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

// The text shown for a source-language text; the text itself when there is no translation.
// The App gives the catalogue's; tests/surface_test.cpp and bench/bench_dock.cpp their own.
using Translate = std::function<std::string(std::string_view)>;
std::string untranslated(std::string_view text);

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

// What the three panels show: drawn inside the panel's body area. The document view's body
// decides between the page view, the Combine Files view and the home view. The App's
// frame fills them; tests/pass_test.cpp counts what is drawn.
struct DockBodies {
    std::function<void(Context&)> document;
    std::function<void(Context&)> tools;  // the tools catalogue or the open tool page
    std::function<void(Context&)> inspector;
};

// The interface colours the dock paints with.
struct DockColours {
    Color32 panel, side_panel, canvas, separator, text, text_secondary, selected_pressed, accent;
};
// From the stored theme palette, or the light appearance's colours while none is stored.
DockColours dock_colours(Context& ctx);

class AppDockHost final : public tavrin::ui::DockHost<Panel> {
public:
    AppDockHost(Context& ctx, const DockColours& colours, const DockBodies& bodies, const Translate& tr)
        : ctx_(ctx), colours_(colours), bodies_(bodies), tr_(tr) {}

    std::string title(const Panel& panel) override { return tr_(panel_title(panel)); }
    tavrin::ui::PanelCapabilities capabilities(const Panel& panel) override { return panel_capabilities(panel); }
    tavrin::ui::PanelSizeLimits size_limits(const Panel& panel) override { return panel_size_limits(panel); }
    void show_body(const Panel& panel) override;

private:
    Context& ctx_;
    const DockColours& colours_;
    const DockBodies& bodies_;
    const Translate& tr_;
};

// The surface's defaults with the application's font, texts, minimum extent and colours.
tavrin::ui::DockStyle app_dock_style(Context& ctx, const DockColours& colours, const Translate& tr);

// The surface id of the workspace dock.
ImGuiID workspace_dock_id();

}  // namespace zantorel::gui
