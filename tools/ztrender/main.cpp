// ztrender FILE PAGE SCALE OUT.png [--tile x,y,w,h] [--mode MODE [--text #rrggbb --background #rrggbb]]
//   [--hide-comments] [--password PW]
// Draws page PAGE (counted from 1) at SCALE pixels per point (1 = 72 dpi, from 0.01 to
// 400, the scales the renderer draws at). OUT
// ending in .ppm is written as binary PPM, anything else as PNG.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/render/page_renderer.hpp"

using namespace zantorel;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ztrender FILE PAGE SCALE OUT.png [--tile x,y,w,h] [--mode MODE] [--text #rrggbb]\n"
                 "                [--background #rrggbb] [--hide-comments] [--password PW]\n");
    return 2;
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

std::vector<unsigned char> encode_png(const render::RenderOutput& o) {
    std::vector<unsigned char> raw;
    raw.reserve(std::size_t{o.height} * (o.width * 3 + 1));
    for (std::uint32_t y = 0; y < o.height; ++y) {
        raw.push_back(0);
        const auto* row = o.pixels.data() + std::size_t{y} * o.width * 4;
        for (std::uint32_t x = 0; x < o.width; ++x) raw.insert(raw.end(), row + 4 * x, row + 4 * x + 3);
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(zlen);
    compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6);
    z.resize(zlen);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> ihdr;
    put32(ihdr, o.width);
    put32(ihdr, o.height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

std::vector<unsigned char> encode_ppm(const render::RenderOutput& o) {
    std::string head = "P6\n" + std::to_string(o.width) + " " + std::to_string(o.height) + "\n255\n";
    std::vector<unsigned char> out(head.begin(), head.end());
    out.reserve(out.size() + std::size_t{o.width} * o.height * 3);
    for (std::size_t i = 0; i < std::size_t{o.width} * o.height; ++i)
        out.insert(out.end(), o.pixels.begin() + 4 * i, o.pixels.begin() + 4 * i + 3);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return usage();
    std::string file = argv[1];
    const auto page = tools::parse_position(argv[2]);
    const auto scale = tools::parse_bounded<float>(argv[3], 0.01f, 400.0f);
    if (!page || !scale) return usage();
    std::string out_path = argv[4];

    render::RasterRequest request;
    request.page = *page;
    request.scale = *scale;
    render::RenderConfig config;
    std::string mode = "off";
    std::optional<std::string> text, background;
    for (int i = 5; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--tile") {
            const char* v = value();
            render::Tile t;
            const auto numbers = v ? tools::parse_numbers(v, 4) : std::nullopt;
            if (!numbers) return usage();
            for (const double n : *numbers)
                if (n < 0 || n > 1e9 || n != std::floor(n)) return usage();
            t.x = static_cast<unsigned>((*numbers)[0]);
            t.y = static_cast<unsigned>((*numbers)[1]);
            t.width = static_cast<unsigned>((*numbers)[2]);
            t.height = static_cast<unsigned>((*numbers)[3]);
            request.tile = t;
        } else if (a == "--mode") {
            const char* v = value();
            if (!v) return usage();
            mode = v;
        } else if (a == "--text") {
            const char* v = value();
            if (!v) return usage();
            text = v;
        } else if (a == "--background") {
            const char* v = value();
            if (!v) return usage();
            background = v;
        } else if (a == "--hide-comments") {
            config.comments_hidden = true;
        } else if (a == "--password") {
            const char* v = value();
            if (!v) return usage();
            config.password = std::make_shared<const std::string>(v);
        } else {
            return usage();
        }
    }
    auto reading = render::reading_params_from_mode(mode, text, background);
    if (!reading) {
        std::fprintf(stderr, "ztrender: %s\n", reading.error().c_str());
        return 2;
    }
    config.reading = *reading;

    auto bytes = base::read_file(file);
    if (!bytes) {
        std::fprintf(stderr, "ztrender: %s\n", bytes.error().c_str());
        return 1;
    }
    render::PageRenderer renderer(base::SharedBytes(std::move(*bytes)), config);
    auto out = renderer.render_page(request);
    if (out.error) {
        std::fprintf(stderr, "ztrender: %s\n", out.error->c_str());
        return 1;
    }
    bool ppm = out_path.size() >= 4 && out_path.compare(out_path.size() - 4, 4, ".ppm") == 0;
    auto encoded = ppm ? encode_ppm(out) : encode_png(out);
    if (auto w = base::write_file_atomic(out_path, encoded); !w) {
        std::fprintf(stderr, "ztrender: %s\n", w.error().c_str());
        return 1;
    }
    std::string notes;
    for (const render::RenderWarning w : out.warnings)
        notes += w == render::RenderWarning::font_problem ? " (font warning)"
                                                          : " (an image past the pixel budget drawn as a placeholder)";
    std::fprintf(stderr, "%ux%u in %llu ms%s\n", out.width, out.height,
                 static_cast<unsigned long long>(out.elapsed_ms), notes.c_str());
    return 0;
}
