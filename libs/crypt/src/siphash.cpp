#include "zantorel/crypt/primitives.hpp"

#include <bit>

namespace zantorel::crypt {

namespace {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1) noexcept
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t m) noexcept {
    v3_ ^= m;
    sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHasher13::write(ByteView bytes) noexcept {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    length_ += size;
    std::size_t i = 0;
    while (tail_size_ != 0 && i < size) {
        tail_ |= std::uint64_t(data[i++]) << (8 * tail_size_);
        if (++tail_size_ == 8) {
            compress(tail_);
            tail_ = 0;
            tail_size_ = 0;
        }
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= std::uint64_t(data[i + k]) << (8 * k);
        compress(m);
    }
    for (; i < size; ++i) tail_ |= std::uint64_t(data[i]) << (8 * tail_size_++);
}

void SipHasher13::write_u16(std::uint16_t v) noexcept {
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    write(ByteView(b, 2));
}

void SipHasher13::write_u32(std::uint32_t v) noexcept {
    std::uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = std::uint8_t(v >> (8 * k));
    write(ByteView(b, 4));
}

void SipHasher13::write_u64(std::uint64_t v) noexcept {
    std::uint8_t b[8];
    for (int k = 0; k < 8; ++k) b[k] = std::uint8_t(v >> (8 * k));
    write(ByteView(b, 8));
}

std::uint64_t SipHasher13::finish() const noexcept {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    const std::uint64_t b = ((length_ & 0xFF) << 56) | tail_;
    v3 ^= b;
    sip_round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xFF;
    sip_round(v0, v1, v2, v3);
    sip_round(v0, v1, v2, v3);
    sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, ByteView data) {
    SipHasher13 hasher(k0, k1);
    hasher.write(data);
    return hasher.finish();
}

}  // namespace zantorel::crypt
