// Connects opening to the App: the open hooks, the page view of the active tab with its
// textures and raster sources, and the prompt cards.
#include <cmath>
#include <map>
#include <utility>

#include "zantorel/base/log.hpp"
#include "zantorel/engine/input_kind.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/app/opening.hpp"
#include "zantorel/gui/open/worker.hpp"
#include "zantorel/gui/shell/gl_textures.hpp"

namespace zantorel::gui::app {

using namespace open;

namespace {

struct PromptCards;

// The page view's side of the App: textures on the window's context, one raster
// source per open document, and clicks on links.
class PageViewHost final : public canvas::PageViewApp {
public:
    explicit PageViewHost(int max_texture_side) : max_texture_side_(max_texture_side) {
        hooks_.page_handlers = [this](Context& ui, canvas::DocumentTab& tab, const canvas::PageLayerCall& call) {
            follow_clicked_link(ui, tab, call);
        };
    }
    void set_prompts(std::shared_ptr<PromptCards> cards) { cards_ = std::move(cards); }

    void draw(App& app, Context& ui) {
        app_ = &app;
        if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
        const std::size_t index = *app.active_tab;
        canvas::DocumentTab& tab = app.tabs[index];
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        if (!doc) return;
        if (!textures_) textures_ = std::make_unique<shell::GlTextureFactory>(max_texture_side_);
        forget_closed(app);
        tab.begin_frame();
        canvas::handle_view_keys(tab, ui);
        canvas::page_view(*this, index, ui);
        if (canvas::RasterSource* source = source_for(*doc)) {
            const canvas::RasterServices services{*textures_, ui.repainter().get(), {}, {}};
            canvas::plan_render_requests(tab, 1.0f, page_geometry(tab.doc_id), *source, services);
        }
    }

    canvas::DocumentTab* tab(std::size_t index) override {
        return app_ && index < app_->tabs.size() ? &app_->tabs[index] : nullptr;
    }
    const engine::OpenDocument* document(engine::DocId id) override { return app_ ? app_->engine.document(id) : nullptr; }
    std::span<const canvas::PageGeometry> page_geometry(engine::DocId id) override {
        const engine::OpenDocument* doc = document(id);
        if (!doc) return {};
        Pages& pages = pages_[id];
        if (!pages.filled || pages.revision != doc->revision()) {
            pages.list = app::page_geometries(doc->summary());
            pages.revision = doc->revision();
            pages.filled = true;
        }
        return pages.list;
    }
    canvas::PageViewState state() override {
        canvas::PageViewState s;
        s.prompt_open = app_ && app_->prompt_open();
        s.command_palette_open = app_ && app_->palette_open;
        s.max_texture_side = textures_ ? textures_->max_side() : 0;
        return s;
    }
    const canvas::PageViewHooks& hooks() override { return hooks_; }
    void apply_notice_request(engine::DocId, const canvas::NoticeRequest&) override {}

private:
    struct Pages {
        std::uint64_t revision = 0;
        bool filled = false;
        std::vector<canvas::PageGeometry> list;
    };

    canvas::RasterSource* source_for(const engine::OpenDocument& doc) {
        if (!doc.render()) return nullptr;
        auto& entry = sources_[doc.id()];
        if (!entry.source || entry.pool != doc.render()) {
            entry.pool = doc.render();
            entry.source = std::make_unique<canvas::PoolRasterSource>(*doc.render());
        }
        return entry.source.get();
    }

    void forget_closed(App& app) {
        std::erase_if(sources_, [&](const auto& e) { return !app.engine.document(e.first); });
        std::erase_if(pages_, [&](const auto& e) { return !app.engine.document(e.first); });
    }

    struct Source {
        render::RenderPool* pool = nullptr;
        std::unique_ptr<canvas::PoolRasterSource> source;
    };

    // A click (press and release in place) on a link of the page, with the select or
    // hand tool: see follow_link_target.
    void follow_clicked_link(Context& ui, canvas::DocumentTab& tab, const canvas::PageLayerCall& call);

