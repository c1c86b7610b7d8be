// links: zt_gui_chrome zt_gui_testing
// Headless frames of the command palette with a one-letter query (fold the query,
// match and rank every command and tool, lay out the 12 rows) drawn over the toolkit's
// demo window, against the same frame with the palette closed. Prints microseconds
// per frame: closed, then open.
//
// usage: bench_palette [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <imgui.h>

#include "zantorel/gui/chrome/palette.hpp"
#include "zantorel/gui/testing/harness.hpp"

using namespace zantorel::gui;

namespace {

template <class Draw>
double microseconds_per_frame(testing::Harness& h, int frames, Draw draw) {
    for (int i = 0; i < 5; ++i) h.frame(draw);  // warm up: windows and fonts
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) h.frame(draw);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

// The palette's rows as plain toolkit rows: label left, detail right.
void palette_window(const std::vector<chrome::PaletteEntry>& entries, std::size_t selected) {
    ImGui::SetNextWindowPos(ImVec2(720, 96), ImGuiCond_Always, ImVec2(0.5f, 0));
    ImGui::SetNextWindowSize(ImVec2(580, 0));
    ImGui::Begin("palette", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::Selectable(entries[i].label.c_str(), i == selected, 0, ImVec2(0, 36));
        ImGui::SameLine(440);
        ImGui::TextUnformatted(entries[i].detail.c_str());
        ImGui::PopID();
    }
    if (entries.empty()) ImGui::TextUnformatted(std::string(chrome::palette_empty_text()).c_str());
    ImGui::End();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    testing::Harness h;
    chrome::PaletteTexts texts;
    commands::CommandContext context;
    std::optional<chrome::PaletteSelection> selection;

    const double closed = microseconds_per_frame(h, frames, [&](Context&) { ImGui::ShowDemoWindow(); });
    const double open = microseconds_per_frame(h, frames, [&](Context&) {
        ImGui::ShowDemoWindow();
        texts.refresh();
        const std::string query = chrome::fold_palette_query("e");
        const auto entries = chrome::palette_entries(texts, query, context, false);
        selection = chrome::next_palette_selection(selection, query, entries.size(), false, false);
        palette_window(entries, selection->index);
    });
    std::printf("%.1f %.1f\n", closed, open);
    return 0;
}
