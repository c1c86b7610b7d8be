// Bytes that hold a secret (a private key's encoding, a derived key, a decrypted key
// bag, a nonce): overwritten with zeros when they are released or replaced. The buffer
// never grows, so no uncleansed copy of it is left behind by a reallocation.
#pragma once

#include <utility>

#include "zantorel/crypt/primitives.hpp"

namespace zantorel::crypt {

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(ByteVec bytes) noexcept : bytes_(std::move(bytes)) {}
    explicit SecretBytes(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}
    explicit SecretBytes(std::size_t size) : bytes_(size, 0) {}
    SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(const SecretBytes& other) {
        if (this != &other) {
            cleanse(bytes_);
            bytes_ = other.bytes_;
        }
        return *this;
    }
    SecretBytes& operator=(SecretBytes&& other) noexcept {
        if (this != &other) {
            cleanse(bytes_);
            bytes_ = std::move(other.bytes_);
            other.bytes_.clear();
        }
        return *this;
    }
    ~SecretBytes() { cleanse(bytes_); }

    ByteView view() const noexcept { return bytes_; }
    std::span<Byte> span() noexcept { return bytes_; }
    const Byte* data() const noexcept { return bytes_.data(); }
    Byte* data() noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    // A plain copy for a caller that takes over the secret (and its cleansing).
    ByteVec copy() const { return bytes_; }

    friend bool operator==(const SecretBytes& a, const SecretBytes& b) { return a.bytes_ == b.bytes_; }

private:
    ByteVec bytes_;
};

}  // namespace zantorel::crypt
