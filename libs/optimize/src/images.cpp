// The image stage: every image the pages draw is judged by its measured resolution
// and its group's settings, rebuilt (resized, with its soft mask) and stored only
// when the new data is smaller. Images it cannot handle are left alone.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zantorel/filters/jpeg.hpp"
#include "zantorel/optimize/images.hpp"

namespace zantorel::optimize {

namespace {

bool is_lossless_filter_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"FlateDecode", "LZWDecode", "ASCII85Decode", "ASCIIHexDecode",
                                                  "RunLengthDecode", "Fl", "LZW", "A85", "AHx", "RL"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool is_jpeg_filter_name(std::string_view name) { return name == "DCTDecode" || name == "DCT"; }

// How the stage decodes a JPEG of 1 (grey) or 3 (RGB) components: in that model, with
// the decoder held to the stage's memory.
filters::jpeg::Output jpeg_output(int components) {
    return components == 1 ? filters::jpeg::Output::Gray : filters::jpeg::Output::Rgb;
}

filters::jpeg::ReadOptions jpeg_read_options() {
    filters::jpeg::ReadOptions read;
    read.max_memory = kMaxJpegMemory;
    return read;
}

// The number of colour components of a colour space the stage handles; none for others.
std::optional<int> color_components(const cos::Document& doc, const cos::Object& value) {
    auto resolved = doc.resolve(value);
    if (const auto name = resolved->as_name()) {
        if (*name == "DeviceGray" || *name == "G") return 1;
        if (*name == "DeviceRGB" || *name == "RGB") return 3;
        return std::nullopt;
    }
    const auto* array = resolved->as_array();
    if (!array || array->empty()) return std::nullopt;
    const auto family = (*array)[0].as_name();
    if (family == "CalGray") return 1;
    if (family == "CalRGB") return 3;
    if (family == "ICCBased" && array->size() >= 2) {
        auto profile = doc.resolve((*array)[1]);
        const auto* stream = profile->as_stream();
        if (!stream) return std::nullopt;
        const cos::Object* n = stream->dict.get("N");
        if (!n || n->kind() != cos::ObjectKind::Integer) return std::nullopt;
        const auto count = *n->as_integer();
        if (count == 1 || count == 3) return static_cast<int>(count);
    }
    return std::nullopt;
}

bool is_identity_decode(const cos::Document& doc, const cos::Object& value, int components) {
    auto resolved = doc.resolve(value);
    const auto* array = resolved->as_array();
    if (!array || array->size() != static_cast<std::size_t>(2 * components)) return false;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto v = (*array)[i].as_f64();
        const auto kind = (*array)[i].kind();
        if (!v || (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real)) return false;
        if (*v != (i % 2 == 0 ? 0.0 : 1.0)) return false;
    }
    return true;
}

struct Eligible {
    int components = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageFilterClass filter = ImageFilterClass::Unsupported;
};

std::optional<Eligible> check_eligible(const cos::Document& doc, const cos::Dictionary& dict) {
    const cos::Object* space = dict.get("ColorSpace");
    if (!space) return std::nullopt;
    const auto components = color_components(doc, *space);
    if (!components) return std::nullopt;
    if (const cos::Object* decode = dict.get("Decode"); decode && !is_identity_decode(doc, *decode, *components))
        return std::nullopt;
    if (dict.contains_key("Mask")) return std::nullopt;
    if (const cos::Object* mask = dict.get("ImageMask")) {
        if (mask->as_name() || mask->as_bool() == true) return std::nullopt;
    }
    const cos::Object* bits = dict.get("BitsPerComponent");
    if (!bits || bits->kind() != cos::ObjectKind::Integer || *bits->as_integer() != 8) return std::nullopt;
    const auto filter = classify_image_filter(dict);
    if (filter == ImageFilterClass::Unsupported) return std::nullopt;
    const cos::Object* w = dict.get("Width");
    const cos::Object* h = dict.get("Height");
    if (!w || !h || w->kind() != cos::ObjectKind::Integer || h->kind() != cos::ObjectKind::Integer)
        return std::nullopt;
    const auto width = static_cast<std::uint32_t>(*w->as_integer());
    const auto height = static_cast<std::uint32_t>(*h->as_integer());
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxImagePixels) return std::nullopt;
    return Eligible{*components, width, height, filter};
}