    int max_texture_side_;
    App* app_ = nullptr;
    std::shared_ptr<PromptCards> cards_;
    std::optional<Vec2> press_at_;  // where the primary button went down on a page
    std::unique_ptr<shell::GlTextureFactory> textures_;
    std::map<engine::DocId, Source> sources_;
    std::map<engine::DocId, Pages> pages_;
    canvas::PageViewHooks hooks_;
};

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

// The save prompt's record for what the App waits to do.
PendingClose pending_close_of(const App& app, app::PendingAction action) {
    switch (action) {
        case app::PendingAction::CloseTab: {
            if (app.close_tab_document) return PendingClose{*app.close_tab_document};
            if (app.active_tab && *app.active_tab < app.tabs.size()) return PendingClose{app.tabs[*app.active_tab].doc_id};
            return PendingClose{engine::DocId{}};
        }
        case app::PendingAction::Quit: return PendingClose{AppAction::Quit};
        case app::PendingAction::InstallUpdate: return PendingClose{AppAction::InstallUpdate};
        case app::PendingAction::CloseAll: return PendingClose{AppAction::CloseAll};
    }
    return PendingClose{AppAction::Quit};
}

bool same_waiting(const PendingClose& a, const PendingClose& b) { return a.waiting == b.waiting; }

// The tab the save prompt asks about: the named document's, or for an action of the
// whole program the first tab with unsaved changes.
std::optional<std::size_t> save_prompt_tab(const App& app, const PendingClose& record) {
    if (const auto* id = std::get_if<engine::DocId>(&record.waiting)) {
        for (std::size_t i = 0; i < app.tabs.size(); ++i)
            if (app.tabs[i].doc_id == *id) return i;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tab_has_unsaved_changes(i)) return i;
    return std::nullopt;
}

SavePromptAnswer save_prompt_answer(SaveAnswer answer) {
    switch (answer) {
        case SaveAnswer::DontSave: return SavePromptAnswer::DontSave;
        case SaveAnswer::Save: return SavePromptAnswer::Save;
        case SaveAnswer::Cancel: break;
    }
    return SavePromptAnswer::Cancel;
}

// The prompt cards' answers: the open password here, the rest as far as they are built.
class OpeningPromptOperations final : public UnavailablePromptOperations {
public:
    OpeningPromptOperations(App& app, Context& ctx) : app_(app), ctx_(ctx) {}
    std::optional<std::string> answer_open_password(PendingPassword, std::optional<SecretText> password) override {
        std::optional<std::string> typed;
        if (password) typed = std::string(password->view());
        submit_password(app_, std::move(typed));
        return std::nullopt;
    }
    std::optional<std::string> answer_unlock(PendingUnlock record, std::optional<SecretText> password) override {
        std::optional<std::string> typed;
        if (password) typed = std::string(password->view());
        if (submit_unlock(app_, record.document, record.name, std::move(typed), record.waiting_command))
            next_unlock = PendingUnlock{record.name, SecretText(), std::string(kWrongPassword), record.document,
                                        record.waiting_command};
        return std::nullopt;
    }
    std::optional<std::string> answer_local_link(PendingLocalLink record, LinkAnswer answer) override {
        answer_remote_link_prompt(app_, std::move(record), answer == LinkAnswer::Allow);
        return std::nullopt;
    }
    std::optional<std::string> save_prompt_document(const PendingClose& record) override {
        const std::optional<std::size_t> tab = save_prompt_tab(app_, record);
        if (!tab) return std::nullopt;
        const engine::OpenDocument* doc = app_.engine.document(app_.tabs[*tab].doc_id);
        if (!doc) return std::nullopt;
        return doc->name();
    }
    // The App's own answer takes its waiting action out and saves, closes or quits.
    std::optional<std::string> resume_pending_action(PendingClose, SaveAnswer answer) override {
        if (app_.hooks.resume_pending_action)
            app_.hooks.resume_pending_action(app_, ctx_, save_prompt_answer(answer));
        else if (answer == SaveAnswer::Cancel)
            app_.awaiting_save_prompt.reset();
        return std::nullopt;
    }
    std::optional<PendingUnlock> next_unlock;  // asked again after a wrong password

private:
    App& app_;
    Context& ctx_;
};

// The prompt records the cards draw, kept in step with the App's password prompt.
struct PromptCards {
    Prompts prompts;
    std::uint64_t raised = 0;
    const void* shown_bytes = nullptr;  // the bytes of the App's prompt the card stands for

    void draw(App& app, Context& ctx) {
        sync(app);
        OpeningPromptOperations operations(app, ctx);
        for (std::string& message : draw_prompts(ctx, prompts, operations)) app.show_toast_text(std::move(message));
        if (operations.next_unlock) prompts.unlock = std::move(operations.next_unlock);
        sync(app);
    }

