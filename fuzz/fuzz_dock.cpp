// links: zt_gui_dock
// Reads a workspace and dock actions from JSON and applies them: whatever the input, a layout
// is left either valid or exactly as it was, and a workspace likewise.
//
// Input: one JSON array [workspace, action or command, ...]; any other JSON value is read as
// a workspace and as an action on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zantorel/gui/dock/commands.hpp"

namespace {

using namespace zantorel::gui;
using tavrin::ui::Json;

void check(bool condition) {
    if (!condition) std::abort();
}

void apply_to_layout(DockLayout& layout, const DockAction& action) {
    bool valid = tavrin::ui::validate_layout_bounds(layout).has_value();
    DockLayout before = layout;
    if (layout.apply(action)) {
        check(tavrin::ui::validate_layout_bounds(layout).has_value());
    } else {
        check(layout == before);
    }
    before = layout;
    auto rules = [](Panel panel) { return panel_capabilities(panel); };
    if (layout.apply_checked(action, rules))
        check(tavrin::ui::validate_layout_bounds(layout).has_value());
    else
        check(layout == before);
    // Hiding and showing again through a remembered place.
    if (!valid) return;
    for (Panel panel : kAllPanels) {
        auto location = layout.locate(panel);
        if (!location) continue;
        DockLayout hidden = layout;
        if (!hidden.apply(DockAction::Close{panel})) continue;
        DockLayout before_restore = hidden;
        if (hidden.restore(panel, *location))
            check(tavrin::ui::validate_layout_bounds(hidden).has_value());
        else
            check(hidden == before_restore);
    }
}

void apply_to_workspace(Workspace& workspace, const DockAction& action) {
    Workspace before = workspace;
    if (apply_workspace_action(workspace, action))
        check(validate_workspace_layout(workspace).has_value());
    else
        check(workspace == before);
}

void run_command(DockState& state, const Json& command) {
    DockState before = state;
    if (auto reply = apply_dock_command(state, false, command)) {
        check(validate_workspace_layout(state.workspace).has_value());
        check(tavrin::ui::deserialize<Workspace>(reply->at("docking")).has_value());
    } else {
        check(state == before);
    }
}

void round_trip(const Workspace& workspace) {
    if (!validate_workspace_layout(workspace)) return;  // finite numbers only
    auto again = tavrin::ui::deserialize<Workspace>(tavrin::ui::serialize(workspace));
    check(again.has_value() && *again == workspace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input = Json::parse(data, data + size, nullptr, false);
    if (input.is_discarded()) return 0;
    const Json* first = input.is_array() && !input.empty() ? &input[0] : &input;
    auto workspace = tavrin::ui::deserialize<Workspace>(*first);
    if (!workspace) workspace = default_workspace_layout();
    round_trip(*workspace);
    DockLayout layout = workspace->layout;
    DockState state{*workspace, {}};
    state.settings.docking_right = RightPanel::Comments;
    std::size_t start = input.is_array() ? 1 : 0;
    std::size_t end = input.is_array() ? input.size() : 1;
    for (std::size_t i = start; i < end; ++i) {
        const Json& item = input.is_array() ? input[i] : input;
        if (auto action = tavrin::ui::deserialize<DockAction>(item)) {
            apply_to_layout(layout, *action);
            apply_to_workspace(*workspace, *action);
        }
        run_command(state, item);
    }
    return 0;
}