std::uint32_t scaled_dimension(std::uint32_t size, double scale) {
    const double scaled = std::round(static_cast<double>(size) * scale);
    const double clamped = std::clamp(std::isnan(scaled) ? 0.0 : scaled, 0.0, 4294967295.0);
    const auto result = static_cast<std::uint32_t>(clamped);
    return result < 2 ? 1 : result;
}

double catmull_rom(double x) {
    x = std::fabs(x);
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// Four floats in one register.
using Floats = float __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;

Floats load_floats(const float* at) {
    Floats v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

float lane_sum(Floats v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The normalised kernel weights of every output index of one direction: output i
// reads the source indexes first[i] .. first[i] + taps - 1 with the weights
// weights[i * taps ..]. Every index has the same number of taps, a whole number of
// lanes; the weights beyond an index's support are 0.
struct Kernel {
    std::size_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<float> weights;
};

Kernel kernel_of(std::uint32_t old_size, std::uint32_t new_size) {
    const double ratio = static_cast<double>(old_size) / new_size;
    const double scale = std::max(1.0, ratio);
    const double support = 2.0 * scale;
    struct Span {
        std::int64_t lo, hi;
    };
    std::vector<Span> spans(new_size);
    std::size_t widest = 1;
    for (std::uint32_t i = 0; i < new_size; ++i) {
        const double centre = (i + 0.5) * ratio;
        spans[i].lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
        spans[i].hi = std::max(spans[i].lo + 1, static_cast<std::int64_t>(std::min(static_cast<double>(old_size),
                                                                                   std::ceil(centre + support))));
        widest = std::max(widest, static_cast<std::size_t>(spans[i].hi - spans[i].lo));
    }
    Kernel kernel;
    kernel.taps = (widest + kLanes - 1) / kLanes * kLanes;
    kernel.first.resize(new_size);
    kernel.weights.assign(std::size_t{new_size} * kernel.taps, 0.0f);
    std::vector<double> row(kernel.taps);
    for (std::uint32_t i = 0; i < new_size; ++i) {
        const double centre = (i + 0.5) * ratio;
        const auto [lo, hi] = spans[i];
        double sum = 0;
        for (std::int64_t j = lo; j < hi; ++j) {
            row[static_cast<std::size_t>(j - lo)] = catmull_rom((static_cast<double>(j) + 0.5 - centre) / scale);
            sum += row[static_cast<std::size_t>(j - lo)];
        }
        kernel.first[i] = static_cast<std::uint32_t>(lo);
        float* weights = kernel.weights.data() + std::size_t{i} * kernel.taps;
        for (std::int64_t j = lo; j < hi; ++j) {
            const double w = row[static_cast<std::size_t>(j - lo)];
            weights[j - lo] = static_cast<float>(sum != 0 ? w / sum : w);
        }
    }
    return kernel;
}

// The number of taps of output index `i` that can weigh anything: the padding's zero
// weights at the end are left out, so that no row beyond the source is asked for.
std::size_t used_taps(const Kernel& kernel, std::uint32_t i) {
    const float* weights = kernel.weights.data() + std::size_t{i} * kernel.taps;
    std::size_t taps = kernel.taps;
    while (taps > 1 && weights[taps - 1] == 0.0f) --taps;
    return taps;
}

// One row of the vertical pass: the weighted sum of the source rows `source[0 .. taps)`
// for each of the row's samples.
void vertical_pass(const base::Byte* const* source, std::size_t taps, const float* weights, std::size_t row_bytes,
                   float* line) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen samples at a time: their bytes widened to 32-bit integers, then floats.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= row_bytes; i += 16) {
        __m128 sum[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (std::size_t k = 0; k < taps; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[k] + i));
            const __m128i low = _mm_unpacklo_epi8(bytes, zero);
            const __m128i high = _mm_unpackhi_epi8(bytes, zero);
            const __m128 weight = _mm_set1_ps(weights[k]);
            sum[0] = _mm_add_ps(sum[0], _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))));
            sum[1] = _mm_add_ps(sum[1], _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))));
            sum[2] = _mm_add_ps(sum[2], _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))));
            sum[3] = _mm_add_ps(sum[3], _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))));
        }
        for (std::size_t part = 0; part < 4; ++part) _mm_storeu_ps(line + i + part * 4, sum[part]);
    }
