#include "zantorel/gui/app/documents/document_fields.hpp"

namespace zantorel::gui::app {

std::array<std::string, 4> read_description_fields(const engine::OpenDocument& document) {
    static constexpr std::array<std::string_view, 4> kKeys{"Title", "Author", "Subject", "Keywords"};
    std::array<std::string, 4> out;
    for (std::size_t i = 0; i < kKeys.size(); ++i) out[i] = document.info_text(kKeys[i]).value_or("");
    return out;
}

}  // namespace zantorel::gui::app
