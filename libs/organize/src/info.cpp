#include "zantorel/organize/info.hpp"

#include "text_util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/xmp.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

std::optional<std::string> info_text(const Document& doc, std::string_view key) {
    const Object* info = doc.trailer().get("Info");
    if (!info) return std::nullopt;
    const cos::ObjectRef resolved = doc.resolve(*info);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict || resolved->kind() != cos::ObjectKind::Dictionary) return std::nullopt;
    const Object* value = dict->get(key);
    if (!value) return std::nullopt;
    const cos::ObjectRef entry = doc.resolve(*value);
    if (const cos::PdfString* s = entry->as_string()) return cos::decode_text_string(s->view());
    return std::nullopt;
}

OrganizeResult<void> set_info_entry(Document& doc, std::string_view key, std::optional<Object> value) {
    const Object* info = doc.trailer().get("Info");
    if (info) {
        if (std::optional<ObjectId> id = info->as_reference()) {
            const cos::ObjectRef object = doc.get_object(id->number);
            if (object->kind() == cos::ObjectKind::Dictionary) {
                if (auto set = set_or_remove_entry(doc, *id, key, std::move(value)); !set)
                    return std::unexpected(set.error());
                return {};
            }
        }
    }
    if (!value) return {};
    Dictionary dict;
    if (info && info->kind() == cos::ObjectKind::Dictionary) dict = *info->as_dictionary();
    dict.set(std::string(key), std::move(*value));
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(dict));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    doc.trailer_mut().set("Info", Object::reference(*id));
    return {};
}

OrganizeResult<void> set_info_text(Document& doc, std::string_view key, std::string_view text) {
    const std::string_view trimmed = detail::trim_unicode_space(text);
    std::optional<Object> value;
    if (!trimmed.empty()) value = Object::string(cos::encode_text_string(trimmed));
    if (auto set = set_info_entry(doc, key, std::move(value)); !set) return set;
    sync_xmp_info_entry(doc, key, trimmed);
    return {};
}

}  // namespace zantorel::organize
