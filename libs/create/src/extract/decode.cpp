// One image XObject as a picture file: its own JPEG data when it stands alone,
// otherwise an 8-bit RGB or RGBA PNG of its samples and transparency.
#include <algorithm>
#include <cmath>

#include "extract/codec.hpp"
#include "extract/samples.hpp"
#include "zantorel/create/extract.hpp"

namespace zantorel::create {
namespace {

struct Samples {
    base::ByteVec bytes;  // one byte a sample
    unsigned bits = 8;
};

bool is_dct(std::string_view name) { return name == "DCTDecode" || name == "DCT"; }

std::optional<std::string> refused_filter(const std::vector<std::string>& filters) {
    if (filters.empty()) return std::nullopt;
    const auto& last = filters.back();
    if (is_dct(last) && filters.size() > 1) return "JPEG images inside other filters can't be exported yet";
    if (last == "JPXDecode") return "JPEG 2000 images can't be exported yet";
    if (last == "JBIG2Decode") return "JBIG2 images can't be exported yet";
    if (last == "CCITTFaxDecode" || last == "CCF") return "CCITT fax images can't be exported yet";
    return std::nullopt;
}

bool flag_set(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    const auto* entry = dict.get(key);
    const auto resolved = entry ? doc.resolve(*entry) : nullptr;
    return resolved && resolved->as_bool() == true;
}

ExportedImage jpeg_as_is(const cos::Stream& image) {
    const auto raw = image.raw_data();
    return {"jpg", base::ByteVec(raw.begin(), raw.end())};
}

std::uint8_t round_clamped(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// YCCK pixels to CMYK, in place; K stays as it is.
void ycck_to_cmyk(base::ByteVec& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const float y = pixels[i], cb = pixels[i + 1] - 128.0f, cr = pixels[i + 2] - 128.0f;
        pixels[i] = round_clamped(255.0f - (y + 1.402f * cr));
        pixels[i + 1] = round_clamped(255.0f - (y - 0.344136f * cb - 0.714136f * cr));
        pixels[i + 2] = round_clamped(255.0f - (y + 1.772f * cb));
    }
}

// The samples of a pure JPEG that has to become a PNG; none falls back to its data.
std::optional<base::ByteVec> jpeg_samples(const cos::Stream& image, const ImageColourSpace& space,
                                          std::uint32_t width, std::uint32_t height) {
    const auto raw = image.raw_data();
    switch (space.kind) {
        case ColourKind::Cmyk: {
            auto picture = detail::decode_jpeg_four_components(raw);
            if (!picture || picture->width != width || picture->height != height) return std::nullopt;
            if (picture->model == detail::JpegModel::Ycck) ycck_to_cmyk(picture->pixels);
            else if (picture->model != detail::JpegModel::Cmyk) return std::nullopt;
            return std::move(picture->pixels);
        }
        case ColourKind::Gray:
        case ColourKind::Rgb: {
            auto picture = detail::decode_jpeg_as(raw, components_of(space.kind));
            if (!picture || picture->width != width || picture->height != height) return std::nullopt;
            return std::move(picture->pixels);
        }
        case ColourKind::Indexed: return std::nullopt;
    }
    return std::nullopt;
}

ExportResult<Samples> stream_samples(const cos::Document& doc, const cos::Stream& image, bool image_mask,
                                     unsigned components, std::uint32_t width, std::uint32_t height) {
    const std::int64_t bits = image_mask ? 1 : image.dict.get_integer("BitsPerComponent").value_or(8);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return std::unexpected(std::to_string(bits) + " bits per component isn't supported");
    (void)doc;
    auto data = detail::decode_sample_data(image, width, height, components, static_cast<unsigned>(bits));
    if (!data) return std::unexpected(data.error().message());
    auto samples = unpack_samples(*data, width, height, components, static_cast<unsigned>(bits));
    if (!samples) return std::unexpected(std::string("the image data is shorter than its size says"));
    return Samples{std::move(*samples), static_cast<unsigned>(bits)};
}

std::uint8_t cmyk_channel(std::uint8_t c, std::uint8_t k) { return static_cast<std::uint8_t>((255 - c) * (255 - k) / 255); }

// The pixels as 8-bit RGB. `invert` is 255 when exactly one of image mask and a
// downward Decode holds.
std::optional<base::ByteVec> to_rgb(const Samples& samples, const ImageColourSpace& space, std::uint8_t invert,
                                    std::uint64_t pixels) {
    auto rgb = detail::reserve_bytes(pixels * 3);
    if (!rgb) return std::nullopt;
    const unsigned max = (1u << std::min(samples.bits, 8u)) - 1;
    const auto scaled = [&](std::uint8_t s) { return static_cast<std::uint8_t>(s * 255u / max); };
    const std::uint8_t* s = samples.bytes.data();
    std::uint8_t* out = rgb->data();
    switch (space.kind) {
        case ColourKind::Gray:
            for (std::uint64_t p = 0; p < pixels; ++p) {
                const std::uint8_t g = scaled(s[p]) ^ invert;
                out[3 * p] = out[3 * p + 1] = out[3 * p + 2] = g;
            }
            break;
        case ColourKind::Rgb:
            for (std::uint64_t i = 0; i < pixels * 3; ++i) out[i] = scaled(s[i]) ^ invert;
            break;
        case ColourKind::Cmyk: {
            const std::uint8_t flip = 255 - invert;
            for (std::uint64_t p = 0; p < pixels; ++p) {
                const unsigned c = scaled(s[4 * p]) ^ flip, m = scaled(s[4 * p + 1]) ^ flip,
                               y = scaled(s[4 * p + 2]) ^ flip, k = scaled(s[4 * p + 3]) ^ flip;
                out[3 * p] = static_cast<std::uint8_t>(c * k / 255);
                out[3 * p + 1] = static_cast<std::uint8_t>(m * k / 255);
                out[3 * p + 2] = static_cast<std::uint8_t>(y * k / 255);
            }
            break;
        }
        case ColourKind::Indexed: {
            const std::size_t q = components_of(space.base);
            const auto& lookup = space.lookup;
            for (std::uint64_t p = 0; p < pixels; ++p) {
                const std::size_t at = static_cast<std::size_t>(s[p]) * q;
                std::uint8_t entry[4] = {0, 0, 0, 0};
                if (at + q <= lookup.size()) std::copy_n(lookup.begin() + static_cast<std::ptrdiff_t>(at), q, entry);
                switch (space.base) {
                    case ColourKind::Rgb: std::copy_n(entry, 3, out + 3 * p); break;
                    case ColourKind::Cmyk:
                        out[3 * p] = cmyk_channel(entry[0], entry[3]);
                        out[3 * p + 1] = cmyk_channel(entry[1], entry[3]);
                        out[3 * p + 2] = cmyk_channel(entry[2], entry[3]);
                        break;
                    default: out[3 * p] = out[3 * p + 1] = out[3 * p + 2] = entry[0];
                }
            }
            break;
        }
    }
    return rgb;
}

void unpremultiply(base::ByteVec& rgb, const base::ByteVec& alpha, const MatteColour& matte) {
    const int m[3] = {matte.r, matte.g, matte.b};
    const std::size_t pixels = std::min(alpha.size(), rgb.size() / 3);
    for (std::size_t p = 0; p < pixels; ++p) {
        const int a = alpha[p];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const int v = m[c] + (rgb[3 * p + c] - m[c]) * 255 / a;
            rgb[3 * p + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

std::optional<base::ByteVec> interleave_alpha(const base::ByteVec& rgb, const base::ByteVec& alpha,
                                              std::uint64_t pixels) {
    auto rgba = detail::reserve_bytes(pixels * 4);
    if (!rgba) return std::nullopt;
    for (std::uint64_t p = 0; p < pixels; ++p) {
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(3 * p), 3, rgba->begin() + static_cast<std::ptrdiff_t>(4 * p));
        (*rgba)[4 * p + 3] = p < alpha.size() ? alpha[p] : 255;
    }
    return rgba;
}

const std::string kNoMemory = "not enough memory for this image";

}  // namespace

ExportResult<ExportedImage> decode_image_xobject(const cos::Document& doc, const cos::Stream& image) {
    const auto filters = stream_filter_names(image);
    if (auto refusal = refused_filter(filters)) return std::unexpected(std::move(*refusal));
    const bool pure_jpeg = filters.size() == 1 && is_dct(filters[0]);

    const std::int64_t w = image.dict.get_integer("Width").value_or(0);
    const std::int64_t h = image.dict.get_integer("Height").value_or(0);
    const auto pixels = detail::usable_size(w, h);
    if (!pixels) {
        if (pure_jpeg) return jpeg_as_is(image);
        if (w < 1 || h < 1) return std::unexpected(std::string("the image has no size"));
        return std::unexpected(std::to_string(w) + " \u00d7 " + std::to_string(h) + " is too large to export");
    }
    const auto width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);

    const bool image_mask = flag_set(doc, image.dict, "ImageMask");
    std::optional<base::ByteVec> alpha;
    std::optional<std::vector<ColourKeyRange>> key;
    if (!image_mask) {
        alpha = image_alpha(doc, image.dict, width, height);
        key = read_colour_key(doc, image.dict);
    }
    const bool inverted = detail::decode_is_inverted(doc, image.dict);

    bool jpeg_cmyk = false;
    bool jpeg_negative = false;
    if (pure_jpeg) {
        const auto space = read_image_colour_space(doc, image.dict.get("ColorSpace"));
        jpeg_cmyk = !inverted && space && space->kind == ColourKind::Cmyk;
        // A grey or RGB JPEG drawn through a downward Decode shows as its negative:
        // its data as it is would export the wrong picture, so it is inverted here.
        jpeg_negative = inverted && space && (space->kind == ColourKind::Gray || space->kind == ColourKind::Rgb);
    }
    if (pure_jpeg && !alpha && !key && !jpeg_cmyk && !jpeg_negative) return jpeg_as_is(image);

    ImageColourSpace space;
    if (!image_mask) {
        auto read = read_image_colour_space(doc, image.dict.get("ColorSpace"));
        if (!read) return std::unexpected(std::move(read.error()));
        space = std::move(*read);
    }
    const unsigned n = image_mask ? 1 : components_of(space.kind);

    Samples samples;
    if (pure_jpeg) {
        auto decoded = jpeg_samples(image, space, width, height);
        if (!decoded) return jpeg_as_is(image);
        samples = {std::move(*decoded), 8};
    } else {
        auto decoded = stream_samples(doc, image, image_mask, n, width, height);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        samples = std::move(*decoded);
    }

    if (!alpha && key && key->size() == n)
        alpha = colour_key_alpha(samples.bytes, n, *key, samples.bits == 16 ? 8 : 0);

    const std::uint8_t invert = image_mask != inverted ? 255 : 0;
    auto rgb = to_rgb(samples, space, invert, *pixels);
    if (!rgb) return std::unexpected(kNoMemory);
    samples.bytes = {};

    if (alpha)
        if (const auto matte = read_matte(doc, image.dict, space)) unpremultiply(*rgb, *alpha, *matte);

    std::expected<base::ByteVec, std::string> png;
    if (alpha) {
        auto rgba = interleave_alpha(*rgb, *alpha, *pixels);
        if (!rgba) return std::unexpected(kNoMemory);
        rgb = {};
        png = detail::encode_png(*rgba, width, height, 4);
    } else {
        png = detail::encode_png(*rgb, width, height, 3);
    }
    if (!png) return std::unexpected(std::move(png.error()));
    return ExportedImage{"png", std::move(*png)};
}

ExportResult<ExportedImage> decode_image_object(const cos::Document& doc, std::uint32_t number) {
    const auto object = doc.get_object(number);
    const auto* stream = object ? object->as_stream() : nullptr;
    if (!stream || stream->dict.get_name("Subtype") != std::optional<std::string_view>("Image"))
        return std::unexpected(std::string("not an image"));
    return decode_image_xobject(doc, *stream);
}

}  // namespace zantorel::create
