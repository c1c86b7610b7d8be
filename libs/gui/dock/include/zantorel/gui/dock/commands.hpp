// Dock commands: the JSON entry through which every change of the workspace arrangement
// passes, the user's own drags and menu choices as well as the control channel's requests.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/dock/workspace.hpp"

namespace zantorel::gui {

// The side panel the Inspector shows.
enum class RightPanel : std::uint8_t {
    Comments,
    Bookmarks,
    Pages,
    Fields,
    Layers,
    Attachments,
    Signatures,
    Accessibility,
    Tags,
    Search,
    Compare,
};

// The workspace mode of the mode bar.
enum class Mode : std::uint8_t { All, Read, Edit, Convert, Sign };

// The application fields kept in step with the workspace.
struct DockSettings {
    bool docking_left_open = true;              // Tools is shown
    std::optional<RightPanel> docking_right;    // the Inspector's side panel; none: Inspector closed
    bool comments_panel_closed = false;
    bool right_panel_closed = false;
    Mode workspace_mode = Mode::All;
    std::optional<RightPanel> saved_docking_right;  // put aside while Read mode is active
    std::vector<Panel> reveal_queue;                // panels to bring to the front of their groups
    bool operator==(const DockSettings&) const = default;
};

// The workspace with the fields that follow it, changed together or not at all.
struct DockState {
    Workspace workspace = default_workspace_layout();
    DockSettings settings;
    bool operator==(const DockState&) const = default;
};

// Writes the settings back from what the layout shows: Tools open when it is in the layout,
// the Inspector's side panel cleared when the Inspector left the layout, Comments chosen
// (and the Inspector queued for revealing) when it came in.
void sync_settings_with_layout(DockSettings& settings, const DockLayout& layout);

// Shows or hides Tools as the settings say, then the Inspector only when that worked.
DockMessage follow_settings(Workspace& workspace, const DockSettings& settings);

// Applies one dock command ({"action": ...} or {"operation": ...}), or with `reset` restores
// the default arrangement. Answers {"docking": workspace}, or a message with nothing changed.
std::expected<tavrin::ui::Json, std::string> apply_dock_command(DockState& state, bool reset,
                                                                const tavrin::ui::Json& command);

}  // namespace zantorel::gui
