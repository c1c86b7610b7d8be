// The decoders behind parse_image_file, and the buffer reservations they share.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/create/images.hpp"

namespace zantorel::create::detail {

// Decoded pictures, canvases and sample buffers are at most this large.
inline constexpr std::uint64_t kMaxImageBytes = 2'147'483'648ULL;

inline constexpr std::string_view kImageTooLarge = "image too large";
inline constexpr std::string_view kNoMemory = "not enough memory for this image";

// A buffer of `size` bytes, or none when the memory can't be had: exhaustion is a
// message, never the end of the process.
std::optional<base::ByteVec> reserve_bytes(std::uint64_t size);
// Lowers the largest reservation that reserve_bytes grants (tests only); none
// restores the default, which refuses only what the system refuses.
void set_reservation_limit(std::optional<std::uint64_t> limit);

// w x h x per_pixel, or none when it overflows or exceeds kMaxImageBytes.
std::optional<std::uint64_t> image_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t per_pixel);

// A decoder's failure: its message and whether it is the file's fault or the memory's.
using DecodeResult = std::expected<base::ByteVec, std::string>;

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    base::ByteVec pixels;  // 4 bytes a pixel, row by row
};

CreateResult<PreparedImage> prepare_png(std::string_view name, base::ByteView bytes);
CreateResult<std::vector<PreparedImage>> prepare_tiff(std::string_view name, base::ByteView bytes);
std::expected<RgbaPicture, std::string> decode_gif(base::ByteView bytes);
std::expected<RgbaPicture, std::string> decode_bmp(base::ByteView bytes);

// The soft-mask dictionary of a width x height alpha image.
cos::Dictionary soft_mask_dictionary(std::uint32_t width, std::uint32_t height);

}  // namespace zantorel::create::detail
