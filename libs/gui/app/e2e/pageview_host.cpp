// A window that shows one PDF in the page view, for the end-to-end checks of the page
// view: the document is opened through the engine and its tab built directly from the
// page list, without the interface's opening of documents.
//
//   zt_pageview_host [--gl2] [--organize [--grid-zoom=Z]] FILE
//
// With --organize the tab shows the organise grid of page cards at the grid zoom Z.
// On standard output it reports, whenever they change, the page view's state that the
// checks compare with outside renderers:
//   view zoom=Z scale=S page=P tiles=N top_page=T top=F
//   drawn PAGE X0 Y0 X1 Y1
// (tiles: the tile textures held; top_page and top: the page at the view's top edge and
// the fraction of it above the edge). On SIGUSR1 the next frame writes the raster
// requests and the render pool's queue to standard error, for a check that timed out.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/shell/gl_textures.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/shell/shell.hpp"

namespace {

using namespace zantorel;
using gui::canvas::DocumentTab;

std::atomic<bool> g_dump_wanted{false};
extern "C" void ask_for_dump(int) { g_dump_wanted.store(true); }

std::string describe(const render::RasterRequest& r) {
    std::ostringstream out;
    out << "page " << r.page + 1 << " key " << r.key << " scale " << r.scale;
    if (r.tile) out << " tile " << r.tile->x << "," << r.tile->y << " " << r.tile->width << "x" << r.tile->height;
    return out.str();
}

class Host final : public gui::canvas::PageViewApp {
public:
    engine::Engine engine;
    std::vector<gui::canvas::PageGeometry> pages;
    std::vector<DocumentTab> tabs;
    std::unique_ptr<gui::shell::GlTextureFactory> textures;
    std::unique_ptr<gui::canvas::PoolRasterSource> source;
    std::string last_report;

    const DocumentTab* tab(std::size_t index) override { return index < tabs.size() ? &tabs[index] : nullptr; }
    gui::canvas::ViewParts view_parts(std::size_t index) override {
        return gui::canvas::view_parts_of(index < tabs.size() ? &tabs[index] : nullptr);
    }
    const engine::OpenDocument* document(engine::DocId id) override { return engine.document(id); }
    std::span<const gui::canvas::PageGeometry> page_geometry(engine::DocId) override { return pages; }
    gui::canvas::PageViewState state() override {
        return {.max_texture_side = textures ? textures->max_side() : 0};
    }

    void frame(gui::Context& ui) {
        DocumentTab& t = tabs.front();
        t.begin_frame();
        gui::canvas::handle_view_keys(t, ui);
        gui::canvas::PageViewRequests requests = gui::canvas::page_view(*this, 0, ui);
        gui::canvas::apply_view_requests(t, requests);
        follow_page_link(t, requests);
        const gui::canvas::RasterServices services{*textures, ui.repainter().get(), {}, warn_on_stderr};
        gui::canvas::plan_render_requests(t, 1.0f, pages, *source, services);
        if (textures->release_kept_textures(gui::canvas::view_busy(t, ui.time())))
            ui.request_repaint_after(gui::shell::kKeptTextureCheck);
        report(t);
        if (g_dump_wanted.exchange(false)) dump(t);
    }

    // A click on a link to a page of the document shows that page, as the program does.
    void follow_page_link(DocumentTab& t, const gui::canvas::PageViewRequests& requests) {
        using Link = gui::canvas::LinkAction;
        if (!requests.link_to_follow) return;
        if (const auto* go = std::get_if<Link::GoTo>(&requests.link_to_follow->value))
            t.go_to_destination(go->page, go->view, pages);
    }

    void dump(const DocumentTab& t) {
        std::ostringstream out;
        out << "dump: submitted " << t.submitted.size() << ", refused " << t.refused.size() << ", page errors "
            << t.page_errors.size() << ", tiles held " << t.tiles.size() << ", visible pages";
        for (std::size_t page : t.visible_pages) out << " " << page + 1;
        out << "\n";
        for (const auto& r : t.submitted) out << "dump: submitted " << describe(r) << "\n";
        for (const auto& r : t.refused) out << "dump: refused " << describe(r.request) << " at " << r.cache_bytes << "\n";
        if (const engine::OpenDocument* doc = engine.document(t.doc_id); doc && doc->render()) {
            const render::PoolQueueState q = doc->render()->queue_state();
            out << "dump: pool pending " << q.pending << ", in flight " << q.in_flight << ", results " << q.results
                << " (" << q.result_bytes << " bytes), live workers " << q.live_workers << ", timed out "
                << q.timed_out << "\n";
        }
        std::cerr << out.str() << std::flush;
    }

