#include "zantorel/organize/info.hpp"

#include "text_util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/xmp.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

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
