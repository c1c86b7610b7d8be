// links: zt_engine
// Straightens and cleans a photographed page as the camera tool does: reads a binary
// PPM photo, maps the sheet inside four corners to an upright picture, flattens its
// paper (Colour, strength 50) and writes the result as a binary PPM.
//
// usage: bench_camera IN.ppm OUT.ppm x0,y0 x1,y1 x2,y2 x3,y3
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "zantorel/engine/camera.hpp"
#include "zantorel/engine/camera_clean.hpp"

using namespace zantorel;

namespace {

bool read_ppm(const char* path, std::uint32_t& w, std::uint32_t& h, std::vector<std::uint8_t>& rgba) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255) return false;
    std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!in) return false;
    rgba.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0, n = std::size_t{w} * h; i < n; ++i) {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_camera IN.ppm OUT.ppm x0,y0 x1,y1 x2,y2 x3,y3\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!read_ppm(argv[1], w, h, rgba)) {
        std::fprintf(stderr, "%s is not a binary PPM of 8-bit samples\n", argv[1]);
        return 1;
    }
    engine::PageCorners corners;
    for (int i = 0; i < 4; ++i)
        if (std::sscanf(argv[3 + i], "%lf,%lf", &corners[i].x, &corners[i].y) != 2) return 2;
    const auto t1 = std::chrono::steady_clock::now();
    auto straight = engine::straighten_page(rgba, w, h, corners);
    std::vector<std::uint8_t>().swap(rgba);
    if (!straight) {
        std::fprintf(stderr, "%s\n", straight.error().c_str());
        return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    auto cleaned = engine::clean_page(std::move(straight->rgb), straight->width, straight->height,
                                      engine::CleanupMode::Colour, 50);
    if (!cleaned) return 1;
    const auto t3 = std::chrono::steady_clock::now();
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << cleaned->width << " " << cleaned->height << "\n255\n";
    out.write(reinterpret_cast<const char*>(cleaned->bytes.data()), static_cast<std::streamsize>(cleaned->bytes.size()));
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("%u x %u -> %u x %u: read %.0f ms, straighten %.0f ms, clean %.0f ms\n", w, h, cleaned->width,
                cleaned->height, ms(t0, t1), ms(t1, t2), ms(t2, t3));
    return out ? 0 : 1;
}
