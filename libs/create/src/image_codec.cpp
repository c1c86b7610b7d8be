#include "zantorel/create/image_codec.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <png.h>

#include "decoders.hpp"
#include "extract/codec.hpp"
#include "zantorel/filters/jpeg.hpp"

namespace zantorel::create::image_codec {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool within_limits(std::uint64_t width, std::uint64_t height, const Limits& limits) {
    if (width == 0 || height == 0) return false;
    if (width > limits.max_side || height > limits.max_side) return false;
    if (width * height > limits.max_pixels) return false;
    return width * height * 4 <= limits.max_alloc;
}

DecodeFailure too_large(std::string text = "the image exceeds the size limits") {
    return {DecodeFailure::Kind::TooLarge, std::move(text)};
}

// ---------------------------------------------------------------------------
// PNG: the simplified reader keeps its error jumps inside libpng.

// The EXIF block of a PNG (its eXIf chunk before the image data), if any.
std::optional<std::uint16_t> png_orientation(base::ByteView bytes) {
    std::size_t at = sizeof kPngSignature;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = read_be32(bytes.data() + at);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (length > bytes.size() - at - 12) return std::nullopt;
        if (type == "eXIf") return exif_orientation(bytes.subspan(at + 8, length));
        if (type == "IDAT" || type == "IEND") return std::nullopt;
        at += 12 + std::size_t{length};
    }
    return std::nullopt;
}

std::expected<Decoded, DecodeFailure> decode_png(base::ByteView bytes, const Limits& limits) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, image.message});
    if (!within_limits(image.width, image.height, limits)) {
        png_image_free(&image);
        return std::unexpected(too_large());
    }
    image.format = PNG_FORMAT_RGBA;
    Decoded out;
    out.image.width = image.width;
    out.image.height = image.height;
    out.image.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.image.pixels.data(), 0, nullptr))
        return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, image.message});
    out.orientation = png_orientation(bytes).value_or(1);
    return out;
}

// ---------------------------------------------------------------------------
// JPEG, through the filters library's codec

// CMYK as stored (Adobe writes it inverted) to RGBA, in place.
void cmyk_to_rgba(std::vector<std::uint8_t>& pixels, bool inverted) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        pixels[i] = static_cast<std::uint8_t>(c * k / 255);
        pixels[i + 1] = static_cast<std::uint8_t>(m * k / 255);
        pixels[i + 2] = static_cast<std::uint8_t>(y * k / 255);
        pixels[i + 3] = 255;
    }
}

bool is_four_component(const filters::jpeg::Header& header) {
    return header.model == filters::jpeg::Model::Cmyk || header.model == filters::jpeg::Model::Ycck;
}

DecodeFailure decode_failure(const filters::jpeg::Failure& failure) {
    if (failure.out_of_memory) return too_large(failure.message);
    return {DecodeFailure::Kind::Codec, failure.message};
}

std::expected<Decoded, DecodeFailure> decode_jpeg(base::ByteView bytes, const Limits& limits) {
    using filters::jpeg::Failure;
    using filters::jpeg::Header;
    using filters::jpeg::Output;
    filters::jpeg::ReadOptions read;
    read.max_memory = limits.max_alloc;
    read.keep_exif = true;
    auto picture = filters::jpeg::decode(bytes, read, [&](const Header& header) -> std::expected<Output, Failure> {
        if (!within_limits(header.width, header.height, limits))
            return std::unexpected(Failure{too_large().text, true});
        return is_four_component(header) ? Output::Cmyk : Output::Rgba;
    });
    if (!picture) return std::unexpected(decode_failure(picture.error()));
    Decoded out;
    out.orientation = picture->header.exif ? exif_orientation(*picture->header.exif).value_or(1) : 1;
    out.image.width = picture->header.width;
    out.image.height = picture->header.height;
    out.image.pixels = std::move(picture->samples);
    if (is_four_component(picture->header)) cmyk_to_rgba(out.image.pixels, picture->header.adobe);
    return out;
}

// ---------------------------------------------------------------------------
// EXIF

struct TiffReader {
    base::ByteView data;
    bool little = false;

    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at > data.size() || data.size() - at < 2) return std::nullopt;
        const auto* p = data.data() + at;
        return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (at > data.size() || data.size() - at < 4) return std::nullopt;
        const auto* p = data.data() + at;
        return little ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                         (std::uint32_t{p[3]} << 24))
                      : read_be32(p);
    }
};

}  // namespace

Format sniff(base::ByteView bytes) noexcept {
    if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
        return Format::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Format::Jpeg;
    return Format::Other;
}

