#include "zantorel/sign/signing_entries.hpp"

namespace zantorel::sign {

namespace {

constexpr std::int64_t kSignatureFlags = 3;  // SignaturesExist and AppendOnly

SignResult<void> set_entry(cos::Document& document, cos::ObjectId id, std::string key, cos::Object value) {
    auto edited = document.edit_in_place(
        id, [&](cos::Dictionary& dictionary) { dictionary.set(std::move(key), std::move(value)); });
    if (!edited) return std::unexpected(SignError(edited.error()));
    return {};
}

}  // namespace

SignResult<void> set_entry_perms(cos::Document& document, cos::ObjectId id, cos::Dictionary perms) {
    return set_entry(document, id, "Perms", cos::Object::from_dictionary(std::move(perms)));
}

SignResult<void> set_entry_v(cos::Document& document, cos::ObjectId id, cos::ObjectId signature) {
    return set_entry(document, id, "V", cos::Object::reference(signature));
}

SignResult<void> set_entry_annots(cos::Document& document, cos::ObjectId id, cos::Array annots) {
    return set_entry(document, id, "Annots", cos::Object::array(std::move(annots)));
}

SignResult<void> set_entry_acroform(cos::Document& document, cos::ObjectId id, cos::Dictionary form) {
    return set_entry(document, id, "AcroForm", cos::Object::from_dictionary(std::move(form)));
}

SignResult<void> set_entry_ap(cos::Document& document, cos::ObjectId id, cos::Dictionary appearance) {
    return set_entry(document, id, "AP", cos::Object::from_dictionary(std::move(appearance)));
}

SignResult<void> set_entry_sig_flags(cos::Document& document, cos::ObjectId id) {
    return set_entry(document, id, "SigFlags", cos::Object::from_i64(kSignatureFlags));
}

SignResult<void> set_acroform_sig_flags(cos::Document& document, cos::ObjectId catalog) {
    auto edited = document.edit_in_place(catalog, [](cos::Dictionary& dictionary) {
        cos::Object* form = dictionary.get_mut("AcroForm");
        if (!form || form->kind() != cos::ObjectKind::Dictionary) return;
        form->as_dictionary_mut()->set("SigFlags", cos::Object::from_i64(kSignatureFlags));
    });
    if (!edited) return std::unexpected(SignError(edited.error()));
    return {};
}

}  // namespace zantorel::sign
