// What the App keeps for running the Action Wizard's actions over files
// (documents/batch_actions.hpp): the wizard, its clicks of the frame and how the worker
// thread is started.
#pragma once

#include <optional>

#include "zantorel/gui/actions/run.hpp"
#include "zantorel/gui/actions/wizard.hpp"

namespace zantorel::gui::app {

// The wizard's state, its clicks of the frame (carried out after the drawing) and how
// the worker thread is started (tests hold it).
struct BatchActions {
    gui::actions::ActionWizard wizard;
    std::optional<gui::actions::WizardRequests> requests;
    gui::actions::ThreadStart threads = gui::actions::detached_threads();
};

}  // namespace zantorel::gui::app
