// Writing through the object layer the way every form operation does: one stored
// object edited in place, new objects added, and copies of stored dictionaries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::forms::detail {

// Document::edit_in_place with its failure as a FormError.
inline FormResult<void> edit_object(cos::Document& document, cos::ObjectId id, const cos::DictionaryEdit& edit) {
    if (cos::CosResult<void> done = document.edit_in_place(id, edit); !done) return std::unexpected(FormError(done.error()));
    return {};
}

// A new object; the document without a free number left refuses it.
inline FormResult<cos::ObjectId> add_new_object(cos::Document& document, cos::Object object) {
    const std::optional<cos::ObjectId> id = document.add_object(std::move(object));
    if (!id) return std::unexpected(FormError::no_object_number_left());
    return *id;
}

inline FormResult<cos::Object> add_new_reference(cos::Document& document, cos::Object object) {
    FormResult<cos::ObjectId> id = add_new_object(document, std::move(object));
    if (!id) return std::unexpected(id.error());
    return cos::Object::reference(*id);
}

// A copy of the stored object's dictionary (a stream's counts); empty otherwise.
inline cos::Dictionary dictionary_of(const cos::Document& document, cos::ObjectId id) {
    const cos::ObjectRef object = document.get_object(id.number);
    if (const cos::Dictionary* dict = object->as_dictionary()) return *dict;
    return {};
}

// A copy of the dictionary an entry holds, one reference followed; none otherwise.
inline std::optional<cos::Dictionary> entry_dictionary(const cos::Document& document, const cos::Dictionary& dict,
                                                       std::string_view key) {
    const cos::Object* value = dict.get(key);
    return value ? document.resolved_dictionary(*value) : std::nullopt;
}

// Edits the array under the key: an entry that refers to an array object updates
// that object under its own id; any other entry (a direct array, or nothing, read as
// empty) is replaced by the edited list as a direct array. The edit answers whether
// it changed anything; nothing is written when it did not.
inline FormResult<void> edit_listed_array(cos::Document& document, cos::ObjectId owner, std::string_view key,
                                          const std::function<bool(cos::Array&)>& edit) {
    const cos::ObjectRef object = document.get_object(owner.number);
    const cos::Dictionary* dict = object->as_dictionary();
    const cos::Object* value = dict ? dict->get(key) : nullptr;
    if (const auto id = value ? value->as_reference() : std::nullopt) {
        const cos::ObjectRef target = document.get_object(id->number);
        if (const cos::Array* array = target->as_array()) {
            cos::Array list = *array;
            if (edit(list)) document.set_object(id->number, id->generation, cos::Object::array(std::move(list)));
            return {};
        }
    }
    cos::Array list;
    if (const cos::Array* array = value ? value->as_array() : nullptr) list = *array;
    if (!edit(list)) return {};
    return edit_object(document, owner, [&](cos::Dictionary& d) { d.set(std::string(key), cos::Object::array(list)); });
}

inline cos::Object text_string(std::string_view text) { return cos::Object::string(cos::encode_text_string(text)); }
inline cos::Object literal_string(std::string_view bytes) { return cos::Object::string(cos::PdfString::literal(bytes)); }
// An array of text strings.
inline cos::Object text_strings(const std::vector<std::string>& texts) {
    cos::Array out;
    for (const std::string& text : texts) out.push_back(text_string(text));
    return cos::Object::array(std::move(out));
}

}  // namespace zantorel::forms::detail
