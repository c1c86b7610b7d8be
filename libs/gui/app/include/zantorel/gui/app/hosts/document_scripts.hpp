// The interface's side of document scripts: carrying out what scripts left for it
// (console lines, errors, requests, the message to show), and the two runs the user
// starts, the JavaScript console's and a form field's "Mouse Up" action. The runs go
// on a worker (jobs/script_runs.hpp); their changes are applied in the frame that
// takes them, as one undo step "Run JavaScript", only while the document is still at
// the revision the run was made from.
#pragma once

#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"

namespace zantorel::gui::app {

class App;

// Carries out a document's script effects: the stopped-scripts notice once per tab,
// then console lines and "Error: " lines, the requests in order, and the last message
// as the toast.
void apply_script_effects(App& app, engine::DocId id, engine::ScriptEffects effects);

// Runs the script of field `field`'s action on the document once its typed value is in.
void run_field_script(App& app, engine::DocId id, const std::string& field, const std::string& script);

// A push button whose script was read as one plain action (a message, a reset, an
// address) but holds more statements runs its whole script while JavaScript is on;
// true when it was started so.
bool run_whole_button_script(App& app, engine::DocId id, const std::string& field);
// While JavaScript is off no script of the document runs, also not the plain action a
// button's script was read as: a click on such a button shows "{field}: " and the
// engine's refusal; true when it was refused so.
bool refuse_button_script_while_off(App& app, engine::DocId id, const std::string& field);

// Runs the console's input on the active document: its echo line now, the rest when
// the run is done.
void run_console_script(App& app, const ConsoleRun& run);

// The frame's steps: the finished runs, then every document's pending effects.
void take_script_runs(App& app);
void take_document_script_effects(App& app);

}  // namespace zantorel::gui::app
