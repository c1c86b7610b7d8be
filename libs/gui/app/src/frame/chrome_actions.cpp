#include "zantorel/gui/app/frame/chrome_actions.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "zantorel/base/desktop_open.hpp"
#include "zantorel/gui/chrome/tabs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/gui/home/reveal.hpp"

namespace zantorel::gui::app {

using namespace chrome;

namespace {

// The label of every page, read from the document when a typed page is looked up; none
// for a document without its object tree or with labels that don't read.
std::vector<std::string> page_labels_of(const engine::OpenDocument* doc) {
    if (!doc || !doc->editor()) return {};
    auto labels = organize::page_label_texts(doc->editor()->document);
    return labels ? std::move(*labels) : std::vector<std::string>{};
}

// The command whose row names a dialog the chrome opens directly.
std::string_view dialog_command(settings::Dialog dialog) {
    switch (dialog) {
        case settings::Dialog::Shortcuts: return "help.shortcuts";
        case settings::Dialog::Preferences: return "app.preferences";
        default: return {};
    }
}

canvas::DocumentTab* tab_showing(app::App& app, engine::DocId id) {
    const std::optional<std::size_t> index = tab_of(app, id);
    return index ? &app.tabs[*index] : nullptr;
}

struct Apply {
    app::App& app;
    void operator()(const RunCommand& a) const {
        // A tool item the palette offers that is no command answers its status.
        if (!engine::find_command(a.id)) return run_tool(app, a.id);
        app.run_command(a.id);
    }
    void operator()(const ShowHome&) const {
        app.active_tab.reset();
        app.combine.active = false;
    }
    void operator()(const ShowTab& a) const {
        if (const auto index = tab_of(app, a.document)) {
            app.active_tab = *index;
            app.combine.active = false;
        }
    }
    void operator()(const ShowCombine&) const {
        app.active_tab.reset();
        app.combine.active = true;
    }
    void operator()(const CloseCombine&) const { close_combine(app); }
    void operator()(const MoveTab& a) const {
        if (const auto index = tab_of(app, a.document)) app.move_tab(*index, a.to);
    }
    void operator()(const TabAction& a) const { apply_tab_action(app, a); }
    void operator()(const OpenRecentFile& a) const { open_file(app, a.path); }
    void operator()(const ShowOpenDialog&) const { show_open_dialog(app); }
    void operator()(const ShowDialog& a) const { show_dialog(app, dialog_command(a.dialog), a.dialog); }
    void operator()(const ChooseMode& a) const { apply_mode_tab(app, a.mode, true); }
    void operator()(const OpenPalette&) const { app.palette_open = true; }
    void operator()(const ClosePalette& a) const {
        app.palette_open = false;
        if (a.clear_query) app.palette_query.clear();
    }
    void operator()(const EditPaletteQuery& a) const { app.palette_query = a.query; }
    void operator()(const OpenToolPage& a) const { choose_tool_page(app, a.page); }
    void operator()(const ShowSidePanel& a) const { choose_side_panel(app.dock.settings, a.panel); }
    void operator()(const ToggleRailPanel& a) const { toggle_rail_panel(app.dock.settings, a.panel, a.selected); }
    void operator()(const ShowNotice& a) const { app.show_toast_text(a.text); }
    void operator()(const SetReadPanelWidth& a) const { app.read_panel_width = a.width; }
    void operator()(const ChangeView& a) const {
        if (canvas::DocumentTab* tab = tab_showing(app, a.document)) apply_view_change(*tab, a.change);
    }
    void operator()(const EditPageField& a) const {
        canvas::DocumentTab* tab = tab_showing(app, a.document);
        if (!tab) return;
        tab->page_field = a.text;
        if (a.submit) submit_page_field(*tab, page_labels_of(app.engine.document(a.document)));
    }
};

}  // namespace

ChromeView chrome_view(const app::App& app) {
    ChromeView v;
    v.tabs = app.tabs;
    v.active_tab = app.active_tab;
    v.engine = &app.engine;
    v.closed_tabs = app.closed_tab_paths;
    v.recent = app.recent;
    v.combine_session = app.combine.open;
    v.combine_in_front = app.combine.active;
    v.theme = app.theme;
    v.system_title_bar = app.system_title_bar;
    v.full_screen = app.full_screen;
    v.dock = &app.dock.settings;
    v.inspector_shown = is_panel_visible(app.dock.workspace.layout, Panel::Inspector);
    v.commands = command_context(app);
    v.read_panel_width = app.read_panel_width;
    v.palette_open = app.palette_open;
    v.palette_query = app.palette_query;
    if (app.checker.current) v.checker_results_for = app.checker.current->doc;
    return v;
}

void apply_chrome_actions(app::App& app, std::span<const chrome::ChromeAction> actions) {
    for (const ChromeAction& action : actions) std::visit(Apply{app}, action);
}

void apply_mode_tab(app::App& app, Mode mode, bool reveal) {
    change_mode(app.dock.settings, mode, reveal);
    for (const ModeEntry& entry : kModes)
        if (entry.mode == mode && entry.tool_page) {
            app.tool_page = std::string(*entry.tool_page);
            if (reveal) say_if_tool_page_not_built(app, *entry.tool_page);
        }
    if (reveal && app.active_tab && *app.active_tab < app.tabs.size()) app.tabs[*app.active_tab].organize = false;
}

void apply_tab_action(app::App& app, const TabAction& action) {
    switch (action.kind) {
        case TabAction::Kind::Close: {
            for (std::size_t i = 0; i < app.tabs.size(); ++i) {
                if (app.tabs[i].doc_id != action.document) continue;
                if (tab_has_unsaved_changes(app, i)) {
                    app.active_tab = i;
                    app.awaiting_save_prompt = app::PendingAction::CloseTab;
                    app.close_tab_document = action.document;
                } else {
                    close_tab(app, i);
                }
                return;
            }
            return;
        }
        case TabAction::Kind::ReopenClosed: reopen_closed_tab(app); return;
        case TabAction::Kind::Reveal: {
            const engine::OpenDocument* doc = action.document ? app.engine.document(*action.document) : nullptr;
            if (!doc || !doc->path()) return;
            reveal_in_file_manager(app, *doc->path());
            return;
        }
    }
}

void reopen_closed_tab(app::App& app) {
    if (app.closed_tab_paths.empty()) return;
    const std::string path = app.closed_tab_paths.back();
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        const engine::OpenDocument* doc = app.engine.document(app.tabs[i].doc_id);
        if (!doc || doc->path() != path) continue;
        app.active_tab = i;
        app.combine.active = false;
        std::erase(app.closed_tab_paths, path);
        return;
    }
    // A file read on the open worker arrives later: its path stays until its tab is added.
    open_file(app, path);
}

void reveal_in_file_manager(app::App& app, const std::string& path) {
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    const bool started = home::start_named_thread("zantorel-reveal", [path, notices = app.job_notices, repainter] {
        if (std::expected<void, std::string> shown = home::reveal_file(path); !shown) {
            notices->push(shown.error());
            if (repainter) repainter->request_repaint();
        }
    });
    if (!started) app.show_toast("Could not reveal the file in the system file manager");
}

void cycle_tab(App& app, bool forward) {
    chrome::TabPlaces places;
    places.document_tabs = app.tabs.size();
    places.combine_open = app.combine.open;
    places.active_tab = app.active_tab;
    places.combine_showing = app.combine.active;
    const std::optional<chrome::TabPlace> place = chrome::cycle_tab(places, forward);
    if (!place) return;
    if (place->tab) {
        app.active_tab = *place->tab;
        app.combine.active = false;  // a document tab is in front now
        return;
    }
    show_combine_view(app);
}

}  // namespace zantorel::gui::app
