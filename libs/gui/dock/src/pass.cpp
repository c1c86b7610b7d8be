#include "zantorel/gui/dock/pass.hpp"

#include <optional>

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
Workspace workspace_for_pass(DockState& state, const ToastWithError& toast) {
    Workspace workspace = std::exchange(state.workspace, default_workspace_layout());
    DockMessage ready = checked_workspace_layout(workspace);
    if (ready) ready = follow_settings(workspace, state.settings);
    if (!ready) {
        notify(toast, "Panel layout could not be restored: {error}", ready.error());
        workspace = default_workspace_layout();
        (void)follow_settings(workspace, state.settings);
    }
    return workspace;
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
    DockColours colours = dock_colours(ctx);
    Workspace workspace = workspace_for_pass(state, inputs.toast);
    tavrin::ui::DockStyle style = app_dock_style(ctx, colours, inputs.tr);
    reveal_pending_panels(workspace, state.settings.reveal_queue);

    DockLayout drawn = layout_to_draw(workspace, inputs.document_active);
    ToolkitDockEnvironment env(ctx);
    AppDockHost host(ctx, colours, inputs.bodies, inputs.tr);
    tavrin::ui::DockParams<Panel> params;
    params.id = workspace_dock_id();
    auto output = tavrin::ui::show_dock(env, params, drawn, style, host);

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

}  // namespace zantorel::gui
