#include "zantorel/gui/app/hosts/zoom_snap_jobs.hpp"

#include <chrono>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/clipboard/image_clipboard.hpp"
#include "zantorel/gui/zoom_snap/zoom_snap.hpp"

namespace zantorel::gui::app {

namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

const base::SharedBytes& bytes_to_draw(const engine::OpenDocument& doc) {
    return doc.render_bytes().empty() ? doc.bytes() : doc.render_bytes();
}

// The renderer's default settings with the document's password.
render::RenderConfig default_config(const engine::OpenDocument& doc) {
    render::RenderConfig config;
    if (doc.render()) config.password = doc.render()->config().password;
    return config;
}

canvas::DocumentTab* tab_showing(App& app, engine::DocId id) {
    for (canvas::DocumentTab& tab : app.tabs)
        if (tab.doc_id == id) return &tab;
    return nullptr;
}

void take_snapshot(App& app, std::size_t index, const canvas::FinishedArea& area) {
    const canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) {
        app.show_toast_fmt("Couldn't take the snapshot: {e}", {{"e", "no document"}});
        return;
    }
    const float scale = zoom_snap::snapshot_scale(snapshot_pixels_per_point(app), tab.zoom);
    const auto tile = zoom_snap::snapshot_tile(area.page_rect, scale);
    if (!tile) {
        app.show_toast_fmt("Couldn't take the snapshot: {e}", {{"e", tile.error()}});
        return;
    }
    if (!app.page_view) return;
    render::RasterRequest request;
    request.page = area.page;
    request.tile = *tile;
    request.scale = scale;
    app.page_view->render_jobs().start(PageRenderJobs::Kind::Snapshot, *doc, request);
}

}  // namespace

float snapshot_pixels_per_point(const App& app) { return app.context ? app.context->pixels_per_point() : 2.0f; }

void PageRenderJobs::start(Kind kind, const engine::OpenDocument& doc, const render::RasterRequest& request) {
    auto job = std::make_unique<Job>();
    job->kind = kind;
    job->document = doc.id();
    job->pool = std::make_unique<render::RenderPool>(bytes_to_draw(doc), 1, default_config(doc));
    job->pool->submit({request});
    job_ = std::move(job);
}

// A finished copy to the clipboard: its toast with the picture's size, or the failure's.
void PageRenderJobs::take_copy(App& app, std::future<Copied>& copy, std::string_view done, std::string_view failed) {
    if (!copy.valid() || copy.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const Copied copied = copy.get();
    if (copied)
        app.show_toast_fmt(done, {{"w", std::to_string(copied->first)}, {"h", std::to_string(copied->second)}});
    else
        app.show_toast_fmt(failed, {{"e", copied.error()}});
}

void PageRenderJobs::copy_picture(engine::PictureSource picture) {
    // A copy under way finishes first; the newest picture asked for meanwhile follows it.
    if (picture_.valid()) {
        next_picture_ = std::move(picture);
        return;
    }
    picture_ = std::async(std::launch::async, [picture = std::move(picture)]() -> Copied {
        auto pixels = engine::picture_pixels(picture);
        if (!pixels) return std::unexpected(pixels.error());
        if (auto copied = clipboard::copy_image(pixels->width, pixels->height, pixels->rgba); !copied)
            return std::unexpected(copied.error());
        return Size{pixels->width, pixels->height};
    });
}

void PageRenderJobs::take_results(App& app) {
    if (job_) {
        if (std::optional<render::RenderOutput> out = job_->pool->poll()) {
            const std::unique_ptr<Job> done = std::move(job_);
            finish(app, *done, *out);
        }
    }
    take_copy(app, copying_, "The selected area has been copied ({w} \u00d7 {h} pixels)",
              "Couldn't take the snapshot: {e}");
    take_copy(app, picture_, "The image has been copied ({w} \u00d7 {h} pixels)", "Couldn't copy the image: {e}");
    if (!picture_.valid() && next_picture_) copy_picture(*std::exchange(next_picture_, std::nullopt));
}

void PageRenderJobs::finish(App& app, const Job& job, const render::RenderOutput& out) {
    canvas::DocumentTab* tab = tab_showing(app, job.document);
    if (!tab) return;  // the tab closed while the page rendered
    if (job.kind == Kind::FitVisible) {
        if (out.error) {
            app.show_toast_fmt("Couldn't fit the visible content: {e}", {{"e", *out.error}});
            return;
        }
        zoom_snap::apply_fit_visible(*tab, zoom_snap::content_bounds(out.width, out.height, out.pixels));
        return;
    }
    if (out.error) {
        app.show_toast_fmt("Couldn't take the snapshot: {e}", {{"e", *out.error}});
        return;
    }
    // PNG encoding and the clipboard tool run beside the frame.
    copying_ = std::async(std::launch::async,
                          [w = out.width, h = out.height, pixels = out.pixels]() -> std::expected<Size, std::string> {
                              if (auto copied = clipboard::copy_image(w, h, pixels); !copied)
                                  return std::unexpected(copied.error());
                              return Size{w, h};
                          });
}

void finish_area(App& app, std::size_t index, const canvas::FinishedArea& area) {
    if (index >= app.tabs.size()) return;
    switch (app.canvas_tool.kind) {
        case CanvasTool::Kind::MarqueeZoom: zoom_snap::marquee_zoom(app.tabs[index], area); break;
        case CanvasTool::Kind::Snapshot:
            if (!zoom_snap::snapshot_wanted(area) || !check_copy_allowed(app, app.tabs[index].doc_id)) return;
            take_snapshot(app, index, area);
            break;
        default: break;
    }
}

void copy_object_image(App& app, std::size_t page, std::size_t image) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    if (!check_copy_allowed(app, id)) return;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || image >= doc->page_images(page).size()) return;
    // The picture is taken out of the document here; decoding and the clipboard tool run
    // beside the frame.
    auto picture = engine::placed_picture(*doc, page, image);
    if (!picture) {
        app.show_toast_fmt("Couldn't copy the image: {e}", {{"e", picture.error()}});
        return;
    }
    if (app.page_view) app.page_view->render_jobs().copy_picture(std::move(*picture));
}

std::expected<void, std::string> fit_visible(App& app, std::size_t index) {
    if (index >= app.tabs.size()) return std::unexpected(std::string("no document"));
    const canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return std::unexpected(std::string("no document"));
    const auto& pages = doc->summary().pages;
    float longer = 792;
    if (tab.current_page < pages.size()) {
        const auto size = page_geometries(doc->summary())[tab.current_page].size;
        longer = std::max(size[0], size[1]);
    }
    if (!app.page_view) return std::unexpected(std::string("the page view is not running"));
    render::RasterRequest request;
    request.page = tab.current_page;
    request.scale = zoom_snap::fit_visible_scale(longer);
    app.page_view->render_jobs().start(PageRenderJobs::Kind::FitVisible, *doc, request);
    return {};
}

}  // namespace zantorel::gui::app
