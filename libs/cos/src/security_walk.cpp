// Encrypting and decrypting the strings and streams of one object.
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {

namespace {

bool name_is(const Dictionary& dict, std::string_view key, std::string_view name) {
    const Object* value = dict.get(key);
    const auto n = value ? value->as_name() : std::nullopt;
    return n && *n == name;
}

bool is_signature_dictionary(const Dictionary& dict) {
    if (name_is(dict, "Type", "Sig") || name_is(dict, "Type", "DocTimeStamp")) return true;
    const Object* contents = dict.get("Contents");
    const Object* byte_range = dict.get("ByteRange");
    return contents && contents->kind() == ObjectKind::String && byte_range && byte_range->kind() == ObjectKind::Array;
}

struct Walker {
    const StringCallback& on_string;
    const SecurityHandler& handler;
    std::uint32_t number;
    std::uint16_t generation;
    Direction direction;

    Object walk(const Object& object) const {
        switch (object.kind()) {
            case ObjectKind::String: return Object::string(on_string(*object.as_string()));
            case ObjectKind::Array: {
                Array out;
                out.reserve(object.as_array()->size());
                for (const Object& item : *object.as_array()) out.push_back(walk(item));
                return Object::array(std::move(out));
            }
            case ObjectKind::Dictionary: {
                const Dictionary& dict = *object.as_dictionary();
                return Object::from_dictionary(walk_dictionary(dict, is_signature_dictionary(dict)));
            }
            case ObjectKind::Stream: return Object::stream(walk_stream(*object.as_stream()));
            default: return object;
        }
    }

    Dictionary walk_dictionary(const Dictionary& dict, bool signature) const {
        Dictionary::Entries entries;
        entries.reserve(dict.size());
        for (const auto& [key, value] : dict) {
            if (signature && key == "Contents" && value.kind() == ObjectKind::String)
                entries.emplace_back(key, value);
            else
                entries.emplace_back(key, walk(value));
        }
        Dictionary out;
        for (auto& [key, value] : entries) out.set(std::move(key), std::move(value));
        return out;
    }

    Stream walk_stream(const Stream& stream) const {
        Dictionary dict = walk_dictionary(stream.dict, false);
        const bool keep = name_is(stream.dict, "Type", "XRef") ||
                          (name_is(stream.dict, "Type", "Metadata") && !handler.encrypt_metadata());
        if (keep) return Stream::windowed(std::move(dict), stream.data, stream.start, stream.end);
        const CryptTarget target = stream_crypt_target(stream.dict);
        const CryptMethod method = handler.crypt_method(target);
        return Stream::make(std::move(dict),
                            crypt::crypt_data(handler, method, number, generation, stream.raw_data(), direction));
    }
};

}  // namespace

CryptTarget stream_crypt_target(const Dictionary& dict) {
    std::vector<std::string> names;
    if (const Object* filter = dict.get("Filter")) {
        if (auto n = filter->as_name())
            names.emplace_back(*n);
        else if (const Array* array = filter->as_array())
            names = array_names(*array);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "Crypt") continue;
        const Dictionary* parms = nullptr;
        if (const Object* dp = dict.get("DecodeParms")) {
            if (dp->kind() == ObjectKind::Dictionary && i == 0) {
                parms = dp->as_dictionary();
            } else if (const Array* array = dp->as_array(); array && i < array->size()) {
                const Object& element = (*array)[i];
                if (element.kind() == ObjectKind::Dictionary || element.kind() == ObjectKind::Stream)
                    parms = element.as_dictionary();
            }
        }
        if (parms) {
            if (const Object* name = parms->get("Name")) {
                if (auto n = name->as_name()) return CryptTarget::named(std::string(*n));
            }
        }
        return CryptTarget::named("Identity");
    }
    return name_is(dict, "Type", "EmbeddedFile") ? CryptTarget::embedded_file() : CryptTarget::stream();
}

PdfString crypt_string(const PdfString& string, Direction direction, const SecurityHandler& handler,
                       std::uint32_t number, std::uint16_t generation) {
    const base::ByteVec out = direction == Direction::Encrypt
                                  ? handler.encrypt_string(number, generation, string.view())
                                  : handler.decrypt_string(number, generation, string.view());
    return PdfString(std::string(base::as_chars(out)), direction == Direction::Encrypt ? true : string.hex);
}

Object crypt_object_tree(const Object& object, const StringCallback& string_callback,
                         const SecurityHandler& handler, std::uint32_t number, std::uint16_t generation,
                         Direction direction) {
    const Walker walker{string_callback, handler, number, generation, direction};
    return walker.walk(object);
}

Object decrypt_object(const Object& object, const SecurityHandler& handler, std::uint32_t number,
                      std::uint16_t generation) {
    const StringCallback cb = [&](const PdfString& s) {
        return crypt_string(s, Direction::Decrypt, handler, number, generation);
    };
    return crypt_object_tree(object, cb, handler, number, generation, Direction::Decrypt);
}

Object encrypt_object(const Object& object, const SecurityHandler& handler, std::uint32_t number,
                      std::uint16_t generation) {
    const StringCallback cb = [&](const PdfString& s) {
        return crypt_string(s, Direction::Encrypt, handler, number, generation);
    };
    return crypt_object_tree(object, cb, handler, number, generation, Direction::Encrypt);
}

}  // namespace zantorel::cos
