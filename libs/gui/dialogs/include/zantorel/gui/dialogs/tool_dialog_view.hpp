// The tool dialog card and the dialogs drawn in it. The views read the App's dialog
// records through `ToolDialogInput` and write what the user answered into the frame's
// `DialogRequests`; the App's host carries the requests out after the drawing.
#pragma once

#include "zantorel/gui/dialogs/credits.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"

namespace zantorel::gui {

class Context;

// The modal card "dialog" with the dialog named by `requests.dialog` in it; a dismissal
// of the card sets `requests.dismissed`.
void show_tool_dialog(Context& ctx, ToolDialogInput& input, DialogRequests& requests);
// The card's content: the dialog of the kind, at least its minimum width wide. A kind
// not drawn here closes at once.
void draw_tool_dialog(Context& ctx, ToolDialogInput& input, DialogRequests& requests);

// The credits tabs of the About dialog over the given tables.
void show_contributors(Context& ctx, std::span<const Contributor> contributors, std::uint64_t total_commits);
void show_models(Context& ctx, std::span<const ModelCredit> models, std::uint64_t total_commits);

}  // namespace zantorel::gui
