// links: zt_gui_dock zt_gui_testing
// Headless frames of the dock: validation plus `show_dock` for the default workspace and for
// a layout at the limits (4096 panels in 8191 tree nodes), against the toolkit's own demo
// window drawn in the same context. Prints microseconds per frame.
//
// usage: bench_dock [FRAMES]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <imgui.h>

#include "surface_host.hpp"
#include "zantorel/gui/dock/host.hpp"
#include "zantorel/gui/dock/workspace.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel::gui;
using Id = std::uint32_t;

namespace {

class NumberedPanels final : public tavrin::ui::DockHost<Id> {
public:
    std::string title(const Id& panel) override { return "Panel " + std::to_string(panel); }
    tavrin::ui::PanelCapabilities capabilities(const Id&) override { return {}; }
    tavrin::ui::PanelSizeLimits size_limits(const Id&) override { return {}; }
    void show_body(const Id&) override {}
};

// A balanced tree of `leaves` single-panel tab groups, panels numbered from `first`.
tavrin::ui::Node<Id> balanced(Id first, Id leaves) {
    if (leaves == 1) return tavrin::ui::Node<Id>::tabs({first});
    Id left = leaves / 2;
    auto axis = (first / left) % 2 ? tavrin::ui::SplitAxis::Vertical : tavrin::ui::SplitAxis::Horizontal;
    return tavrin::ui::Node<Id>::split(axis, {}, balanced(first, left), balanced(first + left, leaves - left));
}

void host_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1440, 920));
    ImGui::Begin("central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    body();
    ImGui::End();
}

template <class Draw>
double microseconds_per_frame(testing::Harness& h, int frames, Draw draw) {
    for (int i = 0; i < 5; ++i) h.frame(draw);  // warm up: windows and fonts
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) h.frame(draw);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

template <class P>
void dock_frame(Context& ctx, const tavrin::ui::Layout<P>& layout, tavrin::ui::DockHost<P>& host,
                const tavrin::ui::DockStyle& style) {
    host_window([&] {
        if (!tavrin::ui::validate_layout_bounds(layout)) std::abort();
        ToolkitDockEnvironment env(ctx);
        tavrin::ui::DockParams<P> params;
        params.id = workspace_dock_id();
        auto out = tavrin::ui::show_dock(env, params, layout, style, host);
        if (out.error) std::abort();
    });
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    h.move_to({700, 400});

    DockLayout standard = default_workspace_layout().layout;
    DockBodies bodies;
    Translate tr = untranslated;
    double workspace = microseconds_per_frame(h, frames, [&](Context& ctx) {
        DockColours colours = dock_colours(ctx);
        AppDockHost host(ctx, colours, bodies, tr);
        dock_frame(ctx, standard, host, app_dock_style(ctx, colours, tr));
    });

    tavrin::ui::Layout<Id> stress{balanced(0, 4096), {}};
    NumberedPanels numbered;
    double limits = microseconds_per_frame(h, frames, [&](Context& ctx) {
        dock_frame(ctx, stress, numbered, tavrin::ui::dock_surface_style());
    });

    auto validation_start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        if (!tavrin::ui::validate_layout_bounds(stress)) std::abort();
    std::chrono::duration<double, std::micro> validation = std::chrono::steady_clock::now() - validation_start;

    double demo = microseconds_per_frame(h, frames, [&](Context&) { ImGui::ShowDemoWindow(); });

    std::printf("%.1f %.1f %.1f %.1f\n", workspace, limits, validation.count() / frames, demo);
    return 0;
}
