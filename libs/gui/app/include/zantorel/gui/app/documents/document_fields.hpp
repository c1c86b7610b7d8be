// Texts of a document that the interface shows and edits.
#pragma once

#include <array>
#include <string>

#include "zantorel/engine/document.hpp"

namespace zantorel::gui::app {

// "Title", "Author", "Subject" and "Keywords" of the document's Info dictionary, in this
// order; an absent entry gives an empty text.
std::array<std::string, 4> read_description_fields(const engine::OpenDocument& document);

}  // namespace zantorel::gui::app
