// Base64 of RFC 4648 with the standard alphabet and "=" padding.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::base {

// The padded Base64 text of `bytes`.
std::string encode_base64(std::span<const std::uint8_t> bytes);
inline std::string encode_base64(std::string_view bytes) {
    return encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Decodes padded Base64, accepting only the canonical form: a length that is a
// multiple of four, padding only at the end and exactly as long as the last group
// needs, and zero bits in the unused part of the last character. White space and
// characters outside the alphabet are refused. The error is a lower-case message
// that names the first offending position.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

// The number of bytes a Base64 text of `length` characters may decode to at most.
constexpr std::uint64_t base64_decoded_limit(std::uint64_t length) noexcept { return length / 4 * 3; }

}  // namespace zantorel::base
