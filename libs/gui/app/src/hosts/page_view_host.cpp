#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/hosts/form_preparing.hpp"
#include "zantorel/gui/app/hosts/content_editing.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/app/hosts/text_editing.hpp"
#include "zantorel/gui/app/documents/reloading.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/open/worker.hpp"
#include "zantorel/gui/shell/gl_textures.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/render/parsed_state.hpp"

namespace zantorel::gui::app {

PageViewHost::PageViewHost(std::unique_ptr<canvas::TextureFactory> textures, std::uint32_t max_texture_side)
    : textures_(std::move(textures)), max_texture_side_(max_texture_side) {}
PageViewHost::~PageViewHost() = default;

namespace {

// Rasters that finished since the last frame are taken before the pages are drawn, so
// that a page shows in the frame its raster woke rather than in the one after. A source
// that draws inside its poll is left to the planning pass: it would draw twice a frame.
void take_rasters_before_drawing(Context& ui, canvas::TextureFactory& textures, canvas::DocumentTab& tab,
                                 canvas::RasterSource* source) {
    if (!source || source->runs_inline()) return;
    const canvas::RasterServices services{textures, ui.repainter().get(), {}, {}};
    canvas::take_finished_rasters(tab, *source, services);
}

}  // namespace

void PageViewHost::draw(App& app, Context& ui) {
    app_ = &app;
    ui_ = &ui;
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const std::size_t index = *app.active_tab;
    canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    forget_closed(app);
    page_tools_before_view(app, ui, tab, *doc);
    tab.begin_frame();
    // The Pages panel's thumbnails of its last frame, for this frame's plan.
    for (const auto& [page, shown] : app.panel_memory.thumbnail_flags) tab.flag_page(page, shown);
    // The view keys were taken by the App's keyboard step this frame; reading them
    // again here would act twice on one press.
    jobs_.take_results(app);
    take_rasters_before_drawing(ui, *textures_, tab, source_for(*doc, ui));
    canvas::PageViewStart start = canvas::begin_page_view(*this, index, ui);
    if (start.first_layout) take_first_page_ahead(tab, *doc);
    drawn_ = Drawn{index, canvas::draw_view_pages(*this, index, ui, std::move(start)), {}};
    canvas::apply_view_requests(tab, drawn_->requests);
    if (drawn_->requests.notices.request) apply_notice_request(tab.doc_id, *drawn_->requests.notices.request);
    const bool allowed = canvas::input_allowed(state());
    const bool text_claims = text_tool_claims_pointer_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id));
    page_tools_after_view(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed && !text_claims);
    edit_paragraphs_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed);
    draw_signature_rect_tool(app, ui, tab, page_geometry(tab.doc_id), allowed);
    drawn_->forms = fill_forms_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed,
                                        drawn_->requests.link_to_follow.has_value());
    prepare_forms_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed, drawn_->requests);
    fill_sign_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed, drawn_->forms);
    edit_added_items_on_pages(app, ui, tab, *doc, page_geometry(tab.doc_id), allowed);
    if (!signature_drag_ || drag_doc_ != tab.doc_id) {
        if (signature_drag_) signature_drag_->drop(ui.texture_host());
        signature_drag_ = std::make_unique<fill_sign::SignatureDrag>();
        drag_doc_ = tab.doc_id;
    }
    drag_signature_on_pages(ui, tab, *doc, page_geometry(tab.doc_id), *signature_drag_);
    if (canvas::RasterSource* source = source_for(*doc, ui)) {
        const canvas::RasterServices services{*textures_, ui.repainter().get(), {}, {}};
        canvas::plan_render_requests(tab, 1.0f, page_geometry(tab.doc_id), *source, services);
    }
}

// The tab's first laid-out frame paints its current page from the raster the document's
// workers drew while it was read, when they drew exactly that.
void PageViewHost::take_first_page_ahead(canvas::DocumentTab& tab, const engine::OpenDocument& doc) {
    canvas::RasterSource* source = ui_ ? source_for(doc, *ui_) : nullptr;
    if (!source) return;
    const canvas::RasterServices services{*textures_, ui_->repainter().get(), {}, {}};
    canvas::take_first_page_ahead(tab, page_geometry(tab.doc_id), max_texture_side_, *source, services);
}

const canvas::DocumentTab* PageViewHost::tab(std::size_t index) {
    return app_ && index < app_->tabs.size() ? &app_->tabs[index] : nullptr;
}

