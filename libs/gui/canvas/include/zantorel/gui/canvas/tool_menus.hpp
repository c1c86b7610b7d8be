// The menus of the page view's quick tool bar: the three groups of comment tools and the
// Fill & Sign tools, drawn inside an open pop-up. A click on a row hands back the tool's
// command id; the caller runs it and the menu closes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::canvas {

// One tool of a menu: its number in its table, icon, English label and command id.
struct ToolEntry {
    std::uint8_t number = 0;
    std::string_view icon;
    std::string_view label;
    std::string_view command;
};

inline constexpr std::size_t kCommentToolCount = 19;
inline constexpr std::size_t kCommentToolGroups = 3;

// The comment tools by number (0 "Add a sticky note" to 18 "Eraser").
std::span<const ToolEntry> comment_tools();
// The Fill & Sign tools by number (0 "Add text" to 7 "Initials").
std::span<const ToolEntry> fill_sign_tools();
// The numbers of a group's tools in menu order; empty for another group.
std::span<const std::uint8_t> comment_tool_group_order(std::size_t group);
// The group of a comment tool: 0 notes, 1 text markup, 2 drawing; numbers out of range
// count as group 0.
std::size_t comment_tool_group_of(std::uint8_t tool);
// The Fill & Sign menu's rows: Add text, Cross, Checkmark, Dot, Line, Date.
std::span<const std::uint8_t> fill_sign_menu_order();

// One 180 x 28 point row: icon, label, and the check mark when `active`. True on a click.
bool tool_menu_row(Context& ui, const ToolEntry& tool, bool active, Color32 text, Color32 accent);

// The rows of comment tool group `group`; `active_tool` is the comment tool in use, if
// a comment tool is. The command id of the chosen row.
std::optional<std::string_view> comment_tool_menu(Context& ui, std::size_t group,
                                                  std::optional<std::uint8_t> active_tool, Color32 text,
                                                  Color32 accent);
// Draws the signature and initials section and gives the command chosen in it.
using SectionView = std::function<std::optional<std::string>(Context&)>;
// The Fill & Sign rows, a separator, and the signature and initials section (none: a
// line saying saved signatures are not available yet).
std::optional<std::string> fill_sign_menu(Context& ui, std::optional<std::uint8_t> active_tool,
                                          const ThemePalette& palette, const SectionView& section);

}  // namespace zantorel::gui::canvas
