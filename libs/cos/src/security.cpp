// Reading the encryption dictionary, opening a handler for a document, and the
// dictionary and identifier of new security.
#include "zantorel/cos/security.hpp"

#include <cmath>
#include <limits>

namespace zantorel::cos {

namespace {

// A value looked up with one step through the resolver; null when absent.
ObjectRef resolved(const Dictionary& dict, std::string_view key, const ObjectResolver& resolve) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    if (value->is_reference()) return resolve ? resolve(*value) : nullptr;
    return std::make_shared<const Object>(*value);
}

// A direct value: a Reference stored in the dictionary counts as absent.
const Object* direct(const Dictionary& dict, std::string_view key) {
    const Object* value = dict.get(key);
    return value && !value->is_reference() ? value : nullptr;
}

std::optional<std::int64_t> integer_of(const Object* value) { return value ? value->as_integer() : std::nullopt; }

std::string name_or(const Object* value, std::string fallback) {
    if (value) {
        if (auto n = value->as_name()) return std::string(*n);
    }
    return fallback;
}

base::ByteVec string_bytes(const ObjectRef& value) {
    if (value) {
        if (const PdfString* s = value->as_string()) return base::ByteVec(s->bytes.begin(), s->bytes.end());
    }
    return {};
}

CryptMethod method_of(const Dictionary& filter) {
    const Object* cfm = direct(filter, "CFM");
    const auto name = cfm ? cfm->as_name() : std::nullopt;
    if (!name) return CryptMethod::None;
    if (*name == "AESV2") return CryptMethod::AESV2;
    if (*name == "AESV3") return CryptMethod::AESV3;
    if (*name == "V2") return CryptMethod::V2;
    return CryptMethod::None;
}

crypt::AuthEvent auth_event_of(const Dictionary& filter) {
    const Object* event = direct(filter, "AuthEvent");
    const auto name = event ? event->as_name() : std::nullopt;
    return name && *name == "EFOpen" ? crypt::AuthEvent::EFOpen : crypt::AuthEvent::DocOpen;
}

std::int64_t key_length_bits(const Dictionary& dict, std::int64_t v, const ObjectResolver& resolve) {
    if (v >= 5) return 256;
    if (v == 4) {
        const ObjectRef cf = resolved(dict, "CF", resolve);
        const Dictionary* cf_dict = cf ? cf->as_dictionary() : nullptr;
        if (cf_dict) {
            const ObjectRef std_cf = resolved(*cf_dict, "StdCF", resolve);
            const Dictionary* std_dict = std_cf ? std_cf->as_dictionary() : nullptr;
            if (std_dict) {
                if (auto len = integer_of(direct(*std_dict, "Length"))) {
                    if (*len >= 33) return *len;
                    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
                    return *len < kLowest / 8 ? kLowest : *len * 8;  // counted in bytes
                }
            }
        }
        return 128;
    }
    const ObjectRef len = resolved(dict, "Length", resolve);
    return integer_of(len.get()).value_or(40);
}

}  // namespace

EncryptParams read_encrypt_dictionary(const Dictionary& dict, const ObjectResolver& resolve) {
    EncryptParams p;
    p.filter = name_or(direct(dict, "Filter"), "");
    if (const ObjectRef cf = resolved(dict, "CF", resolve)) {
        if (const Dictionary* cf_dict = cf->as_dictionary()) {
            for (const auto& [name, value] : *cf_dict) {
                ObjectRef entry = value.is_reference() ? (resolve ? resolve(value) : nullptr)
                                                       : std::make_shared<const Object>(value);
                const Dictionary* filter = entry ? entry->as_dictionary() : nullptr;
                if (!filter) continue;
                p.crypt_filters.push_back({name, method_of(*filter), auth_event_of(*filter)});
            }
        }
    }
    p.v = integer_of(resolved(dict, "V", resolve).get()).value_or(0);
    p.r = integer_of(resolved(dict, "R", resolve).get()).value_or(0);
    p.o = string_bytes(resolved(dict, "O", resolve));
    p.u = string_bytes(resolved(dict, "U", resolve));
    p.oe = string_bytes(resolved(dict, "OE", resolve));
    p.ue = string_bytes(resolved(dict, "UE", resolve));
    p.perms = string_bytes(resolved(dict, "Perms", resolve));
    if (auto pv = integer_of(resolved(dict, "P", resolve).get()))
        p.p = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*pv)));
    if (const Object* em = direct(dict, "EncryptMetadata")) {
        if (auto b = em->as_bool()) p.encrypt_metadata = *b;
    }
    p.stm_f = name_or(direct(dict, "StmF"), "Identity");
    p.str_f = name_or(direct(dict, "StrF"), "Identity");
    p.eff = name_or(direct(dict, "EFF"), "");
    p.length = key_length_bits(dict, p.v, resolve);
    return p;
}

