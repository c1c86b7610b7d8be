// PNG files through libpng: palettes, low bit depths and transparency expanded,
// 16-bit samples stripped, so that every sample has 8 bits.
//
// libpng reports errors by longjmp. Each stage that may jump holds only plain C data
// in its frame and calls only C functions, so no jump skips a C++ destructor; the
// buffers are reserved by the caller between the stages.
#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

#include "decoders.hpp"

namespace zantorel::create::detail {

namespace {

struct PngJob {
    png_structp png;
    png_infop info;
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
    int passes;
    char message[256];
    std::jmp_buf jump;
};

extern "C" void png_job_fail(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text ? text : "unknown PNG error");
    std::longjmp(job->jump, 1);
}

extern "C" void png_job_warning(png_structp, png_const_charp) {}

extern "C" void png_job_read(png_structp png, png_bytep out, std::size_t count) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (count > job->size - job->position) png_error(png, "the PNG data ends early");
    std::memcpy(out, job->data + job->position, count);
    job->position += count;
}

int png_header_stage(PngJob* job) {
    if (setjmp(job->jump)) return 1;
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, png_job_fail, png_job_warning);
    if (!job->png) return 2;
    job->info = png_create_info_struct(job->png);
    if (!job->info) return 2;
    png_set_read_fn(job->png, job, png_job_read);
    png_read_info(job->png, job->info);
    png_set_expand(job->png);
    png_set_strip_16(job->png);
    job->passes = png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    return 0;
}

int png_pixel_stage(PngJob* job, unsigned char* out, std::size_t stride, png_uint_32 height) {
    if (setjmp(job->jump)) return 1;
    for (int pass = 0; pass < job->passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(job->png, out + y * stride, nullptr);
    return 0;
}

struct PngJobOwner {
    PngJob* job;
    ~PngJobOwner() {
        if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    }
};

struct OutputLayout {
    std::string_view space;
    std::size_t colour_bytes = 0;
    bool alpha = false;
};

std::optional<OutputLayout> layout_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return OutputLayout{"DeviceGray", 1, false};
        case PNG_COLOR_TYPE_RGB: return OutputLayout{"DeviceRGB", 3, false};
        case PNG_COLOR_TYPE_GRAY_ALPHA: return OutputLayout{"DeviceGray", 1, true};
        case PNG_COLOR_TYPE_RGB_ALPHA: return OutputLayout{"DeviceRGB", 3, true};
        default: return std::nullopt;
    }
}

}  // namespace

CreateResult<PreparedImage> prepare_png(std::string_view name, base::ByteView bytes) {
    const auto fail = [&](std::string_view message) {
        return std::unexpected(CreateError::of_file(std::string(name), std::string(message)));
    };
    auto job = std::make_unique<PngJob>();
    std::memset(job.get(), 0, sizeof(PngJob));
    job->data = bytes.data();
    job->size = bytes.size();
    PngJobOwner owner{job.get()};
    if (const int stage = png_header_stage(job.get()); stage != 0)
        return fail(stage == 2 ? kNoMemory : std::string_view(job->message));

    png_structp png = job->png;
    png_infop info = job->info;
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    const std::uint64_t bit_depth = png_get_bit_depth(png, info), channels = png_get_channels(png, info);

    PreparedImage image;
    png_uint_32 res_x = 0, res_y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER && res_x != 0 && res_y != 0) {
        image.dpi_x = res_x * 0.0254;
        image.dpi_y = res_y * 0.0254;
    }
    png_charp profile_name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    int compression = 0;
    if (png_get_iCCP(png, info, &profile_name, &compression, &profile, &profile_size) && profile)
        image.icc_profile = base::ByteVec(profile, profile + profile_size);

    // The row size in whole bytes, then the frame, compared with the limit before
    // anything is reserved.
    const std::optional<std::uint64_t> row_bits = image_bytes(width, bit_depth, channels);
    const std::optional<std::uint64_t> frame = row_bits ? image_bytes((*row_bits + 7) / 8, height, 1) : std::nullopt;
    if (!frame) return fail(kImageTooLarge);
    std::optional<base::ByteVec> pixels = reserve_bytes(*frame);
    if (!pixels) return fail(kNoMemory);
    const std::size_t stride = static_cast<std::size_t>((*row_bits + 7) / 8);
    if (png_pixel_stage(job.get(), pixels->data(), stride, height) != 0) return fail(job->message);

    const std::optional<OutputLayout> layout = layout_of(colour_type);
    if (!layout) return fail("unexpected palette output");
    image.dictionary.set("ColorSpace", cos::Object::name(layout->space));
    image.dictionary.set("BitsPerComponent", cos::Object::from_i64(8));
    image.width = width;
    image.height = height;
    if (!layout->alpha) {
        image.data = base::SharedBytes(std::move(*pixels));
        return image;
    }
    // Whole pixels only: the colour bytes of each, and its alpha byte.
    const std::size_t per_pixel = layout->colour_bytes + 1;
    const std::size_t count = pixels->size() / per_pixel;
    std::optional<base::ByteVec> colour = reserve_bytes(std::uint64_t{count} * layout->colour_bytes);
    std::optional<base::ByteVec> alpha = colour ? reserve_bytes(count) : std::nullopt;
    if (!colour || !alpha) return fail(kNoMemory);
    bool opaque = true;
    const base::Byte* p = pixels->data();
    for (std::size_t i = 0; i < count; ++i, p += per_pixel) {
        std::memcpy(colour->data() + i * layout->colour_bytes, p, layout->colour_bytes);
        (*alpha)[i] = p[layout->colour_bytes];
        opaque = opaque && p[layout->colour_bytes] == 255;
    }
    pixels.reset();
    if (!opaque) image.soft_mask = SoftMask{soft_mask_dictionary(width, height), std::move(*alpha)};
    image.data = base::SharedBytes(std::move(*colour));
    return image;
}

}  // namespace zantorel::create::detail
