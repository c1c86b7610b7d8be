// Whether a document script may run: the one decision every path that starts one asks
// for first, the console's and actions' runs, a field's or a button's trigger, the field
// event scripts of an edit, an XFA form's scripts at opening, in edits and on clicks, and
// the scripts a button's action was read from that the program carries out itself (a
// message, a reset). While JavaScript is off none may, and the refusal is the switch's
// (kJavaScriptOff). The standard format, keystroke, validate and calculate functions of
// forms are no script run: they work either way.
#pragma once

#include <expected>

#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

class Engine;
struct OpenContext;

std::expected<void, EngineError> script_may_run(const Engine& engine);
// The same for an opening, with the switch its context took from the engine.
std::expected<void, EngineError> script_may_run(const OpenContext& context);

}  // namespace zantorel::engine
