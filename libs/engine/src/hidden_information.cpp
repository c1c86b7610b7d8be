#include "zantorel/engine/hidden_information.hpp"

namespace zantorel::engine {

std::vector<HiddenInfoCount> hidden_information(const OpenDocument& document) {
    const std::optional<TextEditSnapshot> snapshot = document.text_edit_snapshot();
    if (!snapshot || !snapshot->tree) return {};
    return redact::scan_hidden_information(*snapshot->tree);
}

}  // namespace zantorel::engine
