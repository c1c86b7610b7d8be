#include "extract/codec.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "decoders.hpp"
#include "zantorel/filters/jpeg.hpp"

namespace zantorel::create::detail {
namespace {

// ---------------------------------------------------------------------------
// JPEG

JpegModel model_of(filters::jpeg::Model model) {
    switch (model) {
        case filters::jpeg::Model::Gray: return JpegModel::Gray;
        case filters::jpeg::Model::Rgb:
        case filters::jpeg::Model::YCbCr: return JpegModel::Rgb;
        case filters::jpeg::Model::Cmyk: return JpegModel::Cmyk;
        case filters::jpeg::Model::Ycck: return JpegModel::Ycck;
        case filters::jpeg::Model::Other: break;
    }
    return JpegModel::Other;
}

// Decodes with the stored components converted to grey or RGB (`channels` 1 or 3); a
// `raw_four` decode asks for the four stored components unconverted and refuses other
// files. The decoder converts four components to neither grey nor RGB.
std::optional<JpegPicture> decode_jpeg(base::ByteView jpeg, bool raw_four, unsigned channels) {
    using filters::jpeg::Failure;
    using filters::jpeg::Header;
    using filters::jpeg::Output;
    filters::jpeg::ReadOptions read;
    read.max_memory = kMaxJpegBytes;
    auto decoded = filters::jpeg::decode(jpeg, read, [&](const Header& header) -> std::expected<Output, Failure> {
        if ((header.components == 4) != raw_four)
            return std::unexpected(Failure{"not the components asked for", false});
        // The stored components as they are: YCCK stays YCCK, converted by the caller.
        if (raw_four) return Output::Stored;
        return channels == 1 ? Output::Gray : Output::Rgb;
    });
    if (!decoded) return std::nullopt;
    JpegPicture picture;
    picture.width = decoded->header.width;
    picture.height = decoded->header.height;
    picture.model = model_of(decoded->header.model);
    picture.channels = decoded->channels;
    picture.pixels = std::move(decoded->samples);
    return picture;
}

// ---------------------------------------------------------------------------
// PNG

struct PngSink {
    base::ByteVec* out;
};

struct PngJob {
    png_structp png;
    png_infop info;
    std::jmp_buf jump;
    char message[256];
};

extern "C" void export_png_fail(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text ? text : "PNG encoding failed");
    std::longjmp(job->jump, 1);
}

extern "C" void export_png_warn(png_structp, png_const_charp) {}

extern "C" void export_png_write(png_structp png, png_bytep data, png_size_t size);
extern "C" void export_png_flush(png_structp) {}

int png_write_stage(PngJob* job, void* sink, const unsigned char* pixels, std::uint32_t width,
                    std::uint32_t height, int colour_type, std::size_t stride) {
    if (setjmp(job->jump)) return 1;
    png_set_write_fn(job->png, sink, export_png_write, export_png_flush);
    png_set_compression_level(job->png, 6);
    png_set_IHDR(job->png, job->info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(job->png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * stride));
    png_write_end(job->png, job->info);
    return 0;
}

}  // namespace

// The writer callback appends to a vector, which may throw: it is caught here so that
// nothing unwinds through libpng, and reported as a write error.
extern "C" void export_png_write(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        sink->out->insert(sink->out->end(), data, data + size);
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "not enough memory for the PNG file");
}

std::optional<JpegPicture> decode_jpeg_four_components(base::ByteView jpeg) { return decode_jpeg(jpeg, true, 4); }

std::optional<JpegPicture> decode_jpeg_as(base::ByteView jpeg, unsigned channels) {
    return decode_jpeg(jpeg, false, channels == 1 ? 1 : 3);
}

std::expected<base::ByteVec, std::string> encode_png(base::ByteView pixels, std::uint32_t width,
                                                     std::uint32_t height, unsigned channels) {
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    if (width == 0 || height == 0 || pixels.size() < stride * height)
        return std::unexpected(std::string("the picture has no pixels to encode"));
    base::ByteVec out;
    PngSink sink{&out};
    PngJob job;
    std::memset(&job, 0, sizeof job);
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, export_png_fail, export_png_warn);
    if (!job.png) return std::unexpected(std::string("the PNG encoder could not start"));
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        return std::unexpected(std::string("the PNG encoder could not start"));
    }
    const int type = channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const int failed = png_write_stage(&job, &sink, pixels.data(), width, height, type, stride);
    png_destroy_write_struct(&job.png, &job.info);
    if (failed) return std::unexpected(std::string(job.message));
    return out;
}

namespace {

// Triangle-filter weights from a source axis of `from` samples to `to` samples:
// for each target sample its first source index and normalised weights.
struct Taps {
    std::vector<std::size_t> first;
    std::vector<std::vector<float>> weights;
};

Taps triangle_taps(std::uint32_t from, std::uint32_t to) {
    Taps taps;
    taps.first.resize(to);
    taps.weights.resize(to);
    const double scale = static_cast<double>(from) / to;
    const double support = std::max(1.0, scale);
    for (std::uint32_t i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const auto lo = static_cast<std::int64_t>(std::floor(centre - support)) + 1;
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + support)) - 1;
        const std::int64_t a = std::max<std::int64_t>(0, lo);
        const std::int64_t b = std::min<std::int64_t>(from - 1, std::max(hi, lo));
        std::vector<float> w;
        double total = 0;
        for (std::int64_t s = a; s <= b; ++s) {
            const double weight = std::max(0.0, 1.0 - std::abs(static_cast<double>(s) - centre) / support);
            w.push_back(static_cast<float>(weight));
            total += weight;
        }
        if (total <= 0) {
            // The centre lies outside the samples: the nearest edge sample.
            const auto edge = static_cast<std::int64_t>(std::clamp<double>(std::round(centre), 0, from - 1));
            taps.first[i] = static_cast<std::size_t>(edge);
            taps.weights[i] = {1.0f};
            continue;
        }
        for (auto& v : w) v = static_cast<float>(v / total);
        taps.first[i] = static_cast<std::size_t>(a);
        taps.weights[i] = std::move(w);
    }
    return taps;
}

}  // namespace

base::ByteVec resize_gray_bilinear(base::ByteView gray, std::uint32_t w, std::uint32_t h, std::uint32_t width,
                                   std::uint32_t height) {
    const Taps across = triangle_taps(w, width);
    const Taps down = triangle_taps(h, height);
    std::vector<float> rows(static_cast<std::size_t>(width) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = gray.data() + static_cast<std::size_t>(y) * w;
        for (std::uint32_t x = 0; x < width; ++x) {
            float v = 0;
            const auto& wt = across.weights[x];
            for (std::size_t k = 0; k < wt.size(); ++k) v += wt[k] * src[across.first[x] + k];
            rows[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    base::ByteVec out(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto& wt = down.weights[y];
        for (std::uint32_t x = 0; x < width; ++x) {
            float v = 0;
            for (std::size_t k = 0; k < wt.size(); ++k) v += wt[k] * rows[(down.first[y] + k) * width + x];
            out[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return out;
}

}  // namespace zantorel::create::detail
