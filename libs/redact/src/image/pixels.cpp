#include <algorithm>
#include <array>

#include "zantorel/redact/image.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;
using Result = ImageRedactionResult;

constexpr std::array<std::string_view, 10> kSupportedFilters = {
    "FlateDecode", "Fl", "LZWDecode", "LZW", "ASCII85Decode", "A85", "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"};

bool filters_supported(const Dictionary& dict) {
    const Object* filter = dict.get("Filter");
    if (!filter) return true;
    if (const auto name = filter->as_name()) return image_filter_is_supported(*name);
    const cos::Array* list = filter->as_array();
    if (!list) return false;
    return std::ranges::all_of(*list, [](const Object& item) {
        const auto name = item.as_name();
        return name && image_filter_is_supported(*name);
    });
}

// How the samples are laid out, and what a covered pixel becomes.
struct SampleFormat {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits_per_pixel = 0;  // components x bits
    std::uint64_t stride = 0;
    std::uint64_t length = 0;  // stride x height
    bool fill_ones = false;    // a stencil mask that paints with 0
};

std::optional<std::uint64_t> positive_integer(const Dictionary& dict, std::string_view key) {
    const auto value = dict.get_integer(key);
    if (!value || *value < 1) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

bool decode_starts_with_one(const Dictionary& dict) {
    const cos::Array* decode = dict.get_array("Decode");
    if (!decode || decode->empty()) return false;
    const auto first = decode->front().as_f64();
    return first && *first == 1.0;
}

std::optional<SampleFormat> sample_format(const cos::Document& document, const Dictionary& dict) {
    SampleFormat format;
    const auto width = positive_integer(dict, "Width");
    const auto height = positive_integer(dict, "Height");
    if (!width || !height) return std::nullopt;
    std::uint64_t pixels = 0;
    if (__builtin_mul_overflow(*width, *height, &pixels) || pixels > kMaxRedactedImagePixels) return std::nullopt;
    format.width = *width;
    format.height = *height;
    const Object* mask = dict.get("ImageMask");
    if (mask && mask->as_bool() == true) {
        format.bits_per_pixel = 1;
        format.fill_ones = !decode_starts_with_one(dict);
    } else {
        const auto components = image_color_components(document, dict);
        const auto bits = dict.get_integer("BitsPerComponent");
        if (!components || !bits || !(*bits == 1 || *bits == 2 || *bits == 4 || *bits == 8 || *bits == 16))
            return std::nullopt;
        if (__builtin_mul_overflow(*components, static_cast<std::uint64_t>(*bits), &format.bits_per_pixel))
            return std::nullopt;
    }
    std::uint64_t row_bits = 0;
    if (__builtin_mul_overflow(format.width, format.bits_per_pixel, &row_bits)) return std::nullopt;
    format.stride = row_bits / 8 + (row_bits % 8 != 0);
    if (__builtin_mul_overflow(format.stride, format.height, &format.length)) return std::nullopt;
    return format;
}

// Sets or clears `count` bits from bit position `first` on (most significant bit first).
void fill_bits(base::ByteVec& data, std::uint64_t first, std::uint64_t count, bool ones) {
    const base::Byte full = ones ? 0xFF : 0x00;
    std::uint64_t bit = first;
    const std::uint64_t end = first + count;
    while (bit < end && bit % 8 != 0) {
        const base::Byte mask = static_cast<base::Byte>(0x80u >> (bit % 8));
        data[bit / 8] = ones ? (data[bit / 8] | mask) : (data[bit / 8] & ~mask);
        ++bit;
    }
    if (end - bit >= 8) {
        const std::uint64_t bytes = (end - bit) / 8;
        std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(bit / 8), bytes, full);
        bit += bytes * 8;
    }
    while (bit < end) {
        const base::Byte mask = static_cast<base::Byte>(0x80u >> (bit % 8));
        data[bit / 8] = ones ? (data[bit / 8] | mask) : (data[bit / 8] & ~mask);
        ++bit;
    }
}

bool point_in_some_area(std::span<const geom::Rect> areas, const geom::Point& p) {
    return std::ranges::any_of(areas, [&](const geom::Rect& a) {
        return a.x0 <= p.x && p.x <= a.x1 && a.y0 <= p.y && p.y <= a.y1;
    });
}

