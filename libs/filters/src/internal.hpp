// Shared pieces of the decoders: failure builders and a growable output buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "zantorel/filters/filters.hpp"

namespace zantorel::filters::detail {

using base::Byte;
using base::ByteVec;
using base::ByteView;

inline constexpr std::string_view kFlateName = "FlateDecode";
inline constexpr std::string_view kLzwName = "LZWDecode";
inline constexpr std::string_view kHexName = "ASCIIHexDecode";
inline constexpr std::string_view kA85Name = "ASCII85Decode";
inline constexpr std::string_view kRunLengthName = "RunLengthDecode";

inline std::unexpected<FilterFailure> corrupt(std::string_view filter, std::string message, ByteVec partial) {
    return std::unexpected(FilterFailure{FilterError::corrupt(std::string(filter), std::move(message)),
                                         std::move(partial)});
}

inline std::unexpected<FilterFailure> limit_failure(std::uint64_t limit) {
    return std::unexpected(FilterFailure{FilterError::limit_exceeded(limit), {}});
}

// The limit as a size: a limit the address space cannot hold is no real bound.
inline std::size_t limit_size(std::uint64_t limit) noexcept {
    return limit > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                            : static_cast<std::size_t>(limit);
}

// FlateDecode's two readers. The whole-buffer decoder takes sound zlib streams only and
// gives nothing for any other; zlib's streaming inflater reads any stream, zlib-wrapped or
// raw, and keeps the bytes before damage. flate_decode is the first, else the second.
std::optional<ByteVec> inflate_sound_zlib(ByteView data, std::uint64_t limit, std::uint64_t stated_size = 0);
DecodeResult inflate_streaming(ByteView data, std::uint64_t limit);

// Output under a limit. The vector is kept sized to its capacity and `len`
// counts the bytes written, so appends are plain copies without per-byte checks
// of the vector; growth doubles, capped at the limit.
class Output {
public:
    Output(std::uint64_t limit, std::size_t estimate) : limit_(limit_size(limit)) {
        buf_.resize(std::min(estimate, limit_));
    }

    std::size_t size() const noexcept { return len_; }
    std::size_t limit() const noexcept { return limit_; }
    Byte* data() noexcept { return buf_.data(); }

    // Whether n more bytes stay within the limit.
    bool fits(std::size_t n) const noexcept { return n <= limit_ - len_; }

    // Makes room for n more bytes (which must fit) and returns where they go.
    Byte* reserve_tail(std::size_t n) {
        if (buf_.size() - len_ < n) grow(n);
        return buf_.data() + len_;
    }
    void commit(std::size_t n) noexcept { len_ += n; }

    // Appends n bytes (which must fit).
    void append(const Byte* p, std::size_t n) {
        std::memcpy(reserve_tail(n), p, n);
        len_ += n;
    }
    void append_fill(Byte b, std::size_t n) {
        std::memset(reserve_tail(n), b, n);
        len_ += n;
    }
    void push(Byte b) {
        *reserve_tail(1) = b;
        ++len_;
    }

    ByteVec take() {
        buf_.resize(len_);
        len_ = 0;
        return std::move(buf_);
    }

private:
    void grow(std::size_t n) {
        std::size_t want = len_ + n;
        std::size_t doubled = buf_.size() > limit_ / 2 ? limit_ : buf_.size() * 2;
        buf_.resize(std::min(limit_, std::max({want, doubled, std::size_t{4096}})));
    }

    ByteVec buf_;
    std::size_t len_ = 0;
    std::size_t limit_;
};

}  // namespace zantorel::filters::detail
