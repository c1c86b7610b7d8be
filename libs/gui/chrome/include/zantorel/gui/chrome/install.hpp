// The drawn chrome of the main window: the tab strip with the document tabs, the mode
// bar with the main menu, the side rail and the command palette, installed as the
// frame's layers of an App.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/chrome/frame.hpp"
#include "zantorel/gui/chrome/palette.hpp"
#include "zantorel/gui/chrome/tabs.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/shell/app.hpp"

namespace zantorel::gui::chrome {

// The heights of the two bars and the width of the rail, in points.
inline constexpr float kTabStripHeight = 38;
inline constexpr float kModeBarHeight = 48;
inline constexpr float kRailWidth = 48;
// How far below the window's top the palette's top edge sits.
inline constexpr float kPaletteTop = 96;
inline constexpr float kPaletteContentWidth = 560;

// Sets the App's chrome layers: tab strip, mode bar, side rail, the Read panel's
// splitter and the command palette. `captions` is given where the program draws its own
// window frame (none on Linux, where the window manager draws the title bar). Where no
// command dispatcher is installed yet, "view.palette" still toggles the palette.
void install_chrome(shell::App& app, std::optional<CaptionLayout> captions = std::nullopt);

// What command availability depends on in the App's present state.
commands::CommandContext command_context(const shell::App& app);

// The mode bar's switch: stores the mode, selects the mode's tool page and, with
// `reveal`, shows the Tools panel and leaves the page organiser of the active tab.
void set_mode(shell::App& app, Mode mode, bool reveal);

// Carries out a tab's close button or context-menu request. Closing a tab with unsaved
// changes asks first (the save prompt); nothing is discarded here.
void apply_tab_action(shell::App& app, const TabAction& action);

// The entries of a document tab's context menu, drawn inside the open menu: "Close Tab",
// "Reopen Closed Tab" (enabled while `closed_tabs` is not empty) and "Reveal in File
// Explorer" (enabled when the document has a file). A click stores the request for
// `doc` in `action` and closes the menu.
void tab_context_menu(std::optional<TabAction>& action, engine::DocId doc, std::span<const std::string> closed_tabs,
                      bool has_file);

// The most recently closed document again: its tab when one shows the file, else the
// file opened anew. The path leaves the closed-tab list once a tab shows it.
void reopen_closed_tab(shell::App& app);

// Shows the folder holding `path` in the desktop's file manager; the message to show
// when that fails ("The file no longer exists" for a file that is gone).
std::optional<std::string> reveal_in_file_manager(const std::string& path);

// Closes the Combine files view (the Combine tab's close button).
void close_combine(shell::App& app);

}  // namespace zantorel::gui::chrome