#endif
    for (; i < row_bytes; ++i) {
        float sum = 0;
        for (std::size_t k = 0; k < taps; ++k) sum += weights[k] * static_cast<float>(source[k][i]);
        line[i] = sum;
    }
}

// One row of the horizontal pass over one component's samples (`plane`, padded with
// zeros for the widest kernel): each result rounded to the nearest integer and
// clamped to 0..255, written every `stride` bytes.
void horizontal_pass(const float* plane, const Kernel& columns, std::uint32_t new_width, base::Byte* out,
                     std::size_t stride) {
    for (std::uint32_t x = 0; x < new_width; ++x) {
        const float* weights = columns.weights.data() + std::size_t{x} * columns.taps;
        const float* source = plane + columns.first[x];
        Floats sum = load_floats(weights) * load_floats(source);
        for (std::size_t k = kLanes; k < columns.taps; k += kLanes)
            sum += load_floats(weights + k) * load_floats(source + k);
        // The sum is at least 0 after the clamp, so adding one half and cutting off rounds it.
        const float value = std::clamp(lane_sum(sum), 0.0f, 255.0f);
        out[std::size_t{x} * stride] = static_cast<base::Byte>(value + 0.5f);
    }
}

std::uint64_t stored_length(const cos::Stream& stream) { return stream.raw_data().size(); }

struct Replacement {
    cos::Stream image;
    std::optional<std::pair<cos::ObjectId, cos::Stream>> mask;
};

// The source rows of a resize, handed out by index. The resize asks for them in
// increasing order, each output row for its kernel's rows: a row stays valid until the
// kernel's number of taps of later rows were asked for. Null ends the resize.
using SourceRow = std::function<const base::Byte*(std::uint32_t)>;

std::optional<base::ByteVec> resample_rows(const SourceRow& source_row, int components, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height) {
    const auto n = static_cast<std::size_t>(components);
    const Kernel rows = kernel_of(height, new_height);
    const Kernel columns = kernel_of(width, new_width);
    const std::size_t row_bytes = std::size_t{width} * n;
    base::ByteVec out(std::size_t{new_width} * new_height * n);
    // One output row at a time: its vertical pass over the source rows, in floating
    // point, then the horizontal pass over each component, so only one row of floats
    // (and, for several components, each component's share of it) is held.
    std::vector<float> line(row_bytes + columns.taps);
    std::vector<float> plane(n == 1 ? 0 : width + columns.taps);
    std::vector<const base::Byte*> source(rows.taps);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        const std::size_t taps = used_taps(rows, y);
        for (std::size_t k = 0; k < taps; ++k) {
            source[k] = source_row(rows.first[y] + static_cast<std::uint32_t>(k));
            if (!source[k]) return std::nullopt;
        }
        vertical_pass(source.data(), taps, rows.weights.data() + std::size_t{y} * rows.taps, row_bytes, line.data());
        base::Byte* dst = out.data() + std::size_t{y} * new_width * n;
        if (n == 1) {
            horizontal_pass(line.data(), columns, new_width, dst, 1);
            continue;
        }
        for (std::size_t c = 0; c < n; ++c) {
            for (std::uint32_t x = 0; x < width; ++x) plane[x] = line[std::size_t{x} * n + c];
            horizontal_pass(plane.data(), columns, new_width, dst + c, n);
        }
    }
    return out;
}

