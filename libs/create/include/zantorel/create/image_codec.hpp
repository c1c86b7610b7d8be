// The still-image codec of signature pictures and of photos turned upright: format
// sniffing, PNG and JPEG decoding under size limits, the EXIF orientation, box
// reduction, PNG (image export's encoder) and JPEG encoding. Signature pictures are 8-bit RGBA, row by row;
// photos keep one channel when grey and are RGB otherwise.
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

namespace zantorel::create::image_codec {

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

// The first frame of a GIF on its logical screen as RGBA, under the same limits (a
// transparent colour index gives transparent pixels).
std::expected<Rgba, DecodeFailure> decode_gif(base::ByteView bytes, const Limits& limits);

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

// A photo's samples: 1 (grey) or 3 (RGB) channels a pixel, row by row.
struct Samples {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t channels = 3;
    std::vector<std::uint8_t> pixels;
    std::optional<std::vector<std::uint8_t>> icc_profile;  // carried for grey and RGB sources only
};

// A JPEG whose EXIF orientation asks for a turn (2..8), decoded to grey or RGB under
// `max_memory` bytes of decoder memory; none when the header can't be read, the
// orientation needs no turn or the picture has more than `max_pixels` pixels.
struct OrientedJpeg {
    Samples samples;
    std::uint16_t orientation = 1;
};
std::optional<OrientedJpeg> decode_jpeg_needing_turn(base::ByteView bytes, long max_memory, std::uint64_t max_pixels);

// The samples turned upright for an EXIF orientation, any channel count.
Samples turn_samples(Samples image, std::uint16_t orientation);

// A JFIF density: units 1 (per inch) or 2 (per centimetre) and the two densities.
struct JfifDensity {
    std::uint8_t units = 1;
    std::uint16_t x = 72;
    std::uint16_t y = 72;
};
// JPEG bytes of the samples at a quality of 1..100, with the density (else the
// encoder's default JFIF header) and the ICC profile when they have one.
std::optional<base::ByteVec> encode_jpeg(const Samples& image, int quality, const std::optional<JfifDensity>& density);

// An uncompressed baseline TIFF of grey (1 channel) or RGB (3 channels) samples in one
// strip, with the resolution in pixels per inch, written by libtiff into memory; none
// when the samples don't fill the picture, the strip would pass 4 GiB or libtiff can't
// be loaded.
std::optional<base::ByteVec> encode_tiff(const Samples& image, double dpi);

// PNG bytes of the picture, at most `max_bytes` long.
struct EncodeFailure {
    enum class Kind : std::uint8_t { TooLarge, Codec };
    Kind kind = Kind::Codec;
    std::string text;
};
std::expected<base::ByteVec, EncodeFailure> encode_png(const Rgba& image, std::size_t max_bytes);
// PNG bytes of an 8-bit grey picture (width x height bytes, row by row).
std::expected<base::ByteVec, EncodeFailure> encode_grey_png(std::uint32_t width, std::uint32_t height,
                                                            const std::vector<std::uint8_t>& grey);

}  // namespace zantorel::create::image_codec
