// SipHash-1-3 with a zero key and 64-bit output, fed incrementally.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantorel::organize::detail {

class SipHasher13 {
public:
    void write(const std::uint8_t* data, std::size_t size) noexcept;
    void write_u8(std::uint8_t v) noexcept { write(&v, 1); }
    void write_u16(std::uint16_t v) noexcept;
    void write_u32(std::uint32_t v) noexcept;
    void write_u64(std::uint64_t v) noexcept;
    std::uint64_t finish() const noexcept;

private:
    void compress(std::uint64_t m) noexcept;

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;
    std::size_t tail_size_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace zantorel::organize::detail
