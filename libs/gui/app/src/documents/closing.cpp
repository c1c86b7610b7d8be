#include "zantorel/gui/app/documents/closing.hpp"

#include "zantorel/gui/commands/save_targets.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/documents/last_session.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

using app::PendingAction;

std::optional<std::size_t> first_unsaved_tab(const app::App& app) {
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (tab_has_unsaved_changes(app, i)) return i;
    return std::nullopt;
}

// After the affected tab closed: a quit or a close of every tab asks about the next
// unsaved document; a quit without one ends.
void continue_after_close(app::App& app, Context& ctx, PendingAction action) {
    if ((action != PendingAction::Quit && action != PendingAction::CloseAll) || app.awaiting_save_prompt) return;
    if (first_unsaved_tab(app)) {
        app.awaiting_save_prompt = action;
        return;
    }
    if (action == PendingAction::Quit) install_pending_update(app, ctx);
}

void close_document_tab(app::App& app, engine::DocId id) {
    if (const auto index = tab_of(app, id)) close_tab(app, *index);
}

}  // namespace

void request_close_tab(app::App& app, std::size_t index) {
    if (index >= app.tabs.size()) return;
    if (!tab_has_unsaved_changes(app, index)) {
        close_tab(app, index);
        return;
    }
    app.awaiting_save_prompt = PendingAction::CloseTab;
    app.close_tab_document = app.tabs[index].doc_id;
}

void resume_pending_action(app::App& app, Context& ctx, SaveChoice choice) {
    const std::optional<PendingAction> pending = std::exchange(app.awaiting_save_prompt, std::nullopt);
    const std::optional<engine::DocId> close_target = std::exchange(app.close_tab_document, std::nullopt);
    if (!pending) return;
    const PendingAction action = *pending;
    std::optional<std::size_t> index;
    if (action == PendingAction::CloseTab) {
        // A close asked without naming its document is the active tab's (the tab strip
        // makes the tab it closes the active one).
        if (close_target)
            index = tab_of(app, *close_target);
        else if (app.active_tab && *app.active_tab < app.tabs.size())
            index = app.active_tab;
        if (!index) return;
    } else {
        index = first_unsaved_tab(app);
        if (!index) {
            if (action == PendingAction::Quit) install_pending_update(app, ctx);
            return;
        }
    }
    if (action == PendingAction::Quit) {
        if (choice == SaveChoice::Cancel)
            app.quitting_session.reset();
        else if (!app.quitting_session)
            app.quitting_session = app::capture_last_session(app);
    }
    const engine::DocId id = app.tabs[*index].doc_id;
    switch (choice) {
        case SaveChoice::Cancel: return;
        case SaveChoice::Save:
            app.active_tab = *index;
            (void)ctx;
            save_or_ask(app, id, [action, id](app::App& a) {
                close_document_tab(a, id);
                if (a.context) continue_after_close(a, *a.context, action);
            });
            return;
        case SaveChoice::DontSave:
            close_tab(app, *index);
            continue_after_close(app, ctx, action);
            return;
    }
}

void close_all_tabs(app::App& app) {
    // From the end, so that the tabs not visited yet keep their places.
    for (std::size_t i = app.tabs.size(); i-- > 0;)
        if (!tab_has_unsaved_changes(app, i)) close_tab(app, i);
    if (first_unsaved_tab(app)) app.awaiting_save_prompt = PendingAction::CloseAll;
}

bool prepare_quit(app::App& app) {
    if (first_unsaved_tab(app)) return true;
    remove_run_snapshots(app);
    return false;
}

void install_pending_update(app::App& app, Context& ctx) {
    // The install checks the whole download again, so it runs off the frame; once the
    // installer has taken over, the quit goes on as any quit (asking about documents
    // changed meanwhile).
    if (std::exchange(app.update.install_on_quit, false) &&
        updates::start_install(app.update, app.update_install, ctx.repainter(), [&app] {
            if (!app.context) return;
            if (prepare_quit(app)) app.awaiting_save_prompt = PendingAction::Quit;
            else install_pending_update(app, *app.context);
        }))
        return;
    app.quit_confirmed = true;
    WindowCommand close;
    close.kind = WindowCommandKind::Close;
    ctx.send_window_command(std::move(close));
}

void close_tab(App& app, std::size_t index) {
    if (index >= app.tabs.size()) return;
    const DocId id = app.tabs[index].doc_id;
    app.tabs.erase(app.tabs.begin() + static_cast<std::ptrdiff_t>(index));
    app.typed_input.erase(id);
    app.field_commits.erase(id);
    app.page_tools.erase(id);
    app.changed_on_disk.erase(id);
    discard_recovery_snapshot(app, id);
    if (const engine::OpenDocument* doc = app.engine.document(id); doc && doc->path()) {
        if (app.closed_tab_paths.size() == kClosedTabLimit) app.closed_tab_paths.erase(app.closed_tab_paths.begin());
        app.closed_tab_paths.push_back(*doc->path());
    }
    app.engine.remove_document(id);
    const std::size_t n = app.tabs.size();
    if (n == 0 || !app.active_tab) {
        app.active_tab.reset();
    } else if (*app.active_tab > index) {
        app.active_tab = *app.active_tab - 1;
    } else if (*app.active_tab >= n) {
        app.active_tab = n - 1;
    }
}

}  // namespace zantorel::gui::app
