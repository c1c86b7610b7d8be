// Text entries of dictionaries.
#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

std::optional<std::string> dictionary_text(const Document& document, const Dictionary& dictionary,
                                           std::string_view key) {
    const Object* entry = dictionary.get(key);
    if (!entry) return std::nullopt;
    const ObjectRef value = document.resolve(*entry);
    const PdfString* string = value ? value->as_string() : nullptr;
    if (!string) return std::nullopt;
    return decode_text_string(string->view());
}

}  // namespace zantorel::cos
