#include "zantorel/gui/control/screenshots.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "zantorel/base/base64.hpp"

namespace zantorel::gui::control {

namespace {

// Unpremultiplies one colour channel.
std::uint8_t straight(std::uint8_t c, std::uint8_t a) {
    const float v = static_cast<float>(c) * (255.0f / static_cast<float>(a)) + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// A region edge in pixels: scaled, rounded half away from zero, kept within 0..limit.
int pixel_edge(float points, float ppp, int limit) {
    const float scaled = std::round(points * ppp);
    if (!(scaled > 0)) return 0;
    return scaled >= static_cast<float>(limit) ? limit : static_cast<int>(scaled);
}

struct PngWriter {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    w->bytes.insert(w->bytes.end(), data, data + length);
}

void png_fail(png_structp png, png_const_charp text) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    w->error = text ? text : "PNG encoding failed";
    png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

// The libpng calls; libpng's error jump lands here, in a function that holds no C++
// objects with destructors.
bool write_png_rows(png_structp png, png_infop info, int width, int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_png_rgba(int width, int height,
                                                                      const std::vector<std::uint8_t>& rgba) {
    PngWriter writer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, png_fail, png_warn);
    if (!png) return std::unexpected(std::string("PNG encoder could not start"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::unexpected(std::string("PNG encoder could not start"));
    }
    png_set_write_fn(png, &writer, png_write_bytes, nullptr);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(rgba.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    const bool ok = write_png_rows(png, info, width, height, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) return std::unexpected(writer.error);
    return std::move(writer.bytes);
}

std::expected<Json, std::string> screenshot_reply(const CapturedImage& image, std::optional<Region> region,
                                                  float ppp) {
    int left = 0, top = 0, right = image.width, bottom = image.height;
    if (region) {
        left = pixel_edge(region->x0, ppp, image.width);
        top = pixel_edge(region->y0, ppp, image.height);
        right = pixel_edge(region->x1, ppp, image.width);
        bottom = pixel_edge(region->y1, ppp, image.height);
    }
    if (right <= left || bottom <= top) return std::unexpected(std::string("the region is outside the window"));
    const int width = right - left, height = bottom - top;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::size_t o = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + left) * 4;
        for (int x = 0; x < width; ++x, p += 4, o += 4) {
            const std::uint8_t a = p[3];
            const bool partial = a > 0 && a < 255;
            for (int c = 0; c < 3; ++c) out[o + c] = partial ? straight(p[c], a) : p[c];
            out[o + 3] = a;
        }
    }
    auto png = encode_png_rgba(width, height, out);
    if (!png) return std::unexpected(png.error());
    return Json{{"height", height},
                {"pixels_per_point", float_json(ppp)},
                {"png_base64", base::encode_base64(*png)},
                {"width", width}};
}

}  // namespace zantorel::gui::control