base::ByteVec first_id_of_trailer(const Dictionary& trailer) {
    const Object* id = trailer.get("ID");
    const Array* array = id ? id->as_array() : nullptr;
    if (!array || array->empty()) return {};
    const PdfString* first = array->front().as_string();
    return first ? base::ByteVec(first->bytes.begin(), first->bytes.end()) : base::ByteVec{};
}

CosError security_error_for_open(const CryptError& error, bool password_given) {
    if (error.kind == CryptError::Kind::WrongPassword)
        return password_given ? CosError::wrong_password() : CosError::password_required();
    return CosError::unsupported_security(error.message());
}

CosResult<SecurityHandlerRef> open_document_security(const Dictionary& encrypt_dict, base::ByteView first_id,
                                                     const std::optional<std::string>& password,
                                                     const ObjectResolver& resolve) {
    const EncryptParams params = read_encrypt_dictionary(encrypt_dict, resolve);
    auto handler = crypt::open_security_handler(params, first_id, password.value_or(std::string()));
    if (!handler) return std::unexpected(security_error_for_open(handler.error(), password.has_value()));
    return *handler;
}

CosResult<SecurityHandlerRef> upgrade_to_owner(const SecurityHandlerRef& handler, const Dictionary& trailer,
                                               std::string_view password) {
    if (!handler || !handler->is_user_access()) return handler;
    auto upgraded = handler->reopen_as_owner(first_id_of_trailer(trailer), password);
    if (!upgraded) {
        if (upgraded.error().kind == CryptError::Kind::WrongPassword) return std::unexpected(CosError::wrong_password());
        return std::unexpected(CosError::unsupported_security(upgraded.error().message()));
    }
    return *upgraded;
}

// ---------------------------------------------------------------------------
// New security

namespace {

Object hex_of(base::ByteView bytes) { return Object::string(PdfString::hex_string(base::as_chars(bytes))); }

}  // namespace

Dictionary encryption_dictionary(const SecurityHandler& handler) {
    const EncryptParams& p = handler.params();
    Dictionary d;
    d.set("Filter", Object::name("Standard"));
    d.set("V", Object::from_i64(p.v));
    d.set("R", Object::from_i64(p.r));
    d.set("Length", Object::from_i64(p.length));
    d.set("O", hex_of(p.o));
    d.set("U", hex_of(p.u));
    d.set("P", Object::from_i32(p.p));
    if (p.v == 4 || p.v == 5) {
        Dictionary std_cf;
        std_cf.set("Type", Object::name("CryptFilter"));
        std_cf.set("CFM", Object::name(p.v == 5 ? "AESV3" : "AESV2"));
        std_cf.set("Length", Object::from_i64(p.v == 5 ? 32 : 16));
        std_cf.set("AuthEvent", Object::name("DocOpen"));
        Dictionary cf;
        cf.set("StdCF", Object::from_dictionary(std::move(std_cf)));
        d.set("CF", Object::from_dictionary(std::move(cf)));
        d.set("StmF", Object::name("StdCF"));
        d.set("StrF", Object::name("StdCF"));
        if (!p.encrypt_metadata) d.set("EncryptMetadata", Object::boolean(false));
    }
    if (p.v == 5) {
        d.set("OE", hex_of(p.oe));
        d.set("UE", hex_of(p.ue));
        d.set("Perms", hex_of(p.perms));
    }
    return d;
}

base::ByteVec ensure_document_id(Dictionary& trailer, base::ByteView seed) {
    if (const Object* id = trailer.get("ID")) {
        if (const Array* array = id->as_array(); array && array->size() == 2) {
            const PdfString* first = array->front().as_string();
            return first ? base::ByteVec(first->bytes.begin(), first->bytes.end()) : base::ByteVec{};
        }
    }
    const auto fresh = crypt::new_document_id(seed);
    const std::string bytes(fresh.begin(), fresh.end());
    trailer.set("ID", Object::array({Object::string(PdfString::hex_string(bytes)),
                                     Object::string(PdfString::hex_string(bytes))}));
    return base::ByteVec(fresh.begin(), fresh.end());
}

}  // namespace zantorel::cos
