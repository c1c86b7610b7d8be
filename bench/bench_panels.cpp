// links: zt_gui_panels zt_gui_testing zt_engine
// Headless frames of the side panels against the toolkit's own demo window drawn in the
// same context (processor time of the frame thread): the Pages panel of a 5,000-page document, and the Bookmarks panel of a
// large outline while its query changes every frame. Prints microseconds per frame and
// the ratio of each to the demo window.
//
// usage: bench_panels PGFMANUAL.pdf [FRAMES]
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

using namespace zantorel;
using namespace zantorel::gui;

namespace {

// A PDF of `pages` letter pages sharing one small content stream.
std::string many_pages(std::size_t pages) {
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    object("<< /Length 14 >>\nstream\n0 0 10 10 re f\nendstream");
    for (std::size_t i = 0; i < pages; ++i) object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t o : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

void host_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(1110, 0));
    ImGui::SetNextWindowSize(ImVec2(330, 920));
    ImGui::Begin("inspector", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
}

// The frame thread's own processor time: the engine's workers run beside it.
double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <class Draw>
double microseconds_per_frame(testing::Harness& h, int frames, Draw draw) {
    for (int i = 0; i < 5; ++i) h.frame(draw);
    const double start = thread_cpu_us();
    for (int i = 0; i < frames; ++i) h.frame(draw);
    return (thread_cpu_us() - start) / frames;
}

struct OpenPanel {
    engine::DocId id;
    const engine::OpenDocument* doc = nullptr;
    std::optional<canvas::DocumentTab> tab;
    panels::PanelMemory memory;
};

bool open_panel(engine::Engine& engine, const std::string& path, OpenPanel& panel) {
    auto id = engine.open(engine::OpenRequest::file(path));
    if (!id) return false;
    panel.id = *id;
    panel.doc = engine.document(*id);
    std::vector<canvas::PageGeometry> pages(panel.doc->summary().pages.size());
    for (auto& p : pages) p.size = {612, 792};
    panel.tab.emplace(*id, pages, canvas::ViewOptions{});
    panel.memory.summaries.summary(*id, panel.doc->revision(), panel.doc->render_bytes(), panel.doc->password(), nullptr);
    panel.memory.summaries.wait();
    return true;
}

void draw_panel(Context& ctx, OpenPanel& panel, RightPanel shown) {
    host_window([&] {
        panels::InspectorContext ic;
        ic.shown_panel = shown;
        ic.open_document = panel.doc;
        ic.doc_id = panel.id;
        ic.revision = panel.doc->revision();
        ic.colours = palette_or_light(ctx);
        ic.active_tab = &*panel.tab;
        const panels::SharedSummary summary = panel.memory.summaries.summary(
            panel.id, panel.doc->revision(), panel.doc->render_bytes(), panel.doc->password(), nullptr);
        ic.summary = summary.get();
        panels::side_panel_frame(ctx, ic, panel.memory);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_panels PGFMANUAL.pdf [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::filesystem::path many = std::filesystem::temp_directory_path() / "zt_bench_panels_5000.pdf";
    {
        std::ofstream(many, std::ios::binary) << many_pages(5000);
    }
    engine::Engine engine;
    OpenPanel pages, bookmarks;
    if (!open_panel(engine, many.string(), pages) || !open_panel(engine, argv[1], bookmarks)) {
        std::fprintf(stderr, "bench_panels: the documents did not open\n");
        return 1;
    }
    // The engine's list moved with the second document.
    pages.doc = engine.document(pages.id);
    bookmarks.doc = engine.document(bookmarks.id);
    testing::Harness h;
    h.move_to({1200, 400});
    const double pages_us = microseconds_per_frame(h, frames, [&](Context& ctx) {
        pages.tab->begin_frame();
        draw_panel(ctx, pages, RightPanel::Pages);
    });
    // The query changes every frame, as while typing: "intro", "intr", "intro" …
    int frame = 0;
    const double bookmarks_us = microseconds_per_frame(h, frames, [&](Context& ctx) {
        const std::string key = "bookmark_search/" + std::to_string(bookmarks.id.value);
        ctx.memory().insert(ImHashStr(key.c_str(), key.size(), 0), std::string(frame++ % 2 ? "intr" : "intro"));
        draw_panel(ctx, bookmarks, RightPanel::Bookmarks);
    });
    const double steady_us = microseconds_per_frame(h, frames, [&](Context& ctx) {
        const std::string key = "bookmark_search/" + std::to_string(bookmarks.id.value);
        ctx.memory().insert(ImHashStr(key.c_str(), key.size(), 0), std::string("intro"));
        draw_panel(ctx, bookmarks, RightPanel::Bookmarks);
    });
    const double unfiltered_us = microseconds_per_frame(h, frames, [&](Context& ctx) {
        const std::string key = "bookmark_search/" + std::to_string(bookmarks.id.value);
        ctx.memory().insert(ImHashStr(key.c_str(), key.size(), 0), std::string());
        draw_panel(ctx, bookmarks, RightPanel::Bookmarks);
    });
    std::fprintf(stderr, "steady query %.1f us, no query %.1f us\n", steady_us, unfiltered_us);
    const double demo = microseconds_per_frame(h, frames, [&](Context&) { ImGui::ShowDemoWindow(); });
    std::filesystem::remove(many);
    std::printf("pages %.1f us, bookmarks %.1f us, demo %.1f us; ratios %.2f %.2f\n", pages_us, bookmarks_us, demo,
                pages_us / demo, bookmarks_us / demo);
    return 0;
}
