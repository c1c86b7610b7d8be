// What kind of picture a byte string holds and how many pixels it has, read from its
// header alone (nothing is decoded), and the size limits every picture path shares.
#pragma once

#include <cstdint>
#include <optional>

#include "zantorel/base/bytes.hpp"

namespace zantorel::xfa {

enum class PictureKind : std::uint8_t { Jpeg = 0, Png = 1, Gif = 2 };

struct JpegHeader {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t components = 0;
    bool adobe = false;  // an Adobe APP14 segment came before the frame header
    friend bool operator==(const JpegHeader&, const JpegHeader&) = default;
};

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Pictures wider or taller than this are refused...
inline constexpr std::uint32_t kMaxPictureSide = 65'535;
// ...and so are those with more pixels than this.
inline constexpr std::uint64_t kMaxPicturePixels = 20'000'000;
// The JPEG marker scan gives up after this many steps.
inline constexpr std::size_t kMaxJpegScanSteps = 10'000;

// JPEG (FF D8), PNG (its 8-byte signature) or GIF (GIF87a, GIF89a), tested in that order.
std::optional<PictureKind> picture_kind(base::ByteView bytes);
// The frame header's size and components, found by skipping segments by their lengths.
std::optional<JpegHeader> jpeg_header(base::ByteView bytes);
// Width and height from the JPEG frame header, the PNG IHDR chunk or the GIF logical
// screen; none for other bytes and for a zero side.
std::optional<PictureSize> picture_size(base::ByteView bytes);
// picture_size when the picture is within the side and pixel limits.
bool within_picture_limits(PictureSize size);
std::optional<PictureSize> picture_size_within_limits(base::ByteView bytes);

}  // namespace zantorel::xfa
