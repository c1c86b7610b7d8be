// Helpers of the tests that check our output with outside tools: page images
// compared pixel by pixel, and the files the tools read.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "edit_fixture.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit::testing {

inline bool tools_present() {
    for (const char* tool : {"qpdf", "pdftoppm", "pdftotext", "mutool", "pdffonts"})
        if (!has_tool(tool)) return false;
    return true;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A grey page image at 36 dpi (one pixel per two points).
struct Grey {
    int width = 0, height = 0;
    std::string pixels;
};

inline Grey render(const TempDir& dir, const std::string& pdf, int page, const std::string& tool = "pdftoppm") {
    const std::string out = dir.file("render");
    if (tool == "pdftoppm")
        run("pdftoppm -gray -r 36 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf +
            "' '" + out + "'");
    else
        run("mutool draw -q -r 36 -c gray -o '" + out + ".pgm' '" + pdf + "' " + std::to_string(page));
    const std::string data = read_file(out + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    Grey g;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    g.pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    std::filesystem::remove(out + ".pgm");
    return g;
}

// A box of a page image in pixels, x0 and y0 from the top left.
struct PixelBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A box of user space (y up) on a page of the given height in the 36 dpi image.
inline PixelBox pixel_box(const geom::Rect& r, double page_height) {
    return {r.x0 / 2, (page_height - r.y1) / 2, r.x1 / 2, (page_height - r.y0) / 2};
}

// Pixels that differ outside every one of the boxes, each grown by a margin of two pixels.
inline int differing_outside_boxes(const Grey& a, const Grey& b, const std::vector<PixelBox>& boxes) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool inside = std::ranges::any_of(boxes, [&](const PixelBox& p) {
                return x >= p.x0 - 2 && x <= p.x1 + 2 && y >= p.y0 - 2 && y <= p.y1 + 2;
            });
            const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
            if (!inside && a.pixels[i] != b.pixels[i]) ++count;
        }
    return count;
}

inline int differing_outside(const Grey& a, const Grey& b, double x0, double y0, double x1, double y1) {
    return differing_outside_boxes(a, b, {PixelBox{x0, y0, x1, y1}});
}

// Inked pixels inside a box: darker than light grey (small text at 36 dpi is
// drawn in greys).
inline int inked_pixels_in(const Grey& g, const PixelBox& p) {
    int count = 0;
    for (int y = std::max(0, int(p.y0)); y < std::min(g.height, int(p.y1) + 1); ++y)
        for (int x = std::max(0, int(p.x0)); x < std::min(g.width, int(p.x1) + 1); ++x)
            if (static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]) < 192) ++count;
    return count;
}

inline int dark_pixels(const Grey& g) {
    return static_cast<int>(std::ranges::count_if(g.pixels, [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

inline std::string save_to(const TempDir& dir, const cos::Document& doc, const std::string& name) {
    return dir.write(name, saved(doc));
}

}  // namespace zantorel::edit::testing
