// Pinning folders to Home and the bookmark commands of the active document.
#include <algorithm>
#include <filesystem>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/app/edit_runner.hpp"
#include "zantorel/gui/chrome/frame.hpp"
#include "zantorel/gui/app/operations.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/settings/folders.hpp"

namespace zantorel::gui::app {

using app::App;

std::string folder_label(std::string_view path) {
    const std::filesystem::path folder{std::string(path)};
    const std::string name = folder.filename().string();
    return base::utf8_lossy(name.empty() ? path : std::string_view(name));
}

bool pin_folder(App& app, std::string_view path) {
    const std::expected<std::string, std::string> folder = settings::check_folder_path(path);
    if (!folder) {
        app.show_toast("Choose a folder on this computer to pin");
        return false;
    }
    const std::string title = folder_label(*folder);
    if (std::ranges::find(app.pinned_folders, *folder) != app.pinned_folders.end()) {
        app.show_toast_fmt("{folder} is already pinned to Home", {{"folder", title}});
        return true;
    }
    if (app.pinned_folders.size() >= settings::kPinnedFolderLimit) {
        app.show_toast_fmt("You can pin up to {n} folders. Unpin one first.",
                           {{"n", std::to_string(settings::kPinnedFolderLimit)}});
        return false;
    }
    app.pinned_folders.push_back(*folder);
    app.show_toast_fmt("Pinned {folder} to Home", {{"folder", title}});
    return true;
}

void choose_folder_to_pin(App& app) {
    app.show_file_dialog(pickers::pin_folder_request(), std::nullopt,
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

void add_bookmark(App& app) {
    const std::optional<ActiveDocument> active = active_document(app);
    if (!active) return;
    const std::uint64_t count = active->document ? active->document->summary().outline.size() : 0;
    apply_edit(app, engine::edits::AddBookmark{"Untitled", {}, count, active->page});
    show_bookmarks_panel(app);
}

void bookmarks_from_structure(App& app) {
    if (!active_document(app)) return;
    show_bookmarks_panel(app);
    apply_edit(app, engine::edits::BookmarksFromStructure{});
}

}  // namespace zantorel::gui::app
