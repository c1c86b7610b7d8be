// Pinning folders to Home and the bookmark commands of the active document.
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"

#include <algorithm>
#include <filesystem>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/chrome/frame.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/settings/folders.hpp"

namespace zantorel::gui::app {

using app::App;

bool pin_folder(App& app, std::string_view path) {
    const home::Pinning pinning = home::pin_folder(app.pinned_folders, path);
    switch (pinning.outcome) {
        case home::PinOutcome::Refused: app.show_toast("Choose a folder on this computer to pin"); return false;
        case home::PinOutcome::AlreadyPinned:
            app.show_toast_fmt("{folder} is already pinned to Home", {{"folder", pinning.title}});
            return true;
        case home::PinOutcome::Full:
            app.show_toast_fmt("You can pin up to {n} folders. Unpin one first.",
                               {{"n", std::to_string(settings::kPinnedFolderLimit)}});
            return false;
        case home::PinOutcome::Pinned: break;
    }
    app.show_toast_fmt("Pinned {folder} to Home", {{"folder", pinning.title}});
    return true;
}

void choose_folder_to_pin(App& app) {
    show_file_dialog(app, pickers::pin_folder_request(), std::nullopt,
                         [](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) pin_folder(a, base::utf8_lossy(paths.front().string()));
                         });
}

namespace {

// The active tab's document and current page, when a document tab is in front.
struct ActiveDocument {
    const engine::OpenDocument* document = nullptr;
    std::uint64_t page = 0;
};
std::optional<ActiveDocument> active_document(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return std::nullopt;
    const canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    return ActiveDocument{app.engine.document(tab.doc_id), tab.current_page};
}

void show_bookmarks_panel(App& app) { chrome::choose_side_panel(app.dock.settings, settings::RightPanel::Bookmarks); }

}  // namespace

void apply_home_actions(App& app, const home::HomeActions& actions) {
    if (actions.run_command) app.run_command(*actions.run_command);
    if (actions.open_tool) choose_tool_page(app, *actions.open_tool);
    if (actions.show_open_dialog) show_open_dialog(app);
    if (actions.pin_folder) choose_folder_to_pin(app);
    if (actions.unpin) home::unpin_folder(app.pinned_folders, *actions.unpin);
    if (actions.toggle_expanded) home::toggle_expanded(app.pinned_folders, *actions.toggle_expanded);
    if (actions.open_path) focus_or_open_file(app, *actions.open_path);
    if (actions.remove_recent)
        std::erase_if(app.recent, [&](const settings::RecentFile& f) { return f.path == *actions.remove_recent; });
    if (actions.clear_recent) app.run_command("file.clear_recent");
}

void add_bookmark(App& app) {
    const std::optional<ActiveDocument> active = active_document(app);
    if (!active) return;
    const std::uint64_t count = active->document ? active->document->summary().outline.size() : 0;
    const engine::DocId doc = app.tabs[*app.active_tab].doc_id;
    // The new bookmark opens in its title editor once the document has it.
    start_edit(app, engine::edits::AddBookmark{"Untitled", {}, count, active->page}, [doc, count](App& a) {
        if (const std::optional<std::uint64_t> revision = a.document_revision(doc))
            a.bookmark_rename = panels::BookmarkRename{doc, *revision, {count}, "Untitled"};
    });
    show_bookmarks_panel(app);
}

void bookmarks_from_structure(App& app) {
    if (!active_document(app)) return;
    show_bookmarks_panel(app);
    start_edit(app, engine::edits::BookmarksFromStructure{});
}

}  // namespace zantorel::gui::app