canvas::ViewParts PageViewHost::view_parts(std::size_t index) {
    return canvas::view_parts_of(app_ && index < app_->tabs.size() ? &app_->tabs[index] : nullptr);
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

namespace {

// The quick tool bar's view of the App: the tool in use and the tool each group shows.
canvas::QuickBarState quick_bar_state(const App& app) {
    canvas::QuickBarState bar;
    const CanvasTool& tool = app.canvas_tool;
    switch (tool.kind) {
        case CanvasTool::Kind::Select: bar.tool = canvas::QuickTool::Select; break;
        case CanvasTool::Kind::Hand: bar.tool = canvas::QuickTool::Hand; break;
        case CanvasTool::Kind::Comment:
            bar.tool = canvas::QuickTool::Comment;
            bar.tool_kind = static_cast<std::uint8_t>(tool.comment);
            break;
        case CanvasTool::Kind::FillSign:
            bar.tool = canvas::QuickTool::FillSign;
            bar.tool_kind = static_cast<std::uint8_t>(tool.fill_sign);
            break;
        default: bar.tool = canvas::QuickTool::Other; break;
    }
    for (std::size_t group = 0; group < bar.group_tools.size(); ++group)
        if (const std::optional<CommentTool> last = app.options.last_comment_tools[group])
            bar.group_tools[group] = static_cast<std::uint8_t>(*last);
    bar.fill_text_size = app.fill_text_size;
    bar.comment_styles = app.comment_styles;
    bar.keep_tool_selected = app.keep_comment_tool;
    bar.signature_section = [&app](Context& ui) {
        return fill_sign::fill_sign_section(ui, app.saved_signature, app.initials, palette_or_light(ui));
    };
    return bar;
}

}  // namespace

canvas::PageViewState PageViewHost::state() {
    canvas::PageViewState s;
    s.prompt_open = app_ && app_->prompt_open();
    s.command_palette_open = app_ && app_->palette_open;
    s.max_texture_side = max_texture_side_;
    if (!app_) return s;
    const CanvasTool& tool = app_->canvas_tool;
    s.tool = page_tool(tool);
    s.hand_tool = tool.kind == CanvasTool::Kind::Hand;
    s.text_tool = tool.kind == CanvasTool::Kind::Select || tool.kind == CanvasTool::Kind::ColumnSelect;
    s.camera_corners_tool = tool.kind == CanvasTool::Kind::EnhanceCamera;
    s.form_preparation = app_->form_editing_active();
    s.content_editing = content_editing_active(*app_);
    s.arrange_target = arrange_target(*app_);
    // The search panel takes the find over from the find bar while the side panel shows it.
    s.search_panel_shown = app_->dock.settings.docking_right == settings::RightPanel::Search;
    s.print_dialog_open = app_->dialog == settings::Dialog::Print;
    // A dialog takes the pointer and the wheel from the pages behind it.
    s.modal_dialog_open = app_->dialog.has_value();
    if (tool.kind == CanvasTool::Kind::Comment) {
        s.tool_kind = static_cast<std::uint8_t>(tool.comment);
        using C = CommentTool;
        s.text_markup_comment = tool.comment == C::Highlight || tool.comment == C::Underline ||
                                tool.comment == C::StrikeOut || tool.comment == C::Squiggly ||
                                tool.comment == C::Replace;
    } else if (tool.kind == CanvasTool::Kind::Stamp) {
        s.tool_kind = static_cast<std::uint8_t>(tool.stamp);
    }
    s.quick_bar = quick_bar_state(*app_);
    s.author = app_->author;
    s.comment_styles = app_->comment_styles;
    if (tool.kind == CanvasTool::Kind::Stamp) s.stamp_byline = app_->engine.stamp_byline(app_->author);
    if (tool.kind == CanvasTool::Kind::CustomStamp && tool.custom_stamp < app_->custom_stamps.size()) {
        const settings::CustomStamp& stamp = app_->custom_stamps[tool.custom_stamp];
        engine::edits::AddStamp add;
        add.artwork = engine::ArtworkFile{stamp.file, stamp.data, stamp.page};
        add.label = stamp.name;
        add.author = app_->author;
        s.custom_stamp = std::move(add);
    }
    return s;
}

canvas::RasterSource* PageViewHost::source_for(const engine::OpenDocument& doc, Context& ui) {
    if (!doc.render()) return nullptr;
    auto& entry = sources_[doc.id()];
    if (!entry.source || entry.pool != doc.render()) {
        entry.pool = doc.render();
        // The pool asks for the frame that shows a finished page.
        entry.source = std::make_unique<canvas::PoolRasterSource>(*doc.render(), ui.repainter());
    }
    return entry.source.get();
}

// GCC 12 at -O3 says the shown tab's index may be read unset; it is read only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
void PageViewHost::release_hidden_tabs(App& app, Context& ui) {
    const std::optional<std::size_t> shown = app.combine.active ? std::nullopt : app.active_tab;
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        if (shown && i == *shown) continue;
        canvas::DocumentTab& tab = app.tabs[i];
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        if (!doc) continue;
        if (canvas::RasterSource* source = source_for(*doc, ui)) tab.discard_rasters(*source);
        let_go_of_parse(*doc, tab.doc_id);
    }
    // The window's factory keeps the textures let go (the hidden tabs' among them) for a
    // while; a frame now and then, whatever the window shows, lets it release them once
    // they waited long enough, or all once the shown view is at rest.
    const bool busy = shown && *shown < app.tabs.size() && canvas::view_busy(app.tabs[*shown], ui.time());
    if (auto* gl = dynamic_cast<shell::GlTextureFactory*>(textures_.get()); gl && gl->release_kept_textures(busy))
        ui.request_repaint_after(shell::kKeptTextureCheck);
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

void PageViewHost::forget_closed(const App& app) {
    std::erase_if(sources_, [&](const auto& e) { return !app.engine.document(e.first); });
    std::erase_if(pages_, [&](const auto& e) { return !app.engine.document(e.first); });
    std::erase_if(letting_go_, [&](const auto& e) { return !app.engine.document(e.first); });
}

// The workers' parse keeps pages, parsed objects, fonts and images for the next drawing; a
// hidden tab draws nothing. Loaded pages mark a parse that drew since it was let go. Freeing
// a large document's parse takes milliseconds, so a kept thread does it; meanwhile the frame
// does not ask for the parse's pages, which would wait for the registry that freeing holds.
void PageViewHost::let_go_of_parse(const engine::OpenDocument& doc, engine::DocId id) {
    if (auto running = letting_go_.find(id); running != letting_go_.end()) {
        if (running->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        letting_go_.erase(running);
    }
    if (render::loaded_pages(doc.render_bytes()) == 0) return;
    try {
        letting_go_.emplace(id, base::run_on_kept_thread([bytes = doc.render_bytes()] {
                                render::release_parsed_state(bytes);
                            }));
    } catch (const std::system_error&) {
        render::release_parsed_state(doc.render_bytes());  // no thread to be had
    }
}

void PageViewHost::apply_notice_request(engine::DocId id, const canvas::NoticeRequest& request) {
    notices_.emplace_back(id, request);
}

namespace {

// A notice bar's button: reload, a panel, a dialog, the unlock prompt or the highlight setting.
void carry_out_notice_request(App& app, engine::DocId id, const canvas::NoticeRequest& request) {
    const auto tab = std::ranges::find(app.tabs, id, &canvas::DocumentTab::doc_id);
    if (tab == app.tabs.end()) return;
    using Kind = canvas::NoticeRequest::Kind;
    switch (request.kind) {
        case Kind::Reload:
            tab->file_changed = false;
            reload_changed_document(app, static_cast<std::size_t>(tab - app.tabs.begin()), std::nullopt);
            break;
        case Kind::SignaturesPanel: set_side_panel(app, settings::RightPanel::Signatures); break;
        case Kind::PropertiesAdvanced:
            show_dialog(app, "file.properties", settings::Dialog::Properties, settings::PropertiesPage::Advanced);
            break;
        case Kind::PropertiesSecurity:
            show_dialog(app, "file.properties", settings::Dialog::Properties, settings::PropertiesPage::Security);
            break;
        case Kind::JsConsole: show_dialog(app, "tools.js_console", settings::Dialog::JsConsole); break;
        case Kind::Unlock: request_unlock(app, app.prompt_cards.prompts, std::nullopt); break;
        case Kind::HighlightFields:
            tab->highlight_fields = request.highlight;
            app.default_view.highlight_fields = request.highlight;
            break;
    }
}

}  // namespace

void PageViewHost::carry_out_requests(App& app) {
    std::optional<Drawn> drawn = std::exchange(drawn_, std::nullopt);
    if (drawn && drawn->tab < app.tabs.size()) canvas::apply_notice_answer(app.tabs[drawn->tab], drawn->requests.notices);
    for (const auto& [id, request] : std::exchange(notices_, {})) carry_out_notice_request(app, id, request);
    if (!drawn) return;
    carry_out_page_requests(app, drawn->tab, std::move(drawn->requests));
    carry_out_form_requests(app, drawn->tab, std::move(drawn->forms));
}

void start_page_view(App& app, int max_texture_side) {
    auto textures = std::make_unique<shell::GlTextureFactory>(max_texture_side, true);
    const std::uint32_t side = textures->max_side();
    app.page_view = std::make_unique<PageViewHost>(std::move(textures), side);
    if (!app.open_worker) {
        if (auto started = open::OpenWorker::start()) app.open_worker = std::move(*started);
    }
}

}  // namespace zantorel::gui::app
