// The command menus: every command of the catalogue whose menu group is the menu's
// name, in catalogue order, with its label, shortcut text and enabled state.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/commands/availability.hpp"

namespace zantorel::gui::chrome {

// The submenus of the main menu, in their order (English titles; translate to show).
inline constexpr std::array<std::string_view, 5> kMenuGroups{"File", "Edit", "Pages", "View", "Help"};

// One entry of a command menu.
struct MenuItem {
    enum class Kind : std::uint8_t {
        Command,       // runs the command when clicked
        RecentFiles,   // "Open Recent" as a submenu of the recent documents
    };
    Kind kind = Kind::Command;
    const engine::Command* command = nullptr;
    std::string label;     // translated
    std::string shortcut;  // translated shortcut text, empty without one
    bool enabled = true;
};

// The entries of the menu `group` for the current state. "Open Recent" is a submenu
// while the recent-files list has entries, else a disabled entry without shortcut.
std::vector<MenuItem> command_menu_items(const commands::CommandContext& context, std::string_view group,
                                         bool has_recent_files, bool mac_style = false);

// The translated label of a command as menus show it: the undo and redo labels
// name the edit they undo or redo.
std::string command_menu_label(const commands::CommandContext& context, const engine::Command& command);

// The template ("Open a PDF ({key})", already translated) with {key} replaced by the
// command's shortcut text; empty for an unknown command or one without a shortcut.
std::string command_hover_text(std::string_view template_text, std::string_view command_id, bool mac_style = false);

}  // namespace zantorel::gui::chrome