std::optional<std::uint16_t> exif_orientation(base::ByteView tiff) {
    TiffReader r{tiff};
    if (tiff.size() < 8) return std::nullopt;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        r.little = true;
    } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
        return std::nullopt;
    }
    if (r.u16(2) != 42) return std::nullopt;
    const auto ifd = r.u32(4);
    if (!ifd) return std::nullopt;
    const auto count = r.u16(*ifd);
    if (!count) return std::nullopt;
    constexpr std::uint16_t kOrientationTag = 0x0112, kShortType = 3;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t entry = std::size_t{*ifd} + 2 + std::size_t{i} * 12;
        const auto tag = r.u16(entry);
        if (!tag) return std::nullopt;
        if (*tag != kOrientationTag) continue;
        if (r.u16(entry + 2) != kShortType || r.u32(entry + 4) != 1u) return std::nullopt;
        const auto value = r.u16(entry + 8);
        if (!value || *value < 1 || *value > 8) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::expected<Decoded, DecodeFailure> decode(base::ByteView bytes, Format format, const Limits& limits) {
    switch (format) {
        case Format::Png: return decode_png(bytes, limits);
        case Format::Jpeg: return decode_jpeg(bytes, limits);
        case Format::Other: break;
    }
    return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, "unknown image format"});
}

std::expected<Rgba, DecodeFailure> decode_gif(base::ByteView bytes, const Limits& limits) {
    if (bytes.size() < 10) return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, "not a GIF file"});
    const std::uint64_t screen_w = bytes[6] | (std::uint32_t{bytes[7]} << 8);
    const std::uint64_t screen_h = bytes[8] | (std::uint32_t{bytes[9]} << 8);
    if (screen_w != 0 && screen_h != 0 && !within_limits(screen_w, screen_h, limits)) return std::unexpected(too_large());
    auto picture = detail::decode_gif(bytes);
    if (!picture) return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, std::move(picture.error())});
    if (!within_limits(picture->width, picture->height, limits)) return std::unexpected(too_large());
    Rgba out;
    out.width = picture->width;
    out.height = picture->height;
    out.pixels.assign(picture->pixels.begin(), picture->pixels.end());
    return out;
}

namespace {

// The pixels turned upright for an EXIF orientation (2..8 mirror and/or turn).
std::vector<std::uint8_t> turn_pixels(const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h,
                                      std::size_t channels, std::uint16_t orientation) {
    const bool swaps = orientation >= 5;
    const std::uint32_t out_width = swaps ? h : w;
    std::vector<std::uint8_t> out(pixels.size());
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Where source pixel (x, y) lands in the upright picture.
            std::uint32_t tx = x, ty = y;
            switch (orientation) {
                case 2: tx = w - 1 - x; break;
                case 3: tx = w - 1 - x, ty = h - 1 - y; break;
                case 4: ty = h - 1 - y; break;
                case 5: tx = y, ty = x; break;
                case 6: tx = h - 1 - y, ty = x; break;
                case 7: tx = h - 1 - y, ty = w - 1 - x; break;
                case 8: tx = y, ty = w - 1 - x; break;
                default: break;
            }
            std::memcpy(&out[(std::size_t{ty} * out_width + tx) * channels], &pixels[(std::size_t{y} * w + x) * channels],
                        channels);
        }
    }
    return out;
}

}  // namespace

Rgba apply_orientation(Rgba image, std::uint16_t orientation) {
    if (orientation < 2 || orientation > 8) return image;
    Rgba out;
    out.width = orientation >= 5 ? image.height : image.width;
    out.height = orientation >= 5 ? image.width : image.height;
    out.pixels = turn_pixels(image.pixels, image.width, image.height, 4, orientation);
    return out;
}

Samples turn_samples(Samples image, std::uint16_t orientation) {
    if (orientation < 2 || orientation > 8) return image;
    image.pixels = turn_pixels(image.pixels, image.width, image.height, image.channels, orientation);
    if (orientation >= 5) std::swap(image.width, image.height);
    return image;
}

std::optional<OrientedJpeg> decode_jpeg_needing_turn(base::ByteView bytes, long max_memory, std::uint64_t max_pixels) {
    using filters::jpeg::Failure;
    using filters::jpeg::Header;
    using filters::jpeg::Output;
    filters::jpeg::ReadOptions read;
    read.max_memory = static_cast<std::uint64_t>(std::max(max_memory, 0L));
    read.keep_exif = true;
    read.keep_icc = true;
    std::uint16_t orientation = 1;
    auto picture = filters::jpeg::decode(bytes, read, [&](const Header& header) -> std::expected<Output, Failure> {
        const std::optional<std::uint16_t> asked = header.exif ? exif_orientation(*header.exif) : std::nullopt;
        if (!asked || *asked < 2 || *asked > 8) return std::unexpected(Failure{"no turn asked", false});
        const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
        if (pixels == 0 || pixels > max_pixels) return std::unexpected(Failure{"too many pixels", true});
        orientation = *asked;
        if (header.model == filters::jpeg::Model::Gray) return Output::Gray;
        return is_four_component(header) ? Output::Cmyk : Output::Rgb;
    });
    if (!picture) return std::nullopt;
    const bool cmyk = is_four_component(picture->header);
    OrientedJpeg out;
    out.orientation = orientation;
    Samples& samples = out.samples;
    if (!cmyk && picture->header.icc) samples.icc_profile = std::move(*picture->header.icc);
    samples.width = picture->header.width;
    samples.height = picture->header.height;
    samples.channels = picture->header.model == filters::jpeg::Model::Gray ? 1 : 3;
    samples.pixels = std::move(picture->samples);
    if (cmyk) {
        cmyk_to_rgba(samples.pixels, picture->header.adobe);
        for (std::size_t i = 0, o = 0; i < samples.pixels.size(); i += 4, o += 3)
            std::memmove(&samples.pixels[o], &samples.pixels[i], 3);
        samples.pixels.resize(std::size_t{samples.width} * samples.height * 3);
    }
    return out;
}

