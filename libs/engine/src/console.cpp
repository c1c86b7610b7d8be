#include "zantorel/engine/console.hpp"

#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

std::expected<std::vector<std::string>, EngineError> run_console_script(Engine& engine, DocId id,
                                                                       std::string_view source) {
    (void)source;
    if (!engine.document(id)) return std::unexpected(EngineError::no_such_document());
    if (engine.javascript_off) return std::unexpected(EngineError::message_text(std::string(kJavaScriptOff)));
    return std::unexpected(EngineError::not_available("Run JavaScript"));
}

}  // namespace zantorel::engine
