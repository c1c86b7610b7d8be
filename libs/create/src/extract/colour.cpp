// Colour spaces, masks, colour keys and sample unpacking of exported images.
#include <algorithm>
#include <cmath>

#include "extract/codec.hpp"
#include "extract/samples.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/create/extract.hpp"

namespace zantorel::create {
namespace {

using cos::Object;

std::string unsupported_family(std::string_view name) {
    return base::utf8_lossy(name) + " images can't be exported yet";
}

ImageColourSpace plain(ColourKind kind) {
    ImageColourSpace space;
    space.kind = kind;
    return space;
}

ExportResult<ImageColourSpace> read_indexed(const cos::Document& doc, const cos::Array& array) {
    auto base = read_image_colour_space(doc, array.size() > 1 ? &array[1] : nullptr);
    if (!base) return base;
    if (base->kind == ColourKind::Indexed) return std::unexpected(std::string("nested indexed colour spaces aren't valid"));
    ImageColourSpace space;
    space.kind = ColourKind::Indexed;
    space.base = base->kind;
    if (array.size() < 4) return std::unexpected(std::string("an indexed colour space without a lookup table"));
    const auto lookup = doc.resolve(array[3]);
    if (const auto* s = lookup ? lookup->as_string() : nullptr) {
        const auto view = s->view();
        space.lookup.assign(view.begin(), view.end());
    } else if (const auto* stream = lookup ? lookup->as_stream() : nullptr) {
        auto data = stream->decoded_data();
        if (!data) return std::unexpected(data.error().message());
        space.lookup = std::move(*data);
    } else {
        return std::unexpected(std::string("an indexed colour space without a lookup table"));
    }
    return space;
}

ExportResult<ImageColourSpace> read_icc(const cos::Document& doc, const cos::Array& array) {
    const auto profile = array.size() > 1 ? doc.resolve(array[1]) : nullptr;
    const auto* stream = profile ? profile->as_stream() : nullptr;
    if (!stream) return std::unexpected(std::string("a damaged ICC colour space"));
    switch (stream->dict.get_integer("N").value_or(0)) {
        case 1: return plain(ColourKind::Gray);
        case 3: return plain(ColourKind::Rgb);
        case 4: return plain(ColourKind::Cmyk);
        default: return std::unexpected(std::string("an ICC colour space with an unusual number of components"));
    }
}

// A resolved Decode array whose first pair runs downwards.
bool decode_inverted(const cos::Document& doc, const cos::Dictionary& dict) {
    const auto* entry = dict.get("Decode");
    const auto decode = entry ? doc.resolve(*entry) : nullptr;
    const auto* array = decode ? decode->as_array() : nullptr;
    if (!array || array->empty()) return false;
    const auto first = (*array)[0].as_f64();
    if (!first) return false;
    if (array->size() < 2) return true;
    const auto second = (*array)[1].as_f64();
    return !second || *second < *first;
}

std::optional<std::uint64_t> usable_pixels(std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1) return std::nullopt;
    const auto uw = static_cast<std::uint64_t>(w), uh = static_cast<std::uint64_t>(h);
    if (uw > kMaxExportPixels || uh > kMaxExportPixels || uw * uh > kMaxExportPixels) return std::nullopt;
    return uw * uh;
}

std::optional<base::ByteVec> decode_dct_mask(const cos::Stream& mask, std::uint32_t w, std::uint32_t h) {
    auto picture = detail::decode_jpeg_as(mask.raw_data(), 1);
    if (!picture || picture->width != w || picture->height != h) return std::nullopt;
    return std::move(picture->pixels);
}

std::optional<base::ByteVec> decode_sampled_mask(const cos::Document& doc, const cos::Stream& mask, bool image_mask,
                                                 std::uint32_t w, std::uint32_t h) {
    const std::int64_t bits = image_mask ? 1 : mask.dict.get_integer("BitsPerComponent").value_or(8);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
    (void)doc;
    auto data = detail::decode_sample_data(mask, w, h, 1, static_cast<unsigned>(bits));
    if (!data) return std::nullopt;
    auto samples = unpack_samples(*data, w, h, 1, static_cast<unsigned>(bits));
    if (!samples) return std::nullopt;
    const unsigned max = (1u << std::min<unsigned>(static_cast<unsigned>(bits), 8u)) - 1;
    if (max != 255)
        for (auto& v : *samples) v = static_cast<std::uint8_t>(v * 255u / max);
    return samples;
}

}  // namespace