// A JPEG resized as it is decoded: only the kernel's window of source rows is held.
std::optional<base::ByteVec> resample_jpeg(const cos::Stream& image, int components, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height) {
    if (components != 1 && components != 3) return std::nullopt;
    auto reader = filters::jpeg::RowReader::open(image.raw_data(), jpeg_output(components), jpeg_read_options());
    if (!reader || reader->header().width != width || reader->header().height != height) return std::nullopt;
    const std::size_t row_bytes = std::size_t{width} * static_cast<std::size_t>(components);
    const std::size_t window = kernel_of(height, new_height).taps;
    std::vector<base::Byte> ring(window * row_bytes);
    std::uint32_t decoded = 0;
    const SourceRow source_row = [&](std::uint32_t index) -> const base::Byte* {
        while (decoded <= index) {
            if (!reader->read_row(ring.data() + decoded % window * row_bytes)) return nullptr;
            ++decoded;
        }
        if (std::uint64_t{index} + window < decoded) return nullptr;
        return ring.data() + index % window * row_bytes;
    };
    return resample_rows(source_row, components, width, height, new_width, new_height);
}

// The samples of an image (or a soft mask) of width x height resized to the new
// dimensions; a JPEG is resized as it is decoded.
std::optional<base::ByteVec> resized_samples(const cos::Stream& image, int components, std::uint32_t width,
                                             std::uint32_t height, std::uint32_t new_width,
                                             std::uint32_t new_height) {
    if (classify_image_filter(image.dict) == ImageFilterClass::Jpeg && (width != new_width || height != new_height))
        return resample_jpeg(image, components, width, height, new_width, new_height);
    auto samples = decode_image_samples(image, components);
    if (!samples) return std::nullopt;
    return resample_samples(*samples, components, width, height, new_width, new_height);
}

// The new soft mask of a resized image; none when the mask does not qualify.
std::optional<cos::Stream> resized_mask(const cos::Stream& mask, std::uint32_t width, std::uint32_t height,
                                        std::uint8_t quality) {
    const cos::Object* bits = mask.dict.get("BitsPerComponent");
    if (!bits || bits->kind() != cos::ObjectKind::Integer || *bits->as_integer() != 8) return std::nullopt;
    if (mask.dict.contains_key("Matte") || mask.dict.contains_key("Decode")) return std::nullopt;
    const auto w = mask.dict.get_integer("Width");
    const auto h = mask.dict.get_integer("Height");
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 0xFFFFFFFFLL || *h > 0xFFFFFFFFLL) return std::nullopt;
    auto resized = resized_samples(mask, 1, static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h), width,
                                   height);
    if (!resized) return std::nullopt;
    return encode_image_stream(mask.dict, *resized, 1, width, height, ImageCompression::Zip, quality,
                               ImageFilterClass::Lossless);
}

// Builds the replacement of one candidate, or none when it is to be left alone.
std::optional<Replacement> rebuild_image(const cos::Document& doc, const cos::Stream& image, double ppi,
                                         const OptimizeOptions& options) {
    const auto eligible = check_eligible(doc, image.dict);
    if (!eligible) return std::nullopt;
    const ImageGroupOptions& group = eligible->components == 1 ? options.gray_images : options.color_images;
    const bool downsample =
        group.downsample && std::isfinite(ppi) && ppi > group.threshold_ppi && group.target_ppi > 0;
    bool work = false;
    switch (group.compression) {
        case ImageCompression::Jpeg: work = true; break;
        case ImageCompression::Zip: work = downsample || eligible->filter == ImageFilterClass::Jpeg; break;
        default: work = downsample; break;
    }
    if (!work) return std::nullopt;
    std::uint32_t width = eligible->width;
    std::uint32_t height = eligible->height;
    if (downsample) {
        const double scale = group.target_ppi / ppi;
        width = scaled_dimension(eligible->width, scale);
        height = scaled_dimension(eligible->height, scale);
    } else if (std::uint64_t{width} * height < 4096) {
        return std::nullopt;
    }
    const bool same_size = width == eligible->width && height == eligible->height;
    std::optional<cos::Stream> new_image;
    {
        auto samples = same_size ? decode_image_samples(image, eligible->components)
                                 : resized_samples(image, eligible->components, eligible->width, eligible->height,
                                                   width, height);
        if (!samples) return std::nullopt;
        new_image = encode_image_stream(image.dict, *samples, eligible->components, width, height,
                                        group.compression, group.quality, eligible->filter);
    }
    if (!new_image) return std::nullopt;
    Replacement out{std::move(*new_image), std::nullopt};
    if (const auto mask_id = image.dict.get_reference("SMask")) {
        auto mask_object = doc.get_object(mask_id->number);
        const auto* mask = mask_object->as_stream();
        if (!mask) return std::nullopt;
        if (!same_size) {
            auto new_mask = resized_mask(*mask, width, height, group.quality);
            if (!new_mask) return std::nullopt;
            const std::uint64_t before = stored_length(image) + stored_length(*mask);
            const std::uint64_t after = stored_length(out.image) + stored_length(*new_mask);
            if (after >= before) return std::nullopt;
            out.mask.emplace(*mask_id, std::move(*new_mask));
            return out;
        }
    }
    if (stored_length(out.image) >= stored_length(image)) return std::nullopt;
    return out;
}

