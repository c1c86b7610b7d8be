// The still-image codec of signature pictures: format sniffing, PNG and JPEG
// decoding under size limits, the EXIF orientation, box reduction and PNG
// encoding. Pixels are always 8-bit RGBA, row by row.
//
// libpng and libjpeg report errors by longjmp. Every jump target lives in a frame
// that holds only plain C data and calls only C functions, so a jump never skips
// a C++ destructor; buffers are allocated by the caller between codec stages.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::engine::image_codec {

enum class Format : std::uint8_t { Png, Jpeg, Other };

// The format the bytes start with.
Format sniff(base::ByteView bytes) noexcept;

struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Limits a decode runs under; every one is inclusive.
struct Limits {
    std::uint32_t max_side = 8192;
    std::uint64_t max_pixels = 33'554'432;
    std::uint64_t max_alloc = 134'217'728;
};

struct DecodeFailure {
    enum class Kind : std::uint8_t { TooLarge, Codec };
    Kind kind = Kind::Codec;
    std::string text;  // the codec's message
};

struct Decoded {
    Rgba image;
    std::uint16_t orientation = 1;  // EXIF orientation 1..8; 1 when absent or unusable
};

// The header is read first; the pixel buffer is allocated only when the size
// passes the limits.
std::expected<Decoded, DecodeFailure> decode(base::ByteView bytes, Format format, const Limits& limits);

// The EXIF orientation (tag 0x0112 of IFD0) of a TIFF-structured EXIF block that
// starts with its byte-order mark; none when absent or malformed. Every read is
// bounds-checked.
std::optional<std::uint16_t> exif_orientation(base::ByteView tiff);

// The picture turned upright for an EXIF orientation (2..8 mirror and/or turn;
// anything else leaves it as it is).
Rgba apply_orientation(Rgba image, std::uint16_t orientation);

// The picture reduced to width x height by averaging the source pixels each
// target pixel covers (alpha-weighted, so transparent pixels don't darken edges).
Rgba reduce(const Rgba& image, std::uint32_t width, std::uint32_t height);

// PNG bytes of the picture, at most `max_bytes` long.
struct EncodeFailure {
    enum class Kind : std::uint8_t { TooLarge, Codec };
    Kind kind = Kind::Codec;
    std::string text;
};
std::expected<base::ByteVec, EncodeFailure> encode_png(const Rgba& image, std::size_t max_bytes);

}  // namespace zantorel::engine::image_codec
