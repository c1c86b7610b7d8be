// Folders pinned to Home, what the Home view asked for, and the bookmark commands of the
// active document.
#pragma once

#include <string_view>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/home/view.hpp"

namespace zantorel::gui::app {

// Pins a folder to Home and says so in a toast: refused when the path is not an
// absolute folder path or eight folders are pinned; true when the folder is pinned
// afterwards (newly or already).
bool pin_folder(app::App& app, std::string_view path);
// The folder dialog "Pin a folder to Home"; the chosen folder is pinned.
void choose_folder_to_pin(app::App& app);
// Applies what the user asked for in the Home view.
void apply_home_actions(app::App& app, const home::HomeActions& actions);

// "Untitled", the last top-level bookmark, pointing at the current page; the side
// panel shows the bookmarks.
void add_bookmark(app::App& app);
// The side panel shows the bookmarks, then bookmarks are made from the document's
// structure.
void bookmarks_from_structure(app::App& app);

}  // namespace zantorel::gui::app
