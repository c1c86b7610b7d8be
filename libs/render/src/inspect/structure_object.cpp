#include "inspect/structure_object.hpp"

namespace zantorel::render {

const SObjectPtr* SDict::find(std::string_view key) const noexcept {
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

SObjectPtr SDict::get(std::string_view key) const {
    const SObjectPtr* p = find(key);
    return p ? *p : nullptr;
}

std::optional<bool> SObject::as_bool() const noexcept {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> SObject::as_integer() const noexcept {
    if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
    return std::nullopt;
}

std::optional<float> SObject::as_number() const noexcept {
    if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<float>(*i);
    if (auto* f = std::get_if<float>(&value)) return *f;
    return std::nullopt;
}

const std::string* SObject::as_name() const noexcept {
    if (auto* n = std::get_if<SName>(&value)) return &n->bytes;
    return nullptr;
}

const SString* SObject::as_string() const noexcept { return std::get_if<SString>(&value); }
const SArray* SObject::as_array() const noexcept { return std::get_if<SArray>(&value); }

const SDict* SObject::as_dict() const noexcept {
    if (auto* d = std::get_if<SDict>(&value)) return d;
    if (auto* s = std::get_if<SStream>(&value)) return &s->dict;
    return nullptr;
}

const SStream* SObject::as_stream() const noexcept { return std::get_if<SStream>(&value); }

std::optional<ObjectId> SObject::as_reference() const noexcept {
    if (auto* r = std::get_if<ObjectId>(&value)) return *r;
    return std::nullopt;
}

SObjectPtr make_sobject(SObject::Value v) { return std::make_shared<const SObject>(std::move(v)); }

}  // namespace zantorel::render