    void sync(App& app) {
        sync_save_prompt(app);
        sync_password(app);
    }

    // The save card stands for the App's waiting action: it shows while one waits and
    // asks about the document that action names.
    void sync_save_prompt(const App& app) {
        if (!app.awaiting_save_prompt) {
            prompts.close.reset();
            return;
        }
        PendingClose wanted = pending_close_of(app, *app.awaiting_save_prompt);
        if (!prompts.close || !same_waiting(*prompts.close, wanted)) prompts.close = std::move(wanted);
    }

    void sync_password(App& app) {
        if (!app.password_prompt) {
            prompts.password.reset();
            return;
        }
        const app::PasswordPrompt& p = *app.password_prompt;
        // A new prompt (or the same one asked again) starts with an empty field.
        const void* bytes = p.source.bytes.view().data();
        if (!prompts.password || prompts.password->name != p.name || prompts.password->error != p.message ||
            shown_bytes != bytes) {
            prompts.password = PendingPassword{p.name, SecretText(), p.message, ++raised};
            shown_bytes = bytes;
        }
    }
};

void PageViewHost::follow_clicked_link(Context& ui, canvas::DocumentTab& tab, const canvas::PageLayerCall& call) {
    const PointerState& pointer = ui.input().pointer;
    if (!app_ || !cards_ || !call.input_allowed || !pointer.latest) return;
    const Vec2 at = *pointer.latest;
    if (!call.drawn.rect.contains(at)) return;
    if (pointer.was_pressed(PointerButton::Primary)) press_at_ = first_press_position(ui.input(), PointerButton::Primary);
    if (!pointer.was_released(PointerButton::Primary) || !press_at_) return;
    const Vec2 from = *std::exchange(press_at_, std::nullopt);
    constexpr float click_slop = 4;
    if (std::abs(from.x - at.x) > click_slop || std::abs(from.y - at.y) > click_slop) return;
    using Tool = app::CanvasTool::Kind;
    if (app_->canvas_tool.kind != Tool::Select && app_->canvas_tool.kind != Tool::Hand) return;
    const engine::OpenDocument* doc = app_->engine.document(tab.doc_id);
    if (!doc) return;
    const std::span<const canvas::PageGeometry> pages = page_geometry(tab.doc_id);
    if (call.page >= pages.size()) return;
    for (const engine::LinkRecord& link : doc->links()) {
        const engine::LinkTarget& target = link.target;
        if (link.page != call.page || (!target.uri && !target.file && !target.page)) continue;
        const std::array<float, 4> rect{static_cast<float>(link.rect.x0), static_cast<float>(link.rect.y0),
                                        static_cast<float>(link.rect.x1), static_cast<float>(link.rect.y1)};
        const Rect area = canvas::page_rect_to_screen(call.drawn.rect, call.drawn.rotation, pages, call.page, rect);
        if (!area.contains(at) || !area.contains(from)) continue;
        follow_link_target(*app_, cards_->prompts, tab, target, pages);
        return;
    }
}

}  // namespace

void install_opening(App& app, int max_texture_side) {
    auto& h = app.hooks;
    h.open_file = [](App& a, const std::string& path) {
        base::log_info("zantorel", "open " + path);
        open_file(a, path);
    };
    h.apply_linked_destination = apply_linked_destination;
    h.add_document_tab = add_document_tab;
    auto host = std::make_shared<PageViewHost>(max_texture_side);
    h.page_view = [host](App& a, Context& ctx, Rect&) { host->draw(a, ctx); };
    if (!h.draw_prompts) {
        auto cards = std::make_shared<PromptCards>();
        h.draw_prompts = [cards](App& a, Context& ctx, Rect&) { cards->draw(a, ctx); };
        h.request_unlock = [cards](App& a, std::optional<std::string> command) {
            request_unlock(a, cards->prompts, std::move(command));
        };
        h.other_prompt_open = [cards, before = std::move(h.other_prompt_open)](const App& a) {
            const Prompts& p = cards->prompts;
            return p.unlock || p.link || p.local_link || (before && before(a));
        };
        host->set_prompts(cards);
    }
    if (!app.open_worker) {
        if (auto started = OpenWorker::start()) app.open_worker = std::move(*started);
    }
}

}  // namespace zantorel::gui::app
