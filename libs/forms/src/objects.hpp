// Reading entries of PDF objects the way the form library does: followed through
// one reference, texts from text strings or names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms::detail {

// An object followed through one reference; a direct object is used where it
// stands, without a copy, so it must outlive this.
class Resolved {
public:
    Resolved() = default;
    Resolved(const cos::Document& document, const cos::Object* object) {
        if (!object) return;
        if (const auto id = object->as_reference()) {
            held_ = document.get_object(id->number);
            object_ = held_.get();
        } else {
            object_ = object;
        }
    }

    const cos::Object* get() const noexcept { return object_; }
    const cos::Object* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    const cos::Dictionary* dictionary() const noexcept { return object_ ? object_->as_dictionary() : nullptr; }
    const cos::Array* array() const noexcept { return object_ ? object_->as_array() : nullptr; }
    std::optional<std::int64_t> integer() const noexcept {
        return object_ ? object_->as_integer() : std::nullopt;
    }

private:
    cos::ObjectRef held_;
    const cos::Object* object_ = nullptr;
};

// The entry under the key, resolved; empty when the key is absent.
inline Resolved entry(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    return Resolved(document, dict.get(key));
}

// A text string decoded, or a name through the name escapes.
std::optional<std::string> object_text(const cos::Object& object);
// object_text of the entry, resolved.
std::optional<std::string> entry_text(const cos::Document& document, const cos::Dictionary& dict,
                                      std::string_view key);

// A stored object by id, held while it is read.
struct Held {
    cos::ObjectRef object;
    const cos::Dictionary* dict() const noexcept { return object ? object->as_dictionary() : nullptr; }
};
inline Held fetch(const cos::Document& document, cos::ObjectId id) { return Held{document.get_object(id.number)}; }

// The first field with exactly that full name.
inline const FormField* field_named(const std::vector<FormField>& fields, std::string_view name) {
    for (const FormField& field : fields)
        if (field.name == name) return &field;
    return nullptr;
}

}  // namespace zantorel::forms::detail