// Overwrites the covered pixels in place; the number of pixels covered.
std::uint64_t cover_pixels(base::ByteVec& data, const SampleFormat& format, const geom::Matrix& m,
                           std::span<const geom::Rect> areas) {
    std::uint64_t covered = 0;
    const double w = static_cast<double>(format.width);
    const double h = static_cast<double>(format.height);
    for (std::uint64_t r = 0; r < format.height; ++r) {
        const double v = 1 - (static_cast<double>(r) + 0.5) / h;
        const geom::Point a = m.transform_point(0, v);
        const geom::Point b = m.transform_point(1, v);
        geom::Rect band = geom::Rect::from_corners(a.x, a.y, b.x, b.y);
        band = {band.x0 - 0.01, band.y0 - 0.01, band.x1 + 0.01, band.y1 + 0.01};
        if (std::ranges::none_of(areas, [&](const geom::Rect& area) { return area.overlaps(band, 0); })) continue;
        const std::uint64_t row_start = r * format.stride * 8;
        for (std::uint64_t c = 0; c < format.width; ++c) {
            const geom::Point p = m.transform_point((static_cast<double>(c) + 0.5) / w, v);
            if (!point_in_some_area(areas, p)) continue;
            fill_bits(data, row_start + c * format.bits_per_pixel, format.bits_per_pixel, format.fill_ones);
            ++covered;
        }
    }
    return covered;
}

// One image's samples with the covered pixels overwritten: none when refused, an
// empty buffer with a count of 0 when nothing is covered.
struct Covered {
    base::ByteVec data;
    std::uint64_t count = 0;
};

std::optional<Covered> covered_samples(const cos::Document& document, const cos::Stream& image,
                                       const geom::Matrix& placement, std::span<const geom::Rect> areas) {
    if (!filters_supported(image.dict)) return std::nullopt;
    const auto format = sample_format(document, image.dict);
    if (!format) return std::nullopt;
    auto data = image.decoded_data_strict_limited(document.decode_limit());
    if (!data || data->size() < format->length) return std::nullopt;
    data->resize(format->length);
    Covered out;
    out.count = cover_pixels(*data, *format, placement, areas);
    if (out.count) out.data = std::move(*data);
    return out;
}

Dictionary flate_copy_dictionary(const Dictionary& dict) {
    Dictionary copy = dict;
    copy.remove("Length");
    copy.remove("DecodeParms");
    copy.remove("Alternates");
    copy.remove("Metadata");
    return copy;
}

}  // namespace

bool image_filter_is_supported(std::string_view name) { return std::ranges::find(kSupportedFilters, name) != kSupportedFilters.end(); }

std::optional<std::uint64_t> image_color_components(const cos::Document& document, const cos::Dictionary& image) {
    const Object* value = image.get("ColorSpace");
    if (!value) return std::nullopt;
    const cos::ObjectRef space = document.resolve(*value);
    std::optional<std::string_view> name = space->as_name();
    const cos::Array* array = space->as_array();
    if (!name && array && !array->empty()) name = array->front().as_name();
    if (!name) return std::nullopt;
    static constexpr std::array<std::string_view, 6> kOne = {"DeviceGray", "G", "CalGray", "Indexed", "I", "Separation"};
    static constexpr std::array<std::string_view, 4> kThree = {"DeviceRGB", "RGB", "CalRGB", "Lab"};
    if (std::ranges::find(kOne, *name) != kOne.end()) return 1;
    if (std::ranges::find(kThree, *name) != kThree.end()) return 3;
    if (*name == "DeviceCMYK" || *name == "CMYK") return 4;
    if (*name != "ICCBased" || !array || array->size() < 2) return std::nullopt;
    const cos::ObjectRef profile = document.resolve((*array)[1]);
    const cos::Stream* stream = profile->as_stream();
    const auto n = stream ? stream->dict.get_integer("N") : std::nullopt;
    if (!n || *n < 1) return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

ImageRedactionResult redact_image_pixels(const cos::Document& document, const cos::Stream& image,
                                         const geom::Matrix& placement, std::span<const geom::Rect> areas) {
    auto own = covered_samples(document, image, placement, areas);
    if (!own) return {};
    Result result;
    for (const std::string_view key : {std::string_view("SMask"), std::string_view("Mask")}) {
        const Object* value = image.dict.get(key);
        if (!value) continue;
        const cos::ObjectRef mask_object = document.resolve(*value);
        const cos::Stream* mask = mask_object->as_stream();
        if (!mask) continue;  // a colour-key array, or nothing usable
        auto covered = covered_samples(document, *mask, placement, areas);
        if (!covered) return {};
        if (!covered->count) continue;
        result.masks.emplace_back(std::string(key), cos::Stream::new_flate(flate_copy_dictionary(mask->dict),
                                                                           base::ByteView(covered->data)));
    }
    if (!own->count && result.masks.empty()) return {Result::Kind::Unchanged, {}, {}};
    result.kind = Result::Kind::Replaced;
    if (own->count) {
        result.stream = cos::Stream::new_flate(flate_copy_dictionary(image.dict), base::ByteView(own->data));
    } else {
        Dictionary dict = image.dict;
        dict.remove("Length");
        dict.remove("Alternates");
        dict.remove("Metadata");
        result.stream = cos::Stream::windowed(std::move(dict), image.data, image.start, image.end);
    }
    return result;
}

}  // namespace zantorel::redact