    // The canvas's warnings (failed pages) go to standard error, which a failed check shows.
    static void warn_on_stderr(const std::string& message) { std::cerr << "warning: " << message << std::endl; }

    void report(const DocumentTab& t) {
        std::ostringstream out;
        out << "view zoom=" << t.zoom << " scale=" << t.raster_scale << " page=" << t.current_page + 1
            << " tiles=" << t.raster_memory().tile_count;
        const float top = t.viewport.min.y;
        for (const auto& [page, rect] : t.drawn_pages)
            if (rect.min.y <= top && top < rect.max.y) {
                out << " top_page=" << page + 1 << " top=" << (top - rect.min.y) / rect.height();
                break;
            }
        out << "\n";
        for (const auto& [page, rect] : t.drawn_pages)
            out << "drawn " << page + 1 << " " << rect.min.x << " " << rect.min.y << " " << rect.max.x << " "
                << rect.max.y << "\n";
        if (out.str() == last_report) return;
        last_report = out.str();
        std::cout << last_report << std::flush;
    }
};

// Lets the tab's textures go with the application object, while the window's OpenGL
// context still exists.
struct ReleaseWithApp {
    std::shared_ptr<Host> host;
    ~ReleaseWithApp() {
        host->tabs.clear();
        host->source.reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGUSR1, ask_for_dump);
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool gl2 = false;
    bool organize = false;
    float grid_zoom = 1.0f;
    std::string path;
    for (const std::string& a : args) {
        if (a == "--gl2")
            gl2 = true;
        else if (a == "--organize")
            organize = true;
        else if (a.starts_with("--grid-zoom="))
            grid_zoom = std::strtof(a.c_str() + std::string_view("--grid-zoom=").size(), nullptr);
        else
            path = a;
    }
    if (path.empty() || !(grid_zoom >= 0.5f && grid_zoom <= 3.0f)) {
        std::cerr << "usage: zt_pageview_host [--gl2] [--organize [--grid-zoom=Z]] FILE (Z from 0.5 to 3)\n";
        return 2;
    }
    auto read = base::read_file(path);
    if (!read) {
        std::cerr << path << ": can't be read\n";
        return 1;
    }
    const base::SharedBytes bytes(std::move(*read));
    auto host = std::make_shared<Host>();
    // The pages as the program lays them out: from the open document, not from a
    // second read of the file whose records would stay in memory beside it.
    auto id = host->engine.open(engine::OpenRequest::file_bytes(path, path, bytes));
    if (!id) {
        std::cerr << path << ": not a readable PDF\n";
        return 1;
    }
    host->pages = gui::app::page_geometries(host->engine.document(*id)->summary());
    host->tabs.emplace_back(*id, host->pages, gui::canvas::ViewOptions{});
    host->tabs.front().organize = organize;
    host->tabs.front().grid_zoom = grid_zoom;

    gui::shell::NativeOptions options;
    options.title = "PDF Ostrel \xE2\x80\x93 from Varnell";
    options.app_id = "zt_pageview_host";
    options.renderer = gl2 ? gui::shell::Renderer::OpenGl : gui::shell::Renderer::Gpu;
    auto creator = [host](gui::shell::CreationContext& context)
        -> std::expected<std::unique_ptr<gui::shell::Application>, std::string> {
        const engine::OpenDocument* document = host->engine.document(host->tabs.front().doc_id);
        if (!document || !document->render()) return std::unexpected(std::string("the document has no render workers"));
        host->textures = std::make_unique<gui::shell::GlTextureFactory>(context.renderer.max_texture_size, true);
        host->source = std::make_unique<gui::canvas::PoolRasterSource>(*document->render(), context.ui.repainter());
        gui::disable_keyboard_zoom(context.ui);
        std::cout << "renderer " << context.renderer.gl_renderer << " max_texture " << context.renderer.max_texture_size
                  << "\n";
        auto app = std::make_unique<gui::app::App>();
        auto release = std::make_shared<ReleaseWithApp>(host);
        app->central_view = [host, release](gui::Context& ui) { host->frame(ui); };
        return app;
    };
    auto ran = gui::shell::run(options, creator);
    if (!ran) {
        std::cerr << ran.error().debug_text() << "\n";
        return 1;
    }
    return 0;
}
