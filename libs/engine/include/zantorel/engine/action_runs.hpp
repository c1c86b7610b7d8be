// Carrying out the steps of a guided action on an open document, one step at a time,
// as a batch run does for each of its files.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/actions.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

class Engine;

// The step choices of the action editor: one step of every kind with an empty text,
// the header step before the footer step.
inline std::vector<ActionStep> default_action_steps() { return ActionStep::all(); }

// Carries out one step on the open document and appends what it did to `log` ("Recognize
// text: 12 words", "Add watermark"). A step that is one edit fails when the edit is
// refused, so that a file never counts as done without its watermark or its flattening.
// Success gives the id the document goes on under when the step opened it again (only
// "Reduce file size" does); none keeps the id.
std::expected<std::optional<DocId>, EngineError> run_action_on_file(Engine& engine, DocId id, const ActionStep& step,
                                                                    std::vector<std::string>& log);

}  // namespace zantorel::engine
