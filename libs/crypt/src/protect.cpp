#include "zantorel/crypt/protect.hpp"

#include <algorithm>

#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/password.hpp"

namespace zantorel::crypt {

namespace {

constexpr std::string_view kFileKeyLabel = "zantorel file key";
constexpr std::string_view kSaltsLabel = "zantorel salts";
constexpr std::string_view kPermsLabel = "zantorel perms filler";
constexpr std::string_view kIdTag = "zantorel-id";  // 11 characters, fixed in every build

void append_le64(ByteVec& out, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<Byte>(v >> (8 * k)));
}

ByteVec concat(ByteView a, ByteView b) {
    ByteVec out;
    out.reserve(a.size() + b.size());
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

std::array<Byte, 32> fresh_seed() {
    const ByteVec bytes = random_bytes(32);
    std::array<Byte, 32> seed{};
    std::copy(bytes.begin(), bytes.end(), seed.begin());
    return seed;
}

ByteVec derive_random_bytes(ByteView seed, std::string_view label, std::size_t n) {
    ByteVec out;
    out.reserve(n + 32);
    for (std::uint32_t counter = 0; out.size() < n; ++counter) {
        const std::array<Byte, 4> c = {static_cast<Byte>(counter), static_cast<Byte>(counter >> 8),
                                       static_cast<Byte>(counter >> 16), static_cast<Byte>(counter >> 24)};
        const Sha256Digest block = sha256({seed, base::as_bytes(label), c});
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(n);
    return out;
}

std::int32_t protect_p_value(std::int32_t permissions) noexcept {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(permissions) & 0xF3CU) | 0xFFFFF0C0U);
}

std::array<Byte, 16> new_document_id(ByteView seed) {
    std::array<Byte, 16> id{};
    for (Byte which = 0; which < 2; ++which) {
        ByteVec input;
        append_le64(input, seed.size());
        input.insert(input.end(), seed.begin(), seed.end());
        input.push_back(which);
        append_le64(input, kIdTag.size());
        input.insert(input.end(), kIdTag.begin(), kIdTag.end());
        const std::uint64_t digest = siphash13(0, 0, input);
        for (int k = 0; k < 8; ++k) id[which * 8 + k] = static_cast<Byte>(digest >> (8 * (7 - k)));
    }
    return id;
}

SecurityHandlerRef build_security_handler(const SecurityOptions& options, ByteView first_id) {
    EncryptParams params;
    params.filter = "Standard";
    params.p = protect_p_value(options.permissions);
    params.stm_f.clear();
    params.str_f.clear();

    if (options.method == EncryptionMethod::Aes256) {
        const ByteVec user = saslprep_password(options.user_password);
        ByteVec owner = saslprep_password(options.owner_password);
        if (owner.empty()) owner = user;
        params.v = 5;
        params.r = 6;
        params.length = 256;
        params.crypt_filters = {{"StdCF", CryptMethod::AESV3}};
        params.stm_f = params.str_f = "StdCF";
        params.encrypt_metadata = options.encrypt_metadata;

        const ByteVec file_key = derive_random_bytes(options.seed, kFileKeyLabel, 32);
        const ByteVec salts = derive_random_bytes(options.seed, kSaltsLabel, 32);
        const ByteView s(salts);
        const AesIv zero_iv{};

        const Sha256Digest u_hash = hash_r56(6, user, s.subspan(0, 8), {});
        params.u = concat(u_hash, s.subspan(0, 16));
        params.ue = aes_cbc_encrypt(hash_r56(6, user, s.subspan(8, 8), {}), zero_iv, file_key, false);
        const Sha256Digest o_hash = hash_r56(6, owner, s.subspan(16, 8), params.u);
        params.o = concat(o_hash, s.subspan(16, 16));
        params.oe = aes_cbc_encrypt(hash_r56(6, owner, s.subspan(24, 8), params.u), zero_iv, file_key, false);

        const auto p = static_cast<std::uint32_t>(params.p);
        const ByteVec filler = derive_random_bytes(options.seed, kPermsLabel, 4);
        const ByteVec block = {static_cast<Byte>(p), static_cast<Byte>(p >> 8), static_cast<Byte>(p >> 16),
                               static_cast<Byte>(p >> 24), 0xFF, 0xFF, 0xFF, 0xFF,
                               static_cast<Byte>(options.encrypt_metadata ? 'T' : 'F'), 'a', 'd', 'b',
                               filler[0], filler[1], filler[2], filler[3]};
        params.perms = aes_cbc_encrypt(file_key, zero_iv, block, false);
        return std::make_shared<const SecurityHandler>(std::move(params), file_key, std::nullopt, false);
    }

    const ByteVec user = pdf_doc_password(options.user_password);
    ByteVec owner = pdf_doc_password(options.owner_password);
    if (owner.empty()) owner = user;
    switch (options.method) {
        case EncryptionMethod::Rc4_40: params.v = 1, params.r = 2, params.length = 40; break;
        case EncryptionMethod::Rc4_128: params.v = 2, params.r = 3, params.length = 128; break;
        default:
            params.v = 4, params.r = 4, params.length = 128;
            params.crypt_filters = {{"StdCF", CryptMethod::AESV2}};
            params.stm_f = params.str_f = "StdCF";
            params.encrypt_metadata = options.encrypt_metadata;
            break;
    }
    const std::size_t n = rc4_key_length(params.r, params.length);
    params.o = compute_o_value(owner, user, params.r, n);
    ByteVec file_key = compute_file_key(user, params, first_id);
    params.u = compute_u_value(file_key, params.r, first_id);
    return std::make_shared<const SecurityHandler>(std::move(params), std::move(file_key), user, false);
}

}  // namespace zantorel::crypt
