#include "zantorel/create/image_codec.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decoders.hpp"
#include "extract/codec.hpp"

// clang-format off
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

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
// JPEG: each stage that may jump holds only C data.

struct JpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
    int created;
    int keep_icc;
};

extern "C" void jpeg_fail(j_common_ptr info) {
    auto* job = reinterpret_cast<JpegJob*>(info->client_data);
    job->code = info->err->msg_code;
    (*info->err->format_message)(info, job->message);
    std::longjmp(job->jump, 1);
}

extern "C" void jpeg_quiet(j_common_ptr) {}

int jpeg_header_stage(JpegJob* job, const unsigned char* data, unsigned long size, long max_memory) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = jpeg_fail;
    job->errors.output_message = jpeg_quiet;
    if (setjmp(job->jump)) return 1;
    jpeg_create_decompress(&job->info);
    job->created = 1;
    job->info.client_data = job;
    job->info.mem->max_memory_to_use = max_memory;
    jpeg_save_markers(&job->info, JPEG_APP0 + 1, 0xFFFF);
    if (job->keep_icc) jpeg_save_markers(&job->info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    return 0;
}

int jpeg_pixel_stage(JpegJob* job, unsigned char* out, std::size_t stride, int cmyk) {
    if (setjmp(job->jump)) return 1;
    job->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    job->info.scale_num = 1;
    job->info.scale_denom = 1;
    jpeg_start_decompress(&job->info);
    if (job->info.output_components != 4) return 2;
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = out + static_cast<std::size_t>(job->info.output_scanline) * stride;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    return 0;
}

// Decodes to grey, RGB or CMYK as stored (out_space), `channels` bytes a pixel.
int jpeg_sample_stage(JpegJob* job, unsigned char* out, std::size_t stride, J_COLOR_SPACE out_space, int channels) {
    if (setjmp(job->jump)) return 1;
    job->info.out_color_space = out_space;
    jpeg_start_decompress(&job->info);
    if (job->info.output_components != channels) return 2;
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = out + static_cast<std::size_t>(job->info.output_scanline) * stride;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    return 0;
}

int jpeg_icc_stage(JpegJob* job, unsigned char** profile, unsigned int* size) {
    if (setjmp(job->jump)) return 1;
    return jpeg_read_icc_profile(&job->info, profile, size) ? 0 : 2;
}

struct JpegEncodeJob {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
    int created;
    unsigned char* out;
    unsigned long out_size;
};

extern "C" void jpeg_encode_fail(j_common_ptr info) {
    auto* job = reinterpret_cast<JpegEncodeJob*>(info->client_data);
    job->code = info->err->msg_code;
    std::longjmp(job->jump, 1);
}

struct JpegEncodeSettings {
    const unsigned char* pixels;
    std::size_t stride;
    unsigned width, height;
    int channels, quality;
    int density_units;  // 0: the encoder's default JFIF header
    unsigned density_x, density_y;
    const unsigned char* icc;
    unsigned icc_size;
};

int jpeg_encode_stage(JpegEncodeJob* job, const JpegEncodeSettings* s) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = jpeg_encode_fail;
    job->errors.output_message = jpeg_quiet;
    if (setjmp(job->jump)) return 1;
    jpeg_create_compress(&job->info);
    job->created = 1;
    job->info.client_data = job;
    jpeg_mem_dest(&job->info, &job->out, &job->out_size);
    job->info.image_width = s->width;
    job->info.image_height = s->height;
    job->info.input_components = s->channels;
    job->info.in_color_space = s->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&job->info);
    jpeg_set_quality(&job->info, s->quality, TRUE);
    if (s->density_units) {
        job->info.write_JFIF_header = TRUE;
        job->info.density_unit = static_cast<UINT8>(s->density_units);
        job->info.X_density = static_cast<UINT16>(s->density_x);
        job->info.Y_density = static_cast<UINT16>(s->density_y);
    }
    jpeg_start_compress(&job->info, TRUE);
    if (s->icc) jpeg_write_icc_profile(&job->info, s->icc, s->icc_size);
    while (job->info.next_scanline < job->info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(s->pixels) + static_cast<std::size_t>(job->info.next_scanline) * s->stride;
        jpeg_write_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_compress(&job->info);
    return 0;
}

struct JpegEncodeJobOwner {
    JpegEncodeJob* job;
    ~JpegEncodeJobOwner() {
        if (job->created) jpeg_destroy_compress(&job->info);
        std::free(job->out);
    }
};

struct JpegJobOwner {
    JpegJob* job;
    ~JpegJobOwner() {
        if (job->created) jpeg_destroy_decompress(&job->info);
    }
};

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