std::unordered_set<cos::ObjectId, ObjectIdHash> soft_mask_ids(const cos::Document& doc, const Resolutions& measured) {
    std::unordered_set<cos::ObjectId, ObjectIdHash> ids;
    for (const auto& [id, ppi] : measured) {
        auto object = doc.get_object(id.number);
        const auto* stream = object->as_stream();
        if (!stream) continue;
        if (const auto mask = stream->dict.get_reference("SMask")) ids.insert(*mask);
    }
    return ids;
}

}  // namespace

ImageFilterClass classify_image_filter(const cos::Dictionary& dict) {
    const cos::Object* filter = dict.get("Filter");
    if (!filter) return ImageFilterClass::Lossless;
    if (const auto name = filter->as_name()) {
        if (is_lossless_filter_name(*name)) return ImageFilterClass::Lossless;
        if (is_jpeg_filter_name(*name)) return ImageFilterClass::Jpeg;
        return ImageFilterClass::Unsupported;
    }
    const auto* array = filter->as_array();
    if (!array) return ImageFilterClass::Unsupported;
    std::size_t jpeg = 0;
    for (const auto& element : *array) {
        const auto name = element.as_name();
        if (!name) return ImageFilterClass::Unsupported;
        if (is_jpeg_filter_name(*name)) ++jpeg;
        else if (!is_lossless_filter_name(*name)) return ImageFilterClass::Unsupported;
    }
    if (jpeg == 0) return ImageFilterClass::Lossless;
    return jpeg == 1 && array->size() == 1 ? ImageFilterClass::Jpeg : ImageFilterClass::Unsupported;
}

std::optional<base::ByteVec> decode_image_samples(const cos::Stream& image, int components) {
    const auto w = image.dict.get_integer("Width");
    const auto h = image.dict.get_integer("Height");
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    unsigned __int128 product = static_cast<unsigned __int128>(*w) * static_cast<unsigned __int128>(*h) * components;
    if (product > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    const auto expected = static_cast<std::uint64_t>(product);
    switch (classify_image_filter(image.dict)) {
        case ImageFilterClass::Lossless: {
            if (expected > cos::kMaxDecodeLimit) return std::nullopt;
            auto data = image.decoded_data();
            if (!data || data->size() < expected) return std::nullopt;
            data->resize(static_cast<std::size_t>(expected));
            return std::move(*data);
        }
        case ImageFilterClass::Jpeg: {
            if (components != 1 && components != 3) return std::nullopt;
            auto decoded = filters::jpeg::decode(image.raw_data(), jpeg_output(components), jpeg_read_options());
            if (!decoded || decoded->samples.size() != expected) return std::nullopt;
            return std::move(decoded->samples);
        }
        default: return std::nullopt;
    }
}

std::optional<base::ByteVec> resample_samples(base::ByteView samples, int components, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t new_width,
                                              std::uint32_t new_height) {
    const auto n = static_cast<std::size_t>(components);
    if (n == 0 || width == 0 || height == 0 || new_width == 0 || new_height == 0) return std::nullopt;
    if (samples.size() < std::uint64_t{width} * height * n) return std::nullopt;
    if (width == new_width && height == new_height)
        return base::ByteVec(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::size_t{width} * height * n));
    const std::size_t row_bytes = std::size_t{width} * n;
    return resample_rows([&](std::uint32_t y) { return samples.data() + y * row_bytes; }, components, width, height,
                         new_width, new_height);
}

