// Pages of a written file rendered by two outside renderers (MuPDF's mutool and
// Poppler's pdftoppm) at 72 dpi, compared with ImageMagick, and probed for colours.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "annot_fixture.hpp"

namespace zantorel::annot::testing {

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// A colour of 0..1 channels as 8-bit values.
template <class Colour>
Pixel pixel_of(const Colour& c) {
    const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

// A binary PPM (P6, 8 bits) as the renderers write it.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Pixel at(int col, int row) const {
        const std::size_t i = (static_cast<std::size_t>(row) * width + col) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline std::optional<Image> read_ppm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Image image;
    int maxval = 0;
    if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255) return std::nullopt;
    in.get();
    image.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (image.rgb.size() < static_cast<std::size_t>(image.width) * image.height * 3) return std::nullopt;
    return image;
}

inline bool have_renderers() {
    return have_tool("mutool") && have_tool("pdftoppm") && have_tool("compare");
}

// Page `page` (from 1) rendered at 72 dpi by both renderers.
struct Rendered {
    Image mupdf;
    Image poppler;
    std::string compare_output;  // the AE count ImageMagick prints
    long differing = -1;
};

inline std::optional<Rendered> render_both(const TempDir& dir, const std::filesystem::path& pdf, int page) {
    const std::string n = std::to_string(page);
    const auto mu = dir.file("mupdf-" + n + ".ppm");
    const auto pop = dir.file("poppler-" + n);
    const auto a = run_command("mutool draw -q -r 72 -o '" + mu.string() + "' '" + pdf.string() + "' " + n);
    const auto b = run_command("pdftoppm -r 72 -f " + n + " -l " + n + " -singlefile '" + pdf.string() + "' '" +
                               pop.string() + "'");
    EXPECT_EQ(a.status, 0) << a.output;
    EXPECT_EQ(b.status, 0) << b.output;
    auto mu_image = read_ppm(mu);
    auto pop_image = read_ppm(pop.string() + ".ppm");
    if (!mu_image || !pop_image) return std::nullopt;
    Rendered r{std::move(*mu_image), std::move(*pop_image), {}, -1};
    const auto cmp = run_command("compare -metric AE -fuzz 20% '" + mu.string() + "' '" + pop.string() +
                                 ".ppm' null:");
    r.compare_output = cmp.output;
    r.differing = std::strtol(cmp.output.c_str(), nullptr, 10);
    return r;
}

// Whether a pixel of the image within the region (device pixels, inclusive) is
// within `tolerance` of the colour on every channel.
inline bool region_has_colour(const Image& image, int col0, int row0, int col1, int row1, Pixel colour,
                              int tolerance = 24) {
    col0 = std::max(col0, 0);
    row0 = std::max(row0, 0);
    col1 = std::min(col1, image.width - 1);
    row1 = std::min(row1, image.height - 1);
    for (int row = row0; row <= row1; ++row)
        for (int col = col0; col <= col1; ++col) {
            const Pixel p = image.at(col, row);
            if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                std::abs(p.b - colour.b) <= tolerance)
                return true;
        }
    return false;
}

}  // namespace zantorel::annot::testing
