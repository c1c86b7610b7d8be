// The workspace: the dock layout of the document view, Tools and the Inspector, and the
// places that hidden panels return to. Every change is one transaction: validate, change a
// copy, validate the copy, commit; a failure leaves the workspace as it was and returns its
// message (plain English, not translated).
#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/gui/dock/panel.hpp"

namespace zantorel::gui {

using DockMessage = std::expected<void, std::string>;

struct Workspace {
    DockLayout layout;
    // Panels not in the layout, each with the place it had when it was hidden.
    std::vector<std::pair<Panel, DockLocation>> hidden;

    bool operator==(const Workspace&) const = default;

    // Puts Tools left of the document view, or right of the Inspector (of the document view
    // when the Inspector is not shown). A hidden Tools panel stays hidden with its new place.
    DockMessage set_tools_side(bool right);
    // True when Tools stands (or, hidden, would return) on the right.
    bool tools_panel_location() const;
};

// The widths of Tools and the Inspector in the default workspace, in points, and the
// gap of the splitter beside each.
inline constexpr float kToolsDockWidth = 272;
inline constexpr float kInspectorDockWidth = 330;
inline constexpr float kDockSplitterWidth = 4;

// Tools 272 points wide on the left, the document view, the Inspector 330 points wide on the right.
Workspace default_workspace_layout();

// The application's acceptance rules for a workspace.
DockMessage validate_workspace_layout(const Workspace& workspace);

// Applies one dock action under the panel rules, remembering the place of a closed panel.
DockMessage apply_workspace_action(Workspace& workspace, const DockAction& action);

// Shows a panel where it was last shown (beside the document view when that place is gone),
// or hides it.
DockMessage set_panel_open(Workspace& workspace, Panel panel, bool open);

// The panel is the active tab of its group or window, or an open stack entry.
bool is_panel_visible(const DockLayout& layout, Panel panel);

// Brings the queued panels that are in the layout to the front of their groups, in queue
// order, and empties the queue. Failures are dropped.
void reveal_pending_panels(Workspace& workspace, std::vector<Panel>& queue);

// The layout the dock draws: without the Inspector while no document is active.
DockLayout layout_to_draw(const Workspace& workspace, bool document_active);

// A split path of the drawn layout (without the Inspector) as a path of the stored layout;
// nothing when the split cannot be found.
std::optional<std::vector<bool>> translate_split_path(const DockLayout& drawn, const DockLayout& stored,
                                                       const std::vector<bool>& path);

}  // namespace zantorel::gui

template <>
struct tavrin::ui::JsonForm<zantorel::gui::Workspace> {
    static Json write(const zantorel::gui::Workspace& workspace);
    // Missing members come from the default workspace.
    static JsonResult<zantorel::gui::Workspace> read(const Json& json);
};
