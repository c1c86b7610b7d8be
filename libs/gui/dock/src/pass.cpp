#include "zantorel/gui/dock/pass.hpp"

#include <optional>

#include "surface_host.hpp"

namespace zantorel::gui {

namespace {

void notify(const ToastWithError& toast, std::string_view text, std::string_view error) {
    if (toast) toast(text, error);
}

// `validate_workspace_layout` of a workspace that is drawn in every frame: the last one
// found valid is kept, and an equal one needs no new check.
DockMessage checked_workspace_layout(const Workspace& workspace) {
    thread_local std::optional<Workspace> last_valid;
    if (last_valid && *last_valid == workspace) return {};
    DockMessage ready = validate_workspace_layout(workspace);
    if (ready) last_valid = workspace;
    return ready;
}

// The workspace taken out of the state, valid and in step with the settings; the default
// layout (with a toast) when the stored one cannot be brought in step.
Workspace workspace_for_pass(DockState& state, const ToastWithError& toast, bool& toasted) {
    Workspace workspace = std::exchange(state.workspace, default_workspace_layout());
    DockMessage ready = checked_workspace_layout(workspace);
    if (ready) ready = follow_settings(workspace, state.settings);
    if (!ready) {
        notify(toast, "Panel layout could not be restored: {error}", ready.error());
        toasted = true;
        workspace = default_workspace_layout();
        (void)follow_settings(workspace, state.settings);
    }
    return workspace;
}

// A pass that found the state in step with itself: it drew the stored workspace as it
// was, the drawing changed nothing, and it left the state as it found it. A later pass
// over an equal state (and the same document activity) would bring it in step, choose
// the layout to draw and write it back to the same answers, so it only draws.
struct SettledPass {
    bool ready = false;
    bool document_active = false;
    DockState state;
    DockLayout drawn;
    // What stands in the state's workspace while the dock draws, as in every pass; kept
    // from one pass to the next while nothing changes it.
    Workspace stand_in = default_workspace_layout();
    Workspace fresh = default_workspace_layout();
};

SettledPass& settled_pass() {
    thread_local SettledPass settled;
    return settled;
}

tavrin::ui::DockOutput<Panel> draw_dock(Context& ctx, const DockLayout& drawn, const DockPassInputs& inputs) {
    DockColours colours = dock_colours(ctx);
    tavrin::ui::DockStyle style = app_dock_style(ctx, colours, inputs.tr);
    ToolkitDockEnvironment env(ctx);
    AppDockHost host(ctx, colours, inputs.bodies, inputs.tr);
    tavrin::ui::DockParams<Panel> params;
    params.id = workspace_dock_id();
    return tavrin::ui::show_dock(env, params, drawn, style, host);
}

// After the drawing: the settings followed again, the layout written back to the
// settings, and the user's actions applied.
void finish_pass(Context& ctx, DockState& state, Workspace workspace, const tavrin::ui::DockOutput<Panel>& output,
                 const DockLayout& drawn, const DockPassInputs& inputs) {
    (void)follow_settings(workspace, state.settings);
    reveal_pending_panels(workspace, state.settings.reveal_queue);
    sync_settings_with_layout(state.settings, workspace.layout);
    state.workspace = std::move(workspace);
    if (output.actions.empty()) return;
    Workspace drawn_from = state.workspace;
    apply_user_dock_actions(state, output.actions, drawn, inputs.document_active, inputs.toast);
    // The frame showed the arrangement before the change; the next one shows it after.
    if (!(state.workspace == drawn_from)) ctx.request_repaint();
}

}  // namespace

void apply_user_dock_actions(DockState& state, const std::vector<DockAction>& actions, const DockLayout& drawn,
                             bool document_active, const ToastWithError& toast) {
    for (DockAction action : actions) {
        if (auto* resize = std::get_if<DockAction::ResizeSplit>(&action.value); resize && !document_active) {
            auto path = translate_split_path(drawn, state.workspace.layout, resize->path);
            if (!path) continue;
            resize->path = std::move(*path);
        }
        tavrin::ui::Json command{{"action", tavrin::ui::serialize(action)}};
        if (auto applied = apply_dock_command(state, false, command); !applied)
            notify(toast, "Panel move was not applied: {error}", applied.error());
    }
}

void show_workspace_dock(Context& ctx, DockState& state, const DockPassInputs& inputs) {
    SettledPass& settled = settled_pass();
    if (settled.ready && settled.document_active == inputs.document_active && state == settled.state) {
        std::swap(state.workspace, settled.stand_in);
        auto output = draw_dock(ctx, settled.drawn, inputs);
        const bool stand_in_kept = state.workspace == settled.fresh;
        const bool settings_kept = state.settings == settled.state.settings;
        std::swap(state.workspace, settled.stand_in);
        if (!stand_in_kept) settled.stand_in = settled.fresh;
        if (settings_kept && output.actions.empty()) return;
        // Something changed while the dock drew: the pass ends as any other.
        settled.ready = false;
        Workspace workspace = std::move(state.workspace);
        finish_pass(ctx, state, std::move(workspace), output, settled.drawn, inputs);
        return;
    }

    const DockState before = state;
    bool toasted = false;
    Workspace workspace = workspace_for_pass(state, inputs.toast, toasted);
    reveal_pending_panels(workspace, state.settings.reveal_queue);
    const bool workspace_kept = workspace == before.workspace;

    DockLayout drawn = layout_to_draw(workspace, inputs.document_active);
    auto output = draw_dock(ctx, drawn, inputs);
    const bool settings_kept = state.settings == before.settings;
    finish_pass(ctx, state, std::move(workspace), output, drawn, inputs);

    settled.ready = !toasted && workspace_kept && settings_kept && output.actions.empty() && state == before;
    if (settled.ready) {
        settled.document_active = inputs.document_active;
        settled.state = before;
        settled.drawn = std::move(drawn);
    }
}

}  // namespace zantorel::gui