std::optional<cos::Stream> encode_image_stream(const cos::Dictionary& old_dict, base::ByteView samples,
                                               int components, std::uint32_t width, std::uint32_t height,
                                               ImageCompression compression, std::uint8_t quality,
                                               ImageFilterClass source) {
    cos::Dictionary dict = old_dict;
    for (const char* key : {"Filter", "DecodeParms", "Decode", "Length", "DL"}) dict.remove(key);
    dict.set("Width", cos::Object::from_i64(width));
    dict.set("Height", cos::Object::from_i64(height));
    dict.set("BitsPerComponent", cos::Object::from_i64(8));
    bool as_jpeg = false;
    int jpeg_quality = quality;
    switch (compression) {
        case ImageCompression::Jpeg: as_jpeg = true; break;
        case ImageCompression::Zip: as_jpeg = false; break;
        default:
            as_jpeg = source == ImageFilterClass::Jpeg;
            jpeg_quality = 80;
            break;
    }
    if (!as_jpeg) return cos::Stream::new_flate(std::move(dict), samples);
    filters::jpeg::EncodeSettings settings;
    settings.quality = jpeg_quality;
    auto bytes = filters::jpeg::encode(samples, width, height, static_cast<unsigned>(components), settings);
    if (!bytes) return std::nullopt;
    dict.set("Filter", cos::Object::name("DCTDecode"));
    return cos::Stream::make(std::move(dict), std::move(*bytes));
}

OptimizeResult<void> recompress_images(cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                       const OptimizeOptions& options, OptimizeReport& report,
                                       const ProgressFn& progress) {
    MeasureLimits limits;
    limits.still_wanted = [&progress] { return progress(OptimizeProgress{0, 0, 0, true}); };
    auto found = measure_image_resolutions(doc, pages, limits);
    if (!found) return std::unexpected(found.error());
    const Resolutions& measured = *found;
    const auto masks = soft_mask_ids(doc, measured);
    std::vector<std::pair<cos::ObjectId, double>> candidates;
    for (const auto& [id, ppi] : measured)
        if (!masks.contains(id)) candidates.emplace_back(id, ppi);
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first.number != b.first.number ? a.first.number < b.first.number
                                                : a.first.generation < b.first.generation;
    });
    const std::uint64_t total = candidates.size();
    for (std::uint64_t i = 0; i < total; ++i) {
        if (!progress(OptimizeProgress{0, i, total})) return std::unexpected(OptimizeError::cancelled());
        const auto [id, ppi] = candidates[i];
        auto object = doc.get_object(id.number);
        const auto* image = object->as_stream();
        if (!image) continue;
        ++report.images_examined;
        auto replacement = rebuild_image(doc, *image, ppi, options);
        if (!replacement) continue;
        const bool resized = replacement->image.dict.get_integer("Width") != image->dict.get_integer("Width") ||
                             replacement->image.dict.get_integer("Height") != image->dict.get_integer("Height");
        ++(resized ? report.images_downsampled : report.images_recompressed);
        report.image_bytes_before += stored_length(*image);
        report.image_bytes_after += stored_length(replacement->image);
        doc.set_object(id.number, id.generation, cos::Object::stream(std::move(replacement->image)));
        if (replacement->mask)
            doc.set_object(replacement->mask->first.number, replacement->mask->first.generation,
                           cos::Object::stream(std::move(replacement->mask->second)));
    }
    if (!progress(OptimizeProgress{0, total, total})) return std::unexpected(OptimizeError::cancelled());
    return {};
}

}  // namespace zantorel::optimize
