// The page view of the active tab on the App: its textures on the window's renderer, a
// raster source per open document and the page list per document revision. A click on a
// link of a page is kept while the page view draws and followed right after the drawing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/document.hpp"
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
    // rasters; notes a click on a link.
    void draw(App& app, Context& ui);
    // Follows the link clicked in this frame's drawing, if any.
    void follow_clicked_link(App& app);

    canvas::DocumentTab* tab(std::size_t index) override;
    const engine::OpenDocument* document(engine::DocId id) override;
    std::span<const canvas::PageGeometry> page_geometry(engine::DocId id) override;
    canvas::PageViewState state() override;
    void apply_notice_request(engine::DocId, const canvas::NoticeRequest&) override {}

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
    struct ClickedLink {
        engine::DocId document;
        engine::LinkTarget target;
    };

    canvas::RasterSource* source_for(const engine::OpenDocument& doc);
    void forget_closed(const App& app);
    // A click (press and release in place) on a link of a drawn page, with the select or
    // hand tool.
    void note_clicked_link(Context& ui, const canvas::DocumentTab& tab);

    std::unique_ptr<canvas::TextureFactory> textures_;
    std::uint32_t max_texture_side_ = 0;
    App* app_ = nullptr;
    std::optional<Vec2> press_at_;  // where the primary button went down on a page
    std::optional<ClickedLink> clicked_;
    std::map<engine::DocId, Source> sources_;
    std::map<engine::DocId, Pages> pages_;
};

// Gives the App its page view, with textures up to `max_texture_side` pixels a side on
// the window's renderer, and starts the open worker.
void start_page_view(App& app, int max_texture_side);

}  // namespace zantorel::gui::app
