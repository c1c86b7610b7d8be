#include "zantorel/crypt/primitives.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"

namespace zantorel::crypt {

const std::array<Byte, 32> kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const noexcept { openssl().EVP_MD_CTX_free(ctx); }
};

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "zantorel crypt: %s failed\n", what);
    std::abort();
}

// Digest failures only happen when the library cannot allocate or lacks the
// algorithm; neither can be recovered from here.
void digest_into(const EVP_MD* md, std::initializer_list<ByteView> parts, Byte* out) {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(openssl().EVP_MD_CTX_new());
    if (!ctx || openssl().EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) fatal("digest init");
    for (ByteView part : parts) {
        if (!part.empty() && openssl().EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) fatal("digest update");
    }
    unsigned int len = 0;
    if (openssl().EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) fatal("digest final");
}

// Fetched algorithms by name, kept until the process ends. A name the platform does
// not know is kept as null so that it is not asked again.
class FetchedDigests {
public:
    FetchedDigests() { openssl().OPENSSL_init_crypto(0, nullptr); }
    ~FetchedDigests() {
        for (auto& [name, md] : fetched_) openssl().EVP_MD_free(md);
    }

    const EVP_MD* get(std::string_view name) {
        const std::lock_guard lock(mutex_);
        if (auto it = fetched_.find(name); it != fetched_.end()) return it->second;
        EVP_MD* md = openssl().EVP_MD_fetch(nullptr, std::string(name).c_str(), nullptr);
        fetched_.emplace(std::string(name), md);
        return md;
    }

private:
    std::mutex mutex_;
    std::map<std::string, EVP_MD*, std::less<>> fetched_;
};

const EVP_MD* fetched_digest(std::string_view name) {
    static FetchedDigests digests;
    return digests.get(name);
}

}  // namespace

std::optional<ByteVec> digest(std::string_view name, std::span<const ByteView> parts) {
    const EVP_MD* md = fetched_digest(name);
    if (!md) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(openssl().EVP_MD_CTX_new());
    if (!ctx || openssl().EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) fatal("digest init");
    for (ByteView part : parts)
        if (!part.empty() && openssl().EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) fatal("digest update");
    ByteVec out(static_cast<std::size_t>(openssl().EVP_MD_get_size(md)));
    unsigned int len = 0;
    if (openssl().EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1) fatal("digest final");
    out.resize(len);
    return out;
}

std::optional<std::size_t> digest_block_size(std::string_view name) {
    const EVP_MD* md = fetched_digest(name);
    if (!md) return std::nullopt;
    return static_cast<std::size_t>(openssl().EVP_MD_get_block_size(md));
}

void cleanse(std::span<Byte> bytes) noexcept {
    if (!bytes.empty()) openssl().OPENSSL_cleanse(bytes.data(), bytes.size());
}

std::optional<ByteVec> hmac(std::string_view digest_name, ByteView key, std::span<const ByteView> parts) {
    const EVP_MD* md = fetched_digest(digest_name);
    if (!md) return std::nullopt;
    const std::size_t block = static_cast<std::size_t>(openssl().EVP_MD_get_block_size(md));
    // A key longer than a block is replaced by its digest; then padded with zeros.
    ByteVec padded(block, 0);
    if (key.size() > block) {
        ByteVec hashed = *digest(digest_name, {key});
        std::copy(hashed.begin(), hashed.end(), padded.begin());
        cleanse(hashed);
    } else {
        std::copy(key.begin(), key.end(), padded.begin());
    }
    for (Byte& b : padded) b ^= 0x36;
    std::vector<ByteView> inner;
    inner.reserve(parts.size() + 1);
    inner.push_back(padded);
    inner.insert(inner.end(), parts.begin(), parts.end());
    ByteVec inner_digest = *digest(digest_name, std::span<const ByteView>(inner));
    for (Byte& b : padded) b ^= 0x36 ^ 0x5C;
    ByteVec out = *digest(digest_name, {ByteView(padded), ByteView(inner_digest)});
    cleanse(padded);
    cleanse(inner_digest);
    return out;
}

