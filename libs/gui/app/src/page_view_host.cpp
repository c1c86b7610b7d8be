#include "zantorel/gui/app/page_view_host.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/opening.hpp"
#include "zantorel/gui/app/page_tools.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/open/worker.hpp"
#include "zantorel/gui/shell/gl_textures.hpp"

namespace zantorel::gui::app {

namespace {

// What a click on a link does: a web or e-mail address goes through its check and the
// link card, another PDF file through the file-link rules (and the local-link card when
// it is named from the root), a page of the same document is shown with its view.
void follow_link_target(App& app, Prompts& prompts, canvas::DocumentTab& tab, const engine::LinkTarget& target,
                        std::span<const canvas::PageGeometry> pages) {
    if (target.uri) {
        follow_uri(app, prompts, *target.uri, LinkSource::Link);
    } else if (target.file) {
        follow_pdf_link(app, prompts, tab.doc_id, target.file->file, target.file->destination);
    } else if (target.page && *target.page < pages.size()) {
        tab.go_to_destination(static_cast<std::size_t>(*target.page), target.view.value_or(render::DestinationView{}),
                              pages);
    }
}

}  // namespace

PageViewHost::PageViewHost(std::unique_ptr<canvas::TextureFactory> textures, std::uint32_t max_texture_side)
    : textures_(std::move(textures)), max_texture_side_(max_texture_side) {}
PageViewHost::~PageViewHost() = default;

void PageViewHost::draw(App& app, Context& ui) {
    app_ = &app;
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const std::size_t index = *app.active_tab;
    canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    forget_closed(app);
    page_tools_before_view(app, ui, tab, *doc);
    tab.begin_frame();
    // The view keys were taken by the App's keyboard step this frame; reading them
    // again here would act twice on one press.
    canvas::page_view(*this, index, ui);
    page_tools_after_view(app, ui, tab, *doc, page_geometry(tab.doc_id), canvas::input_allowed(state()));
    note_clicked_link(ui, tab);
    if (canvas::RasterSource* source = source_for(*doc)) {
        const canvas::RasterServices services{*textures_, ui.repainter().get(), {}, {}};
        canvas::plan_render_requests(tab, 1.0f, page_geometry(tab.doc_id), *source, services);
    }
}

canvas::DocumentTab* PageViewHost::tab(std::size_t index) {
    return app_ && index < app_->tabs.size() ? &app_->tabs[index] : nullptr;
}

const engine::OpenDocument* PageViewHost::document(engine::DocId id) { return app_ ? app_->engine.document(id) : nullptr; }

std::span<const canvas::PageGeometry> PageViewHost::page_geometry(engine::DocId id) {
    const engine::OpenDocument* doc = document(id);
    if (!doc) return {};
    Pages& pages = pages_[id];
    if (!pages.filled || pages.revision != doc->revision()) {
        pages.list = page_geometries(doc->summary());
        pages.revision = doc->revision();
        pages.filled = true;
    }
    return pages.list;
}

canvas::PageViewState PageViewHost::state() {
    canvas::PageViewState s;
    s.prompt_open = app_ && app_->prompt_open();
    s.command_palette_open = app_ && app_->palette_open;
    s.max_texture_side = max_texture_side_;
    return s;
}

canvas::RasterSource* PageViewHost::source_for(const engine::OpenDocument& doc) {
    if (!doc.render()) return nullptr;
    auto& entry = sources_[doc.id()];
    if (!entry.source || entry.pool != doc.render()) {
        entry.pool = doc.render();
        entry.source = std::make_unique<canvas::PoolRasterSource>(*doc.render());
    }
    return entry.source.get();
}

void PageViewHost::forget_closed(const App& app) {
    std::erase_if(sources_, [&](const auto& e) { return !app.engine.document(e.first); });
    std::erase_if(pages_, [&](const auto& e) { return !app.engine.document(e.first); });
}

void PageViewHost::note_clicked_link(Context& ui, const canvas::DocumentTab& tab) {
    const PointerState& pointer = ui.input().pointer;
    if (!app_ || !canvas::input_allowed(state()) || !pointer.latest) return;
    const Vec2 at = *pointer.latest;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (!drawn.rect.contains(at)) continue;
        if (pointer.was_pressed(PointerButton::Primary)) press_at_ = first_press_position(ui.input(), PointerButton::Primary);
        if (!pointer.was_released(PointerButton::Primary) || !press_at_) return;
        const Vec2 from = *std::exchange(press_at_, std::nullopt);
        constexpr float click_slop = 4;
        if (std::abs(from.x - at.x) > click_slop || std::abs(from.y - at.y) > click_slop) return;
        using Tool = CanvasTool::Kind;
        if (app_->canvas_tool.kind != Tool::Select && app_->canvas_tool.kind != Tool::Hand) return;
        const engine::OpenDocument* doc = app_->engine.document(tab.doc_id);
        if (!doc) return;
        const std::span<const canvas::PageGeometry> pages = page_geometry(tab.doc_id);
        if (page >= pages.size()) return;
        for (const engine::LinkRecord& link : doc->links()) {
            const engine::LinkTarget& target = link.target;
            if (link.page != page || (!target.uri && !target.file && !target.page)) continue;
            const std::array<float, 4> rect{static_cast<float>(link.rect.x0), static_cast<float>(link.rect.y0),
                                            static_cast<float>(link.rect.x1), static_cast<float>(link.rect.y1)};
            const Rect area = canvas::page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, rect);
            if (!area.contains(at) || !area.contains(from)) continue;
            clicked_ = ClickedLink{tab.doc_id, target};
            return;
        }
        return;
    }
}

void PageViewHost::follow_clicked_link(App& app) {
    const std::optional<ClickedLink> clicked = std::exchange(clicked_, std::nullopt);
    if (!clicked) return;
    for (canvas::DocumentTab& tab : app.tabs) {
        if (tab.doc_id != clicked->document) continue;
        const std::span<const canvas::PageGeometry> pages = page_geometry(tab.doc_id);
        follow_link_target(app, app.prompt_cards.prompts, tab, clicked->target, pages);
        return;
    }
}

void start_page_view(App& app, int max_texture_side) {
    auto textures = std::make_unique<shell::GlTextureFactory>(max_texture_side);
    const std::uint32_t side = textures->max_side();
    app.page_view = std::make_unique<PageViewHost>(std::move(textures), side);
    if (!app.open_worker) {
        if (auto started = open::OpenWorker::start()) app.open_worker = std::move(*started);
    }
}

}  // namespace zantorel::gui::app
