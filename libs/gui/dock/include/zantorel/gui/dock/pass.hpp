// The per-frame pass of the workspace dock: bring the layout in step with the settings,
// draw it, write the settings back, and apply what the user did as dock commands.
#pragma once

#include <functional>
#include <string_view>

#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/dock/host.hpp"

namespace zantorel::gui {

// Shows a toast from a source-language template with "{error}" filled in; the App shows
// it, tests/pass_test.cpp records it.
using ToastWithError = std::function<void(std::string_view template_text, std::string_view error)>;

struct DockPassInputs {
    bool document_active = false;  // a document tab is active (else the home or Combine Files view shows)
    DockBodies bodies;
    Translate tr = untranslated;
    ToastWithError toast;
};

// Runs inside the toolkit window of the central area, every frame outside Read mode. That
// window should not come to the front when clicked, so that floating panels stay above it.
void show_workspace_dock(Context& ctx, DockState& state, const DockPassInputs& inputs);

// Applies the user's actions of one frame, each written as {"action": ...} and put through
// `apply_dock_command`. `drawn` is the layout the dock was drawn from.
void apply_user_dock_actions(DockState& state, const std::vector<DockAction>& actions, const DockLayout& drawn,
                             bool document_active, const ToastWithError& toast);

}  // namespace zantorel::gui
