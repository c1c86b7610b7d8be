#include "zantorel/crypt/handler.hpp"

#include <algorithm>
#include <cstring>

#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/password.hpp"

namespace zantorel::crypt {

namespace {

ByteView head(ByteView bytes, std::size_t n) { return bytes.first(std::min(bytes.size(), n)); }

std::array<Byte, 4> le32(std::uint32_t v) {
    return {static_cast<Byte>(v), static_cast<Byte>(v >> 8), static_cast<Byte>(v >> 16), static_cast<Byte>(v >> 24)};
}


}  // namespace

std::string CryptError::message() const {
    switch (kind) {
        case Kind::WrongPassword: return "the password is incorrect";
        case Kind::UnsupportedHandler: return "unsupported security handler: " + text;
        case Kind::Malformed: return "malformed encryption dictionary: " + text;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Revisions 2 to 4

std::size_t rc4_key_length(std::int64_t r, std::int64_t length_bits) noexcept {
    if (r == 2) return 5;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(length_bits, 40, 128) / 8);
}

namespace {

ByteVec file_key_with(ByteView password, const EncryptParams& params, ByteView first_id, bool encrypt_metadata) {
    const std::size_t n = rc4_key_length(params.r, params.length);
    const auto padded = padded_password(password);
    const auto p = le32(static_cast<std::uint32_t>(params.p));
    static constexpr std::array<Byte, 4> kNoMetadata = {0xFF, 0xFF, 0xFF, 0xFF};
    const bool no_metadata = params.r >= 4 && !encrypt_metadata;
    Md5Digest digest = md5({padded, head(params.o, 32), p, first_id, no_metadata ? ByteView(kNoMetadata) : ByteView()});
    if (params.r >= 3) {
        for (int k = 0; k < 50; ++k) digest = md5({ByteView(digest).first(n)});
    }
    return ByteVec(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(n));
}

ByteVec xor_key(ByteView key, Byte value) {
    ByteVec out(key.begin(), key.end());
    for (Byte& b : out) b ^= value;
    return out;
}

std::optional<ByteVec> user_test(ByteView password, const EncryptParams& params, ByteView first_id,
                                 bool encrypt_metadata) {
    ByteVec key = file_key_with(password, params, first_id, encrypt_metadata);
    const ByteVec u = compute_u_value(key, params.r, first_id);
    const std::size_t cmp = params.r == 2 ? 32 : 16;
    if (params.u.size() < cmp || !std::equal(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(cmp), params.u.begin()))
        return std::nullopt;
    return key;
}

}  // namespace

ByteVec compute_file_key(ByteView password, const EncryptParams& params, ByteView first_id) {
    return file_key_with(password, params, first_id, params.encrypt_metadata);
}

ByteVec compute_u_value(ByteView file_key, std::int64_t r, ByteView first_id) {
    if (r == 2) return rc4(file_key, kPasswordPadding);
    const Md5Digest digest = md5({kPasswordPadding, first_id});
    ByteVec x = rc4(file_key, digest);
    for (Byte i = 1; i <= 19; ++i) x = rc4(xor_key(file_key, i), x);
    x.resize(32, 0);
    return x;
}

std::optional<ByteVec> check_user_password(ByteView password, const EncryptParams& params, ByteView first_id) {
    return user_test(password, params, first_id, params.encrypt_metadata);
}

std::optional<ByteVec> authenticate_user_password(ByteView password, const EncryptParams& params,
                                                  ByteView first_id) {
    if (auto key = user_test(password, params, first_id, params.encrypt_metadata)) return key;
    if (params.r >= 4 && !params.encrypt_metadata) return user_test(password, params, first_id, true);
    return std::nullopt;
}

ByteVec owner_rc4_key(ByteView owner_password, std::int64_t r, std::size_t n) {
    n = std::min<std::size_t>(n, 16);
    const auto padded = padded_password(owner_password);
    Md5Digest digest = md5({padded});
    if (r >= 3) {
        for (int k = 0; k < 50; ++k) digest = md5({digest});
    }
    return ByteVec(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(n));
}

ByteVec compute_o_value(ByteView owner_password, ByteView user_password, std::int64_t r, std::size_t n) {
    const ByteVec key = owner_rc4_key(owner_password, r, n);
    const auto padded_user = padded_password(user_password);
    ByteVec x = rc4(key, padded_user);
    if (r >= 3) {
        for (Byte i = 1; i <= 19; ++i) x = rc4(xor_key(key, i), x);
    }
    return x;
}

namespace {

struct OwnerMatch {
    ByteVec file_key;
    ByteVec user_password;
};

std::optional<OwnerMatch> owner_test(ByteView candidate, const EncryptParams& params, ByteView first_id) {
    const ByteVec key = owner_rc4_key(candidate, params.r, rc4_key_length(params.r, params.length));
    const ByteView o = head(params.o, 32);
    ByteVec x(o.begin(), o.end());
    if (params.r == 2) {
        x = rc4(key, x);
    } else {
        for (int v = 19; v >= 0; --v) x = rc4(xor_key(key, static_cast<Byte>(v)), x);
    }
    auto file_key = authenticate_user_password(x, params, first_id);
    if (!file_key) return std::nullopt;
    if (x.size() >= 32) {
        std::size_t k = 0;
        for (; k < 32; ++k) {
            if (std::equal(x.begin() + static_cast<std::ptrdiff_t>(k), x.begin() + 32, kPasswordPadding.begin())) break;
        }
        x.resize(k);
    }
    return OwnerMatch{std::move(*file_key), std::move(x)};
}

CryptResult<SecurityHandlerRef> open_r2_4(const EncryptParams& params, ByteView first_id, std::string_view password) {
    const PdfDocBytes encoded = pdf_doc_encode(password);
    std::vector<ByteVec> candidates;
    candidates.emplace_back(head(encoded.bytes, 32).begin(), head(encoded.bytes, 32).end());
    if (encoded.dropped) {
        const ByteView raw = head(base::as_bytes(password), 32);
        candidates.emplace_back(raw.begin(), raw.end());
    }
    for (const ByteVec& candidate : candidates) {
        if (auto owner = owner_test(candidate, params, first_id))
            return std::make_shared<const SecurityHandler>(params, std::move(owner->file_key),
                                                           std::move(owner->user_password), false);
        if (auto key = authenticate_user_password(candidate, params, first_id))
            return std::make_shared<const SecurityHandler>(params, std::move(*key), std::nullopt, true);
    }
    return std::unexpected(CryptError::wrong_password());
}

}  // namespace

// ---------------------------------------------------------------------------
// Revisions 5 and 6

Sha256Digest hash_r56(std::int64_t r, ByteView password, ByteView salt, ByteView extra) {
    const Sha256Digest first = sha256({password, salt, extra});
    if (r != 6) return first;
    ByteVec k(first.begin(), first.end());
    ByteVec k1;
    for (unsigned round = 0;; ++round) {
        k1.clear();
        k1.reserve(64 * (password.size() + k.size() + extra.size()));
        for (int rep = 0; rep < 64; ++rep) {
            k1.insert(k1.end(), password.begin(), password.end());
            k1.insert(k1.end(), k.begin(), k.end());
            k1.insert(k1.end(), extra.begin(), extra.end());
        }
        AesIv iv{};
        std::copy_n(k.begin() + 16, 16, iv.begin());
        const ByteVec e = aes_cbc_encrypt(ByteView(k).first(16), iv, k1, false);
        unsigned sum = 0;
        for (int b = 0; b < 16; ++b) sum += e[static_cast<std::size_t>(b)];
        switch (sum % 3) {
            case 0: {
                const Sha256Digest d = sha256({e});
                k.assign(d.begin(), d.end());
                break;
            }
            case 1: k = sha384({e}); break;
            default: k = sha512({e}); break;
        }
        if (round >= 63 && e.back() <= round - 31) break;
    }
    Sha256Digest out{};
    std::copy_n(k.begin(), 32, out.begin());
    return out;
}

CryptResult<R56Result> check_password_r56(const EncryptParams& params, ByteView password) {
    if (params.o.size() < 48 || params.u.size() < 48)
        return std::unexpected(CryptError::malformed("/O and /U must be 48 bytes for R5/R6"));
    struct Test {
        ByteView value, extra, wrapped;
        bool user_only;
    };
    const ByteView u(params.u);
    const Test tests[2] = {{params.o, u.first(48), params.oe, false}, {params.u, {}, params.ue, true}};
    for (const Test& t : tests) {
        const Sha256Digest check = hash_r56(params.r, password, t.value.subspan(32, 8), t.extra);
        if (!std::equal(check.begin(), check.end(), t.value.begin())) continue;
        if (t.wrapped.size() < 32) return std::unexpected(CryptError::malformed("/OE or /UE must be 32 bytes"));
        const Sha256Digest wrap_key = hash_r56(params.r, password, t.value.subspan(40, 8), t.extra);
        const ByteVec file_key = aes_cbc_decrypt(wrap_key, AesIv{}, t.wrapped.first(32), false);
        return R56Result{file_key, t.user_only};
    }
    return std::unexpected(CryptError::wrong_password());
}

// ---------------------------------------------------------------------------
// Opening

namespace {

CryptResult<SecurityHandlerRef> open_with_password(const EncryptParams& params, ByteView first_id,
                                                   std::string_view password) {
    if (!params.filter.empty() && params.filter != "Standard")
        return std::unexpected(CryptError::unsupported_handler("/Filter /" + base::utf8_lossy(params.filter)));
    if (params.r >= 2 && params.r <= 4) return open_r2_4(params, first_id, password);
    if (params.r == 5 || params.r == 6) {
        const ByteVec prepared = saslprep_password(password);
        auto result = check_password_r56(params, prepared);
        if (!result) return std::unexpected(result.error());
        return std::make_shared<const SecurityHandler>(params, std::move(result->file_key), std::nullopt,
                                                       result->user_only);
    }
    return std::unexpected(CryptError::unsupported_handler("revision " + std::to_string(params.r)));
}

const CryptFilterEntry* crypt_filter_named(const EncryptParams& params, std::string_view name) {
    for (const CryptFilterEntry& entry : params.crypt_filters)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

bool only_attachments_encrypted(const EncryptParams& params) {
    if (params.v < 4) return false;
    const auto in_clear = [&](std::string_view name) {
        const CryptFilterEntry* entry = crypt_filter_named(params, name);
        return name == "Identity" || (entry && entry->method == CryptMethod::None);
    };
    const CryptFilterEntry* eff = crypt_filter_named(params, params.eff);
    return in_clear(params.stm_f) && in_clear(params.str_f) && eff && eff->method != CryptMethod::None &&
           eff->auth_event == AuthEvent::EFOpen;
}

// A file whose password guards only its embedded files opens without it: its
// pages are read as they are stored, and the embedded files stay locked.
CryptResult<SecurityHandlerRef> open_security_handler(const EncryptParams& params, ByteView first_id,
                                                      std::string_view password) {
    auto opened = open_with_password(params, first_id, password);
    if (!opened && opened.error().kind == CryptError::Kind::WrongPassword && password.empty() &&
        only_attachments_encrypted(params))
        return SecurityHandler::attachments_locked(params);
    return opened;
}

SecurityHandler::SecurityHandler(EncryptParams params, ByteVec file_key, std::optional<ByteVec> password,
                                 bool user_only)
    : params_(std::move(params)), file_key_(std::move(file_key)), password_(std::move(password)),
      user_only_(user_only) {}

SecurityHandlerRef SecurityHandler::attachments_locked(EncryptParams params) {
    auto handler = std::make_shared<SecurityHandler>(std::move(params), ByteVec{}, std::nullopt, true);
    handler->attachments_locked_ = true;
    return handler;
}

CryptResult<SecurityHandlerRef> SecurityHandler::reopen_as_owner(ByteView first_id, std::string_view password) const {
    auto reopened = open_security_handler(params_, first_id, password);
    if (!reopened) return reopened;
    if ((*reopened)->is_user_access() || (*reopened)->file_key_ != file_key_)
        return std::unexpected(CryptError::wrong_password());
    return reopened;
}

// ---------------------------------------------------------------------------
// Crypting object data

CryptMethod SecurityHandler::crypt_method(const CryptTarget& target) const {
    if (attachments_locked_) return CryptMethod::None;
    if (params_.v < 4) return CryptMethod::V2;
    std::string_view name;
    switch (target.kind) {
        case CryptTarget::Kind::Stream: name = params_.stm_f; break;
        case CryptTarget::Kind::EmbeddedFile: name = params_.eff.empty() ? params_.stm_f : params_.eff; break;
        case CryptTarget::Kind::Named: name = target.name; break;
        case CryptTarget::Kind::String: name = params_.str_f; break;
    }
    if (name.empty() || name == "Identity") return CryptMethod::None;
    for (const CryptFilterEntry& entry : params_.crypt_filters) {
        if (entry.name == name) return entry.method;
    }
    return CryptMethod::None;
}

ByteVec SecurityHandler::decrypt(std::uint32_t number, std::uint16_t generation, ByteView data,
                                 const CryptTarget& target) const {
    return crypt_data(*this, crypt_method(target), number, generation, data, Direction::Decrypt);
}

ByteVec SecurityHandler::encrypt(std::uint32_t number, std::uint16_t generation, ByteView data,
                                 const CryptTarget& target) const {
    return crypt_data(*this, crypt_method(target), number, generation, data, Direction::Encrypt);
}

ByteVec SecurityHandler::decrypt_string(std::uint32_t number, std::uint16_t generation, ByteView data) const {
    return decrypt(number, generation, data, CryptTarget::string());
}

ByteVec SecurityHandler::encrypt_string(std::uint32_t number, std::uint16_t generation, ByteView data) const {
    return encrypt(number, generation, data, CryptTarget::string());
}

ByteVec object_key(const SecurityHandler& handler, CryptMethod method, std::uint32_t number,
                   std::uint16_t generation) {
    const ByteView file_key = handler.file_key();
    if (method == CryptMethod::AESV3) return ByteVec(file_key.begin(), file_key.end());
    const std::array<Byte, 5> id = {static_cast<Byte>(number), static_cast<Byte>(number >> 8),
                                    static_cast<Byte>(number >> 16), static_cast<Byte>(generation),
                                    static_cast<Byte>(generation >> 8)};
    static constexpr std::array<Byte, 4> kSalt = {'s', 'A', 'l', 'T'};
    const Md5Digest digest = md5({file_key, id, method == CryptMethod::AESV2 ? ByteView(kSalt) : ByteView()});
    const std::size_t n = std::min<std::size_t>(file_key.size() + 5, 16);
    return ByteVec(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(n));
}

ByteVec crypt_data(const SecurityHandler& handler, CryptMethod method, std::uint32_t number,
                   std::uint16_t generation, ByteView data, Direction direction) {
    switch (method) {
        case CryptMethod::None: return ByteVec(data.begin(), data.end());
        case CryptMethod::V2: return rc4(object_key(handler, method, number, generation), data);
        case CryptMethod::AESV2:
        case CryptMethod::AESV3: break;
    }
    const ByteVec key = object_key(handler, method, number, generation);
    if (direction == Direction::Encrypt) {
        const auto num = le32(number);
        const std::array<Byte, 2> gen = {static_cast<Byte>(generation), static_cast<Byte>(generation >> 8)};
        const Sha256Digest digest = sha256({key, num, gen, data});
        AesIv iv{};
        std::copy_n(digest.begin(), 16, iv.begin());
        ByteVec out(iv.begin(), iv.end());
        const ByteVec body = aes_cbc_encrypt(key, iv, data, true);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    if (data.size() < 16) return {};
    AesIv iv{};
    std::copy_n(data.begin(), 16, iv.begin());
    return aes_cbc_decrypt(key, iv, data.subspan(16), true);
}

}  // namespace zantorel::crypt
