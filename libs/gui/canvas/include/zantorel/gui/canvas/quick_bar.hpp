// The page view's quick tool bar: Select, Hand, the three comment-tool group buttons with
// their menus, and Fill & Sign with its menu and its text size. It reads what the App
// tells it and hands back what the user asked for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"

namespace zantorel::gui::canvas {

// The tool in use as the bar sees it.
enum class QuickTool : std::uint8_t { Select = 0, Hand = 1, Comment = 2, FillSign = 6, Other = 255 };

struct QuickBarState {
    QuickTool tool = QuickTool::Select;
    std::uint8_t tool_kind = 0;                   // the comment or Fill & Sign tool's number
    std::array<std::uint8_t, 3> group_tools = {0, 2, 6};  // the tool each group button shows
    double fill_text_size = 10;
    settings::CommentStyles comment_styles;  // the comment tools' styles
    bool keep_tool_selected = false;
    // The signature and initials section under the Fill & Sign menu's rows.
    std::function<std::optional<std::string>(Context&)> signature_section = {};
};

struct QuickBarRequests {
    std::optional<QuickTool> tool;       // Select or Hand chosen
    std::optional<std::string> command;  // a command id to run
    std::optional<double> fill_text_size;
    std::optional<settings::CommentStyles> comment_styles;  // the style panel changed them
    std::optional<bool> keep_tool_selected;
    std::optional<std::array<double, 3>> restyle;  // the colour picked, for the selected comment
};

inline constexpr double kMinFillTextSize = 4;
inline constexpr double kMaxFillTextSize = 300;

// What a primary click on group button `group` does: run its tool's command while the
// group is not in use, else open or close its menu.
enum class GroupClick : std::uint8_t { RunTool, ToggleMenu };
GroupClick group_button_click(const QuickBarState& state, std::size_t group);
// Whether group button `group` shows selected: a comment tool of that group is in use.
bool group_selected(const QuickBarState& state, std::size_t group);
// The Fill & Sign button's icon: its tool's while Fill & Sign is in use, else "pen-line".
std::string_view fill_sign_icon(const QuickBarState& state);
// Whether the "Font size:" field shows: Fill & Sign with its text or date tool.
bool fill_text_size_shown(const QuickBarState& state);

// The style panel of the comment tool in use, after the bar's rule: Keep tool selected,
// its colour, fill, opacity and line thickness.
void comment_style_slot(Context& ui, const QuickBarState& state, QuickBarRequests& out);

QuickBarRequests quick_tool_bar(Context& ui, const QuickBarState& state, const ThemePalette& palette);

}  // namespace zantorel::gui::canvas