std::optional<std::uint16_t> jpeg_orientation(const jpeg_decompress_struct& info) {
    static constexpr char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExif) continue;
        if (std::memcmp(m->data, kExif, sizeof kExif) != 0) continue;
        return exif_orientation(base::ByteView(m->data + sizeof kExif, m->data_length - sizeof kExif));
    }
    return std::nullopt;
}

bool jpeg_out_of_memory(int code) { return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE; }

std::expected<Decoded, DecodeFailure> decode_jpeg(base::ByteView bytes, const Limits& limits) {
    auto job = std::make_unique<JpegJob>();
    std::memset(job.get(), 0, sizeof(JpegJob));
    JpegJobOwner owner{job.get()};
    const auto fail = [&]() -> DecodeFailure {
        if (jpeg_out_of_memory(job->code)) return too_large(job->message);
        return {DecodeFailure::Kind::Codec, job->message};
    };
    if (jpeg_header_stage(job.get(), bytes.data(), bytes.size(), static_cast<long>(limits.max_alloc)) != 0)
        return std::unexpected(fail());
    const jpeg_decompress_struct& info = job->info;
    if (!within_limits(info.image_width, info.image_height, limits)) return std::unexpected(too_large());
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    Decoded out;
    // Saved markers live in the image pool, which finishing the decode frees.
    out.orientation = jpeg_orientation(info).value_or(1);
    out.image.width = info.image_width;
    out.image.height = info.image_height;
    out.image.pixels.resize(std::size_t{out.image.width} * out.image.height * 4);
    const int stage = jpeg_pixel_stage(job.get(), out.image.pixels.data(), std::size_t{out.image.width} * 4, cmyk);
    if (stage == 1) return std::unexpected(fail());
    if (stage == 2) return std::unexpected(DecodeFailure{DecodeFailure::Kind::Codec, "unsupported colour layout"});
    if (cmyk) cmyk_to_rgba(out.image.pixels, info.saw_Adobe_marker);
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
    auto job = std::make_unique<JpegJob>();
    std::memset(job.get(), 0, sizeof(JpegJob));
    job->keep_icc = 1;
    JpegJobOwner owner{job.get()};
    if (jpeg_header_stage(job.get(), bytes.data(), bytes.size(), max_memory) != 0) return std::nullopt;
    const jpeg_decompress_struct& info = job->info;
    const std::optional<std::uint16_t> orientation = jpeg_orientation(info);
    if (!orientation || *orientation < 2 || *orientation > 8) return std::nullopt;
    const std::uint64_t width = info.image_width, height = info.image_height;
    if (width == 0 || height == 0 || width * height > max_pixels) return std::nullopt;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    OrientedJpeg out;
    out.orientation = *orientation;
    Samples& samples = out.samples;
    if (!cmyk) {
        unsigned char* profile = nullptr;
        unsigned int size = 0;
        if (jpeg_icc_stage(job.get(), &profile, &size) == 0 && profile) {
            samples.icc_profile.emplace(profile, profile + size);
        }
        std::free(profile);
    }
    samples.width = static_cast<std::uint32_t>(width);
    samples.height = static_cast<std::uint32_t>(height);
    samples.channels = grey ? 1 : 3;
    const int channels = cmyk ? 4 : samples.channels;
    samples.pixels.resize(width * height * static_cast<std::uint64_t>(channels));
    const J_COLOR_SPACE space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    if (jpeg_sample_stage(job.get(), samples.pixels.data(), width * channels, space, channels) != 0) return std::nullopt;
    if (cmyk) {
        cmyk_to_rgba(samples.pixels, info.saw_Adobe_marker);
        for (std::size_t i = 0, o = 0; i < samples.pixels.size(); i += 4, o += 3)
            std::memmove(&samples.pixels[o], &samples.pixels[i], 3);
        samples.pixels.resize(width * height * 3);
    }
    return out;
}

std::optional<base::ByteVec> encode_jpeg(const Samples& image, int quality, const std::optional<JfifDensity>& density) {
    auto job = std::make_unique<JpegEncodeJob>();
    std::memset(job.get(), 0, sizeof(JpegEncodeJob));
    JpegEncodeJobOwner owner{job.get()};
    JpegEncodeSettings settings{};
    settings.pixels = image.pixels.data();
    settings.stride = std::size_t{image.width} * image.channels;
    settings.width = image.width;
    settings.height = image.height;
    settings.channels = image.channels;
    settings.quality = std::clamp(quality, 1, 100);
    if (density) {
        settings.density_units = density->units;
        settings.density_x = density->x;
        settings.density_y = density->y;
    }
    if (image.icc_profile && !image.icc_profile->empty()) {
        settings.icc = image.icc_profile->data();
        settings.icc_size = static_cast<unsigned>(image.icc_profile->size());
    }
    if (jpeg_encode_stage(job.get(), &settings) != 0) return std::nullopt;
    return base::ByteVec(job->out, job->out + job->out_size);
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
