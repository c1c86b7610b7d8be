// The JavaScript console's run of a script typed by the user on an open document.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

class Engine;

// The refusal while the engine's JavaScript switch is off.
inline constexpr std::string_view kJavaScriptOff = "JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)";

// Runs the whole source on the document as the undoable step "Run JavaScript": the lines
// the script printed, or why it did not run. This build has no script host for it yet,
// so a run that the switch allows is refused as not available.
std::expected<std::vector<std::string>, EngineError> run_console_script(Engine& engine, DocId id,
                                                                       std::string_view source);

}  // namespace zantorel::engine