namespace detail {

bool decode_is_inverted(const cos::Document& doc, const cos::Dictionary& dict) { return decode_inverted(doc, dict); }

std::optional<std::uint64_t> usable_size(std::int64_t width, std::int64_t height) {
    return usable_pixels(width, height);
}

std::uint64_t row_bytes(std::uint64_t width, unsigned components, unsigned bits) {
    return (width * components * bits + 7) / 8;
}

std::expected<base::ByteVec, cos::CosError> decode_sample_data(const cos::Stream& stream, std::uint32_t width,
                                                                std::uint32_t height, unsigned components,
                                                                unsigned bits) {
    // The rows the size needs, with room for the padding some writers leave after
    // the last row: a stream that inflates far past that is refused unread.
    const std::uint64_t needed = row_bytes(width, components, bits) * height;
    return stream.decoded_data_limited(needed + kSampleSlack);
}

}  // namespace detail

unsigned components_of(ColourKind kind) noexcept {
    switch (kind) {
        case ColourKind::Rgb: return 3;
        case ColourKind::Cmyk: return 4;
        case ColourKind::Gray:
        case ColourKind::Indexed: return 1;
    }
    return 1;
}

std::vector<std::string> stream_filter_names(const cos::Stream& stream) {
    const auto* filter = stream.dict.get("Filter");
    if (!filter) return {};
    if (const auto name = filter->as_name()) return {std::string(*name)};
    if (const auto* array = filter->as_array()) return cos::array_names(*array);
    return {};
}

std::optional<base::ByteVec> unpack_samples(base::ByteView data, std::uint32_t width, std::uint32_t height,
                                            unsigned components, unsigned bits) {
    const std::uint64_t per_row = static_cast<std::uint64_t>(width) * components;
    const std::uint64_t row = detail::row_bytes(width, components, bits);
    if (data.size() < row * height) return std::nullopt;
    auto out = detail::reserve_bytes(per_row * height);
    if (!out) return std::nullopt;
    std::uint8_t* dst = out->data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = data.data() + row * y;
        switch (bits) {
            case 8: std::copy(src, src + per_row, dst); break;
            case 16:
                for (std::uint64_t i = 0; i < per_row; ++i) dst[i] = src[2 * i];
                break;
            default: {
                const unsigned per_byte = 8 / bits;
                const unsigned mask = (1u << bits) - 1;
                for (std::uint64_t i = 0; i < per_row; ++i) {
                    const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(i % per_byte));
                    dst[i] = static_cast<std::uint8_t>((src[i / per_byte] >> shift) & mask);
                }
            }
        }
        dst += per_row;
    }
    return out;
}

ExportResult<ImageColourSpace> read_image_colour_space(const cos::Document& doc, const cos::Object* value) {
    if (!value) return std::unexpected(std::string("the image has no colour space"));
    const auto resolved = doc.resolve(*value);
    if (!resolved || resolved->is_null()) return std::unexpected(std::string("the image has no colour space"));
    if (const auto name = resolved->as_name()) {
        if (*name == "DeviceGray" || *name == "CalGray" || *name == "G") return plain(ColourKind::Gray);
        if (*name == "DeviceRGB" || *name == "CalRGB" || *name == "RGB") return plain(ColourKind::Rgb);
        if (*name == "DeviceCMYK" || *name == "CMYK") return plain(ColourKind::Cmyk);
        return std::unexpected(unsupported_family(*name));
    }
    if (const auto* array = resolved->as_array()) {
        const auto family = array->empty() ? std::nullopt : (*array)[0].as_name();
        if (!family) return std::unexpected(std::string("a damaged colour space"));
        if (*family == "Indexed" || *family == "I") return read_indexed(doc, *array);
        if (*family == "CalGray") return plain(ColourKind::Gray);
        if (*family == "CalRGB") return plain(ColourKind::Rgb);
        if (*family == "ICCBased") return read_icc(doc, *array);
        return std::unexpected(unsupported_family(*family));
    }
    return std::unexpected(std::string("a damaged colour space"));
}

std::optional<base::ByteVec> decode_mask_alpha(const cos::Document& doc, const cos::Stream& mask,
                                               std::uint32_t width, std::uint32_t height) {
    const auto w = mask.dict.get_integer("Width"), h = mask.dict.get_integer("Height");
    if (!w || !h || !usable_pixels(*w, *h)) return std::nullopt;
    const auto mw = static_cast<std::uint32_t>(*w), mh = static_cast<std::uint32_t>(*h);
    const auto flag = mask.dict.get("ImageMask");
    const auto resolved_flag = flag ? doc.resolve(*flag) : nullptr;
    const bool image_mask = resolved_flag && resolved_flag->as_bool() == true;
    const auto filters = stream_filter_names(mask);
    const std::string last = filters.empty() ? std::string() : filters.back();
    if (last == "CCITTFaxDecode" || last == "CCF" || last == "JPXDecode" || last == "JBIG2Decode") return std::nullopt;
    std::optional<base::ByteVec> alpha;
    if (last == "DCTDecode" || last == "DCT") {
        if (filters.size() != 1) return std::nullopt;
        alpha = decode_dct_mask(mask, mw, mh);
    } else {
        alpha = decode_sampled_mask(doc, mask, image_mask, mw, mh);
    }
    if (!alpha) return std::nullopt;
    if (decode_inverted(doc, mask.dict))
        for (auto& v : *alpha) v = static_cast<std::uint8_t>(255 - v);
    if (mw == width && mh == height) return alpha;
    return detail::resize_gray_bilinear(*alpha, mw, mh, width, height);
}

