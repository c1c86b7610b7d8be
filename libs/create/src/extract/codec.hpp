// The codecs of image export: JPEG decoding in the file's own colour model or to
// grey or RGB (through the filters library's JPEG codec), and PNG encoding of 8-bit
// RGB and RGBA pictures.
//
// libpng reports errors by longjmp. Every jump target lives in a frame that holds
// only plain C data and calls only C functions, so a jump never skips a C++
// destructor; buffers are reserved (without throwing) before the encoder fills them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::create::detail {

// Most memory a JPEG decode may take, pixel buffer included.
inline constexpr std::uint64_t kMaxJpegBytes = 536'870'912;

enum class JpegModel : std::uint8_t { Gray, Rgb, Cmyk, Ycck, Other };

struct JpegPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    JpegModel model = JpegModel::Other;  // the file's own colour model
    unsigned channels = 0;
    base::ByteVec pixels;  // channels bytes a pixel, row by row
};

// The JPEG's four components as stored (CMYK or YCCK, no conversion), or none when
// the file doesn't decode or isn't four-component.
std::optional<JpegPicture> decode_jpeg_four_components(base::ByteView jpeg);
// The JPEG as 8-bit grey (channels 1) or RGB (channels 3); none when it doesn't decode.
std::optional<JpegPicture> decode_jpeg_as(base::ByteView jpeg, unsigned channels);

// A PNG file of 8-bit RGB (channels 3) or RGBA (channels 4) pixels, or the encoder's message.
std::expected<base::ByteVec, std::string> encode_png(base::ByteView pixels, std::uint32_t width,
                                                     std::uint32_t height, unsigned channels);

// A w x h grey picture resized to width x height with a triangle (bilinear) filter.
base::ByteVec resize_gray_bilinear(base::ByteView gray, std::uint32_t w, std::uint32_t h, std::uint32_t width,
                                   std::uint32_t height);

}  // namespace zantorel::create::detail
