// links: zt_gui_home zt_gui_theme zt_gui_testing zt_engine
// The Home view's folder scan and document font discovery.
//
// usage: bench_home scan DIR RUNS      best wall time of scan_folder(DIR) in ms, the PDFs
//                                      found, then the longest frame (ms) of the Home
//                                      view drawn headless while a scan of DIR runs
//        bench_home fonts RUNS         best wall time of the document font search in
//                                      ms, the fonts found, then the folders searched
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "zantorel/engine/system_fonts.hpp"
#include "zantorel/gui/home/view.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

int scan(const std::string& dir, int runs) {
    double best = 1e300;
    gui::home::FolderScan result;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        result = gui::home::scan_folder(dir);
        best = std::min(best, ms_since(start));
    }
    // Frames of the Home view while the scan runs on its thread.
    gui::testing::Harness h;
    gui::apply_theme(h.ui(), false);
    gui::home::PinnedFolders folders;
    folders.folders = {dir};
    folders.rescan = true;
    double longest = 0;
    int frames = 0;
    const auto draw = [&](gui::Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1440, 920));
        ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration);
        gui::home::refresh_folder_scan(folders, h.time(), nullptr);
        (void)gui::home::home_view(ctx, {nullptr, &folders});
        ImGui::End();
    };
    h.frame(draw);  // fonts and icons made once, as the program does at start
    do {
        const auto start = Clock::now();
        h.frame(draw);
        longest = std::max(longest, ms_since(start));
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while ((folders.scan_job || frames < 30) && frames < 100000);
    std::printf("%.3f %llu %.3f %d\n", best, static_cast<unsigned long long>(result.total), longest, frames);
    return 0;
}

int font_search(int runs) {
    double best = 1e300;
    std::size_t found = 0;
    const std::vector<std::filesystem::path> folders = engine::system_font_folders();
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        found = engine::scan_font_folders(folders).size();
        best = std::min(best, ms_since(start));
    }
    std::printf("%.3f %zu", best, found);
    for (const auto& f : folders) std::printf(" %s", f.c_str());
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scan" && argc > 2) return scan(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
    if (mode == "fonts") return font_search(argc > 2 ? std::atoi(argv[2]) : 3);
    std::fprintf(stderr, "usage: bench_home scan DIR [RUNS] | fonts [RUNS]\n");
    return 2;
}
