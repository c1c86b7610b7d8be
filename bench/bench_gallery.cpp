// links: zt_gallery_scene zt_gui_testing zt_gui_theme
// The interface's look, headless (no window, fixed 1440 x 920 display):
//   1. CPU time of a frame of the widget gallery's busiest page against a frame of the
//      toolkit's own demo window (ImGui::ShowDemoWindow), in the same toolkit context
//      and run; the aim is a ratio of at most 1.5.
//   2. Baking the interface fonts for Simplified Chinese (the system's Chinese face and
//      the catalogue's characters) against the compiled-in faces alone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <ctime>
#include <vector>

#include <imgui.h>

#include "scene.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/palette.hpp"

using namespace zantorel;

namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median CPU time of one frame drawing `draw`, in microseconds.
double frame_time(gui::testing::Harness& h, const std::function<void(gui::Context&)>& draw, int frames) {
    for (int i = 0; i < 20; ++i) h.frame(draw);  // fonts, icons and windows settle
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const double start = cpu_seconds();
        h.frame(draw);
        times.push_back((cpu_seconds() - start) * 1e6);
    }
    return median(times);
}

double bake_time(const gui::FontSet& set, const gui::FontBake& bake) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        ImFontAtlas atlas;
        const double start = cpu_seconds();
        gui::bake_fonts(atlas, set, bake, 8192);
        times.push_back((cpu_seconds() - start) * 1e3);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    // "frames N": only the gallery's frames, N of them (for a profiler).
    const bool frames_only = argc > 2 && std::string_view(argv[1]) == "frames";
    gui::testing::Harness h;
    gui::InterfaceFonts fonts;
    gui::apply_theme(h.ui(), false);
    gallery::Gallery gallery;
    gallery.show(gallery::Page::Notices);
    auto ours = [&](gui::Context& ctx) {
        fonts.update(ctx, gui::InterfaceFontKind::General, "en");
        gallery.draw(ctx);
    };
    auto demo = [&](gui::Context& ctx) {
        fonts.update(ctx, gui::InterfaceFontKind::General, "en");
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(1400, 880));
        ImGui::ShowDemoWindow();
    };
    if (frames_only) {
        std::printf("gallery frame: %.1f us\n", frame_time(h, ours, std::atoi(argv[2])));
        return 0;
    }
    const double gallery_us = frame_time(h, ours, 400);
    const double demo_us = frame_time(h, demo, 400);
    std::printf("gallery frame: %.1f us, demo window frame: %.1f us, ratio %.2f (aim <= 1.5)\n", gallery_us, demo_us,
                gallery_us / demo_us);

    gui::FontBake bake;
    bake.fonts = gui::default_font_sizes();
    const double embedded_ms = bake_time(gui::register_fonts(), bake);
    gui::InterfaceFonts chinese;
    gui::testing::Harness h2;
    h2.frame([&](gui::Context& ctx) { chinese.update(ctx, gui::InterfaceFontKind::SimplifiedChinese, "zh-hans"); });
    const gui::FontSet* set = chinese.font_set();
    const bool has_face = set && set->face("system-fallback");
    const double chinese_ms = bake_time(*set, chinese.wanted());
    std::printf("font bake: embedded faces %.1f ms, Simplified Chinese (%s, %zu extra characters) %.1f ms, ratio %.2f\n",
                embedded_ms, has_face ? "with the system's Chinese face" : "no Chinese face found",
                chinese.wanted().glyphs.size(), chinese_ms, chinese_ms / embedded_ms);
    return 0;
}
