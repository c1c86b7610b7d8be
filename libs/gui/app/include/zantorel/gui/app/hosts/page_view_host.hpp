// hosts/: the App's side of each view: what it reads before the drawing and what it carries out after.
// The page view of the active tab on the App: its textures on the window's renderer, a
// raster source per open document and the page list per document revision. What the
// pages ask for while they are drawn is kept and carried out right after the drawing.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/app/hosts/form_filling.hpp"
#include "zantorel/gui/app/hosts/zoom_snap_jobs.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/canvas/raster_source.hpp"

namespace zantorel::gui::app {

class App;

class PageViewHost final : public canvas::PageViewApp {
public:
    // `textures` makes the page images on the window's renderer.
    explicit PageViewHost(std::unique_ptr<canvas::TextureFactory> textures, std::uint32_t max_texture_side);
    ~PageViewHost() override;

    // Draws the active tab's pages into the current toolkit window and plans their
    // rasters; keeps what the pages asked for.
    void draw(App& app, Context& ui);
    // Carries out what the pages asked for in this frame's drawing.
    void carry_out_requests(App& app);
    // The frame's last step: every tab but the one shown (all of them on Home and in the
    // Combine view) gives up its page images, so that they are held for one document.
    void release_hidden_tabs(App& app, Context& ui);
    PageRenderJobs& render_jobs() { return jobs_; }

    const canvas::DocumentTab* tab(std::size_t index) override;
    canvas::ViewParts view_parts(std::size_t index) override;
    const engine::OpenDocument* document(engine::DocId id) override;
    std::span<const canvas::PageGeometry> page_geometry(engine::DocId id) override;
    canvas::PageViewState state() override;
    // A request of the bars above the pages: kept until the drawing is over, then carried
    // out before the pages' requests.
    void apply_notice_request(engine::DocId id, const canvas::NoticeRequest& request);

private:
    struct Pages {
        std::uint64_t revision = 0;
        bool filled = false;
        std::vector<canvas::PageGeometry> list;
    };
    struct Source {
        render::RenderPool* pool = nullptr;
        std::unique_ptr<canvas::PoolRasterSource> source;
    };
    struct Drawn {
        std::size_t tab = 0;
        canvas::PageViewRequests requests;
        FormRequests forms;
    };

    canvas::RasterSource* source_for(const engine::OpenDocument& doc, Context& ui);
    // Between the page view's layout and its pages in a tab's first laid-out frame: takes
    // the current page's raster its document's workers drew while it was read.
    void take_first_page_ahead(canvas::DocumentTab& tab, const engine::OpenDocument& doc);
    void forget_closed(const App& app);
    // Lets the workers' parse of a hidden tab's document go on a kept thread, once it drew
    // since it was last let go and no letting go of it still runs.
    void let_go_of_parse(const engine::OpenDocument& doc, engine::DocId id);

    std::unique_ptr<canvas::TextureFactory> textures_;
    std::uint32_t max_texture_side_ = 0;
    App* app_ = nullptr;
    std::optional<Drawn> drawn_;
    std::vector<std::pair<engine::DocId, canvas::NoticeRequest>> notices_;
    PageRenderJobs jobs_;
    Context* ui_ = nullptr;  // the toolkit of the frame being drawn
    std::map<engine::DocId, Source> sources_;
    std::map<engine::DocId, Pages> pages_;
    std::map<engine::DocId, std::future<void>> letting_go_;  // parses being let go, by document
    // The drag preview of a placed signature picture, for the document it was made in.
    engine::DocId drag_doc_;
    std::unique_ptr<fill_sign::SignatureDrag> signature_drag_;
};

// Gives the App its page view, with textures up to `max_texture_side` pixels a side on
// the window's renderer, and starts the open worker.
void start_page_view(App& app, int max_texture_side);

}  // namespace zantorel::gui::app
