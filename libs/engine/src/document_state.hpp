// The state behind an OpenDocument, for the engine's own code (and its tests):
// everyone else reads a document through its const views.
#pragma once

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

DocumentState& document_state(OpenDocument& document) noexcept;
const DocumentState& document_state(const OpenDocument& document) noexcept;

}  // namespace zantorel::engine
