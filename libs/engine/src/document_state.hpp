// The state behind an OpenDocument, for the engine's own code (and its tests):
// everyone else reads a document through its const views.
#pragma once

#include <memory>

#include "zantorel/engine/document.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::engine {

DocumentState& document_state(OpenDocument& document) noexcept;
const DocumentState& document_state(const OpenDocument& document) noexcept;

// The render workers of a document drawn from `bytes` with `config`.
std::unique_ptr<render::RenderPool> new_render_pool(const base::SharedBytes& bytes, const render::RenderConfig& config);
// Whether workers started with one configuration draw what workers of the other would.
bool same_render_config(const render::RenderConfig& a, const render::RenderConfig& b);

}  // namespace zantorel::engine
