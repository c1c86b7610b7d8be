#include "zantorel/cos/info.hpp"

namespace zantorel::cos {

std::optional<std::string> info_text(const Document& doc, std::string_view key) {
    const Object* info = doc.trailer().get("Info");
    if (!info) return std::nullopt;
    const ObjectRef resolved = doc.resolve(*info);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict || resolved->kind() != ObjectKind::Dictionary) return std::nullopt;
    const Object* value = dict->get(key);
    if (!value) return std::nullopt;
    const ObjectRef entry = doc.resolve(*value);
    if (const PdfString* s = entry->as_string()) return decode_text_string(s->view());
    return std::nullopt;
}

}  // namespace zantorel::cos
