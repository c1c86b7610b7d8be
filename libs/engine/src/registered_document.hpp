// A registered document for the engine's free functions that change it: the engine owns
// its documents and hands out const views of them.
#pragma once

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// Null when no document is registered under `id`.
OpenDocument* registered_document(Engine& engine, DocId id);

}  // namespace zantorel::engine