std::optional<base::ByteVec> encode_jpeg(const Samples& image, int quality, const std::optional<JfifDensity>& density) {
    filters::jpeg::EncodeSettings settings;
    settings.quality = quality;
    if (density) {
        settings.density_units = density->units;
        settings.density_x = density->x;
        settings.density_y = density->y;
    }
    if (image.icc_profile && !image.icc_profile->empty()) settings.icc = base::ByteView(*image.icc_profile);
    return filters::jpeg::encode(image.pixels, image.width, image.height, image.channels, settings);
}

Rgba reduce(const Rgba& image, std::uint32_t width, std::uint32_t height) {
    Rgba out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t{width} * height * 4);
    const std::uint64_t sw = image.width, sh = image.height;
    std::vector<std::uint64_t> sums(std::size_t{width} * 5);
    for (std::uint32_t ty = 0; ty < height; ++ty) {
        const std::uint64_t y0 = ty * sh / height;
        const std::uint64_t y1 = std::max(y0 + 1, (ty + std::uint64_t{1}) * sh / height);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::uint64_t sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = &image.pixels[sy * sw * 4];
            for (std::uint32_t tx = 0; tx < width; ++tx) {
                const std::uint64_t x0 = tx * sw / width;
                const std::uint64_t x1 = std::max(x0 + 1, (tx + std::uint64_t{1}) * sw / width);
                std::uint64_t* s = &sums[std::size_t{tx} * 5];
                for (std::uint64_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = row + sx * 4;
                    s[0] += std::uint64_t{p[0]} * p[3];
                    s[1] += std::uint64_t{p[1]} * p[3];
                    s[2] += std::uint64_t{p[2]} * p[3];
                    s[3] += p[3];
                    s[4] += 1;
                }
            }
        }
        for (std::uint32_t tx = 0; tx < width; ++tx) {
            const std::uint64_t* s = &sums[std::size_t{tx} * 5];
            std::uint8_t* p = &out.pixels[(std::size_t{ty} * width + tx) * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(s[3] ? (s[c] + s[3] / 2) / s[3] : 0);
            p[3] = static_cast<std::uint8_t>((s[3] + s[4] / 2) / s[4]);
        }
    }
    return out;
}

namespace {

// libpng's own writer over the prepared image, into at most `max_bytes`.
std::expected<base::ByteVec, EncodeFailure> write_png(png_image& png, const std::uint8_t* pixels, std::size_t max_bytes) {
    png.version = PNG_IMAGE_VERSION;
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(max_bytes);
    png_alloc_size_t size = max_bytes;
    if (!png_image_write_to_memory(&png, buffer.get(), &size, 0, pixels, 0, nullptr)) {
        if (size > max_bytes) return std::unexpected(EncodeFailure{EncodeFailure::Kind::TooLarge, "the PNG is too large"});
        return std::unexpected(EncodeFailure{EncodeFailure::Kind::Codec, png.message});
    }
    return base::ByteVec(buffer.get(), buffer.get() + size);
}

}  // namespace

// libpng's own writer with its sRGB chunk: the bytes stored pictures (signatures, photos
// in the settings) were written with, so that a picture read and written again stays the
// same file.
std::expected<base::ByteVec, EncodeFailure> encode_png(const Rgba& image, std::size_t max_bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    return write_png(png, image.pixels.data(), max_bytes);
}

std::expected<base::ByteVec, EncodeFailure> encode_grey_png(std::uint32_t width, std::uint32_t height,
                                                            const std::vector<std::uint8_t>& grey) {
    if (grey.size() != std::size_t{width} * height)
        return std::unexpected(EncodeFailure{EncodeFailure::Kind::Codec, "the picture does not fill its size"});
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_GRAY;
    // Stored rows with their filter bytes, plus the deflate blocks' overhead.
    const std::uint64_t rows = (std::uint64_t{width} + 1) * height;
    return write_png(png, grey.data(), static_cast<std::size_t>(rows + rows / 64 + 65536));
}

}  // namespace zantorel::create::image_codec
