// Helpers shared by the colour, mask and image decoding of exported images.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "decoders.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::create::detail {

// Bytes a decoded image stream may hold beyond the rows its size needs.
inline constexpr std::uint64_t kSampleSlack = 65'536;

// The dictionary's resolved Decode array starts with a pair that runs downwards.
bool decode_is_inverted(const cos::Document& doc, const cos::Dictionary& dict);
// W x H when both are at least 1 and the product is at most kMaxExportPixels.
std::optional<std::uint64_t> usable_size(std::int64_t width, std::int64_t height);
std::uint64_t row_bytes(std::uint64_t width, unsigned components, unsigned bits);
// The stream decoded through its filters, limited to what its rows need.
std::expected<base::ByteVec, cos::CosError> decode_sample_data(const cos::Stream& stream, std::uint32_t width,
                                                                std::uint32_t height, unsigned components,
                                                                unsigned bits);

}  // namespace zantorel::create::detail