std::optional<base::ByteVec> image_alpha(const cos::Document& doc, const cos::Dictionary& image, std::uint32_t width,
                                         std::uint32_t height) {
    const auto* flag = image.get("ImageMask");
    const auto resolved_flag = flag ? doc.resolve(*flag) : nullptr;
    if (resolved_flag && resolved_flag->as_bool() == true) return std::nullopt;
    const auto mask_stream = [&](std::string_view key) -> cos::ObjectRef {
        const auto ref = image.get_reference(key);
        if (!ref) return nullptr;
        auto object = doc.get_object(ref->number);
        return object && object->as_stream() ? object : nullptr;
    };
    if (const auto soft = mask_stream("SMask"))
        if (auto alpha = decode_mask_alpha(doc, *soft->as_stream(), width, height)) return alpha;
    if (const auto stencil = mask_stream("Mask")) {
        auto alpha = decode_mask_alpha(doc, *stencil->as_stream(), width, height);
        if (alpha)
            for (auto& v : *alpha) v = static_cast<std::uint8_t>(255 - v);
        return alpha;
    }
    return std::nullopt;
}

std::optional<std::vector<ColourKeyRange>> read_colour_key(const cos::Document& doc, const cos::Dictionary& image) {
    const auto* flag = image.get("ImageMask");
    const auto resolved_flag = flag ? doc.resolve(*flag) : nullptr;
    if (resolved_flag && resolved_flag->as_bool() == true) return std::nullopt;
    const auto* entry = image.get("Mask");
    const auto mask = entry ? doc.resolve(*entry) : nullptr;
    const auto* array = mask ? mask->as_array() : nullptr;
    if (!array || array->empty() || array->size() % 2 != 0) return std::nullopt;
    std::vector<std::uint32_t> values;
    for (const auto& element : *array) {
        const auto resolved = doc.resolve(element);
        const auto kind = resolved ? resolved->kind() : cos::ObjectKind::Null;
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        const double v = std::clamp(*resolved->as_f64(), 0.0, 65535.0);
        values.push_back(static_cast<std::uint32_t>(v));
    }
    std::vector<ColourKeyRange> pairs;
    for (std::size_t i = 0; i < values.size(); i += 2) pairs.push_back({values[i], values[i + 1]});
    return pairs;
}

base::ByteVec colour_key_alpha(base::ByteView samples, unsigned components, const std::vector<ColourKeyRange>& key,
                               unsigned shift) {
    const std::size_t pixels = components ? samples.size() / components : 0;
    const std::size_t keyed = std::min<std::size_t>(key.size(), components);
    base::ByteVec alpha(pixels, 255);
    for (std::size_t p = 0; p < pixels; ++p) {
        bool inside = true;
        for (std::size_t i = 0; i < keyed && inside; ++i) {
            const std::uint32_t s = samples[p * components + i];
            inside = s >= (key[i].minimum >> shift) && s <= (key[i].maximum >> shift);
        }
        if (inside) alpha[p] = 0;
    }
    return alpha;
}

std::optional<MatteColour> read_matte(const cos::Document& doc, const cos::Dictionary& image,
                                      const ImageColourSpace& space) {
    const auto ref = image.get_reference("SMask");
    if (!ref) return std::nullopt;
    const auto soft = doc.get_object(ref->number);
    const auto* stream = soft ? soft->as_stream() : nullptr;
    if (!stream) return std::nullopt;
    const auto* entry = stream->dict.get("Matte");
    const auto matte = entry ? doc.resolve(*entry) : nullptr;
    const auto* array = matte ? matte->as_array() : nullptr;
    if (!array) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (const auto& element : *array) {
        const auto resolved = doc.resolve(element);
        const auto kind = resolved ? resolved->kind() : cos::ObjectKind::Null;
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(std::round(std::clamp(*resolved->as_f64(), 0.0, 1.0) * 255.0)));
    }
    if (space.kind == ColourKind::Gray && bytes.size() == 1) return MatteColour{bytes[0], bytes[0], bytes[0]};
    if (space.kind == ColourKind::Rgb && bytes.size() == 3) return MatteColour{bytes[0], bytes[1], bytes[2]};
    return std::nullopt;
}

}  // namespace zantorel::create