std::optional<ByteVec> pbkdf2(std::string_view digest_name, ByteView password, ByteView salt,
                              std::uint32_t iterations, std::size_t length) {
    const EVP_MD* md = fetched_digest(digest_name);
    if (!md || length > static_cast<std::size_t>(INT_MAX) || password.size() > static_cast<std::size_t>(INT_MAX) ||
        salt.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    if (iterations > static_cast<std::uint32_t>(INT_MAX)) return std::nullopt;
    const int count = iterations == 0 ? 1 : static_cast<int>(iterations);
    static const Byte kNothing = 0;
    ByteVec out(length);
    const char* pass = password.empty() ? reinterpret_cast<const char*>(&kNothing)
                                        : reinterpret_cast<const char*>(password.data());
    if (openssl().PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.empty() ? &kNothing : salt.data(),
                          static_cast<int>(salt.size()), count, md, static_cast<int>(length), out.data()) != 1)
        return std::nullopt;
    return out;
}

Md5Digest md5(std::initializer_list<ByteView> parts) {
    Md5Digest out{};
    digest_into(openssl().EVP_md5(), parts, out.data());
    return out;
}

Sha256Digest sha256(std::initializer_list<ByteView> parts) {
    Sha256Digest out{};
    digest_into(openssl().EVP_sha256(), parts, out.data());
    return out;
}

struct Sha256Hasher::State {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx;
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
    state_->ctx.reset(openssl().EVP_MD_CTX_new());
    if (!state_->ctx || openssl().EVP_DigestInit_ex(state_->ctx.get(), openssl().EVP_sha256(), nullptr) != 1)
        fatal("digest init");
}
Sha256Hasher::~Sha256Hasher() = default;
Sha256Hasher::Sha256Hasher(Sha256Hasher&&) noexcept = default;
Sha256Hasher& Sha256Hasher::operator=(Sha256Hasher&&) noexcept = default;

void Sha256Hasher::update(ByteView data) {
    if (!state_ || !state_->ctx) fatal("digest update after finish");
    if (!data.empty() && openssl().EVP_DigestUpdate(state_->ctx.get(), data.data(), data.size()) != 1)
        fatal("digest update");
}

Sha256Digest Sha256Hasher::finish() {
    if (!state_ || !state_->ctx) fatal("digest finish after finish");
    Sha256Digest out{};
    unsigned int len = 0;
    if (openssl().EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &len) != 1) fatal("digest final");
    state_->ctx.reset();
    return out;
}

ByteVec sha384(std::initializer_list<ByteView> parts) {
    ByteVec out(48);
    digest_into(openssl().EVP_sha384(), parts, out.data());
    return out;
}

ByteVec sha512(std::initializer_list<ByteView> parts) {
    ByteVec out(64);
    digest_into(openssl().EVP_sha512(), parts, out.data());
    return out;
}

ByteVec rc4(ByteView key, ByteView data) {
    ByteVec out(data.begin(), data.end());
    if (key.empty()) return out;
    const std::size_t klen = key.size() > 256 ? 256 : key.size();
    std::array<Byte, 256> s{};
    for (std::size_t i = 0; i < 256; ++i) s[i] = static_cast<Byte>(i);
    Byte j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<Byte>(j + s[i] + key[i % klen]);
        std::swap(s[i], s[j]);
    }
    Byte i = 0;
    j = 0;
    for (Byte& b : out) {
        i = static_cast<Byte>(i + 1);
        j = static_cast<Byte>(j + s[i]);
        std::swap(s[i], s[j]);
        b ^= s[static_cast<Byte>(s[i] + s[j])];
    }
    return out;
}

ByteVec random_bytes(std::size_t n) {
    ByteVec out(n);
    if (!base::system_random(out)) fatal("random source");
    return out;
}

std::optional<ByteVec> try_random_bytes(std::size_t n) {
    ByteVec out(n);
    if (!base::system_random(out)) return std::nullopt;
    return out;
}

}  // namespace zantorel::crypt
