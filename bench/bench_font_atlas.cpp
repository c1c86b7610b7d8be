// links: zt_gui_testing zt_gui_theme zt_gui_i18n
// The interface font atlas per interface language: the font set of the language's kind
// (its system faces looked up through fontconfig), every default size with the base
// ranges and the catalogue's characters, baked as the window bakes it. Prints, per
// language: the catalogue's characters beyond the ranges, the atlas's size in pixels and
// megabytes (one byte a pixel), whether characters had to be left out for the texture
// limit, and the bake's time (median of 3, CPU of the baking thread).
//
//   bench_font_atlas [LIMIT]      LIMIT: the renderer's largest texture side (default 8192)
//
// With ZT_ATLAS_EXTRA=N a Chinese or Japanese language also gets N further characters
// of its face (the first ideographs it maps), standing in for a larger catalogue; with
// ZT_ATLAS_PPP=P the atlas is baked for P pixels per point (2: a high-density display).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <imgui.h>

#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/system_fonts.hpp"

using namespace zantorel;

namespace {

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
    const int limit = argc > 1 ? std::atoi(argv[1]) : 8192;
    const int extra = std::getenv("ZT_ATLAS_EXTRA") ? std::atoi(std::getenv("ZT_ATLAS_EXTRA")) : 0;
    gui::testing::Harness h;  // a toolkit context for the atlas's allocations
    std::printf("%-8s %-20s %6s %6s %12s %8s %8s %9s\n", "language", "kind", "fonts", "chars", "atlas", "MB",
                "dropped", "bake ms");
    for (const char* code : {"en", "de", "ar", "ja", "zh-hans", "zh-hant", "ru", "el", "te"}) {
        const gui::InterfaceFontKind kind = gui::interface_font_kind(code);
        const gui::FontSet set = gui::add_system_fallback_fonts(kind);
        gui::FontBake bake = gui::first_font_bake(code);
        bake.ranges = gui::BakeRanges::Base;
        if (const char* ppp = std::getenv("ZT_ATLAS_PPP")) bake.pixels_per_point = static_cast<float>(std::atof(ppp));
        if (extra > 0 && kind != gui::InterfaceFontKind::General) {
            const gui::FontFace* face = set.face("system-fallback");
            std::vector<char32_t> wanted;
            for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) wanted.push_back(c);
            if (face)
                for (char32_t c : gui::chars_in_face(face->data, face->face_index, wanted)) {
                    if (static_cast<int>(bake.glyphs.size()) >= extra + 400) break;
                    bake.glyphs.insert(c);
                }
        }
        std::vector<double> times;
        gui::BakedFonts baked;
        for (int i = 0; i < 3; ++i) {
            ImFontAtlas atlas;
            const double start = cpu_ms();
            baked = gui::bake_fonts(atlas, set, bake, limit);
            times.push_back(cpu_ms() - start);
        }
        std::sort(times.begin(), times.end());
        const char* kinds[] = {"general", "simplified-chinese", "traditional-chinese", "japanese"};
        const std::string size = std::to_string(baked.width) + "x" + std::to_string(baked.height);
        std::printf("%-8s %-20s %6zu %6zu %12s %8.1f %8s %9.1f\n", code, kinds[static_cast<int>(kind)], bake.fonts.size(),
                    bake.glyphs.size(), size.c_str(), baked.width * double(baked.height) / 1048576.0,
                    baked.glyphs_dropped ? "yes" : "no", times[1]);
    }
    return 0;
}
