// The workspace operations that the chrome and the commands share: running a tool card
// or palette entry, the tools page, the workspace mode and the side panel.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Starts what a tools-catalogue card or a palette entry names: a command (asking for a
// file first when it needs a document and none is shown), or the status toast of an id
// that is no command.
void run_tool(app::App& app, std::string_view id);

// Switches the workspace mode; with `select_tool_page` the mode's tools page is shown.
void set_mode(app::App& app, Mode mode, bool select_tool_page);

// Chooses the panel the Inspector shows, or closes it.
void set_side_panel(app::App& app, std::optional<RightPanel> panel);

// Stores the reading colours and gives them to every open document; a tab whose pages
// now look different draws them again.
void set_reading_colors(app::App& app, const render::ReadingColors& colors);

// Opens the Tools panel.
void show_tools_panel(app::App& app);

// Whether the Tools panel or the page view has something to show for a tools page.
bool tool_page_is_built(std::string_view page);

// Says "{label} is not available yet" for a tools page with nothing to show yet.
void say_if_tool_page_not_built(app::App& app, std::string_view page);

// A tools page the user chose: it is shown, and one with nothing to show yet says
// "{label} is not available yet" instead of leaving the panel empty without a word.
void choose_tool_page(app::App& app, std::string page);

// True when none of the texts holds a Bates number token.
bool has_no_bates_token(std::span<const std::string> texts);

}  // namespace zantorel::gui::app
