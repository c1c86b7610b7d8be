// Picture kinds and sizes from headers.
#include "zantorel/xfa/pictures.hpp"

#include <algorithm>
#include <array>

namespace zantorel::xfa {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool starts_with(base::ByteView bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::uint32_t big_endian(base::ByteView bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes[at + i];
    return value;
}

std::uint32_t little_endian16(base::ByteView bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

bool is_standalone_marker(std::uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD9) || marker == 0x01; }

bool is_frame_header(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<JpegHeader> read_frame_header(base::ByteView bytes, std::size_t at, bool adobe) {
    if (at + 9 >= bytes.size()) return std::nullopt;
    JpegHeader header;
    header.height = static_cast<std::uint16_t>(big_endian(bytes, at + 5, 2));
    header.width = static_cast<std::uint16_t>(big_endian(bytes, at + 7, 2));
    header.components = bytes[at + 9];
    header.adobe = adobe;
    if (header.width == 0 || header.height == 0) return std::nullopt;
    return header;
}

}  // namespace

std::optional<PictureKind> picture_kind(base::ByteView bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return PictureKind::Jpeg;
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        return PictureKind::Png;
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return PictureKind::Gif;
    return std::nullopt;
}

std::optional<JpegHeader> jpeg_header(base::ByteView bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    bool adobe = false;
    std::size_t at = 2;
    for (std::size_t step = 0; step < kMaxJpegScanSteps; ++step) {
        if (at >= bytes.size() || bytes.size() - at < 4) return std::nullopt;
        if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF) {
            at += 1;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (is_standalone_marker(marker)) {
            at += 2;
            continue;
        }
        const std::uint32_t length = big_endian(bytes, at + 2, 2);
        if (marker == 0xEE && starts_with(bytes.subspan(std::min(at + 4, bytes.size())), "Adobe")) adobe = true;
        if (is_frame_header(marker)) return read_frame_header(bytes, at, adobe);
        at += 2 + (length < 3 ? 2 : length);
    }
    return std::nullopt;
}

std::optional<PictureSize> picture_size(base::ByteView bytes) {
    const std::optional<PictureKind> kind = picture_kind(bytes);
    if (!kind) return std::nullopt;
    PictureSize size;
    switch (*kind) {
    case PictureKind::Jpeg: {
        const std::optional<JpegHeader> header = jpeg_header(bytes);
        if (!header) return std::nullopt;
        size = {header->width, header->height};
        break;
    }
    case PictureKind::Png:
        if (bytes.size() < 24 || !starts_with(bytes.subspan(12), "IHDR")) return std::nullopt;
        size = {big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
        break;
    case PictureKind::Gif:
        if (bytes.size() < 10) return std::nullopt;
        size = {little_endian16(bytes, 6), little_endian16(bytes, 8)};
        break;
    }
    if (size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

bool within_picture_limits(PictureSize size) {
    return size.width <= kMaxPictureSide && size.height <= kMaxPictureSide &&
           static_cast<std::uint64_t>(size.width) * size.height <= kMaxPicturePixels;
}

std::optional<PictureSize> picture_size_within_limits(base::ByteView bytes) {
    const std::optional<PictureSize> size = picture_size(bytes);
    if (!size || !within_picture_limits(*size)) return std::nullopt;
    return size;
}

}  // namespace zantorel::xfa
