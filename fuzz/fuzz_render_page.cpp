// links: zt_render zt_fonts zt_base
// Opening and drawing untrusted bytes: every failure must come back as a
// message in the result, never as a crash of the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zantorel/render/page_renderer.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    render::RenderConfig config;
    if (size > 0 && (data[0] & 1)) config.reading = render::ReadingParams{{255, 255, 255}, {0, 0, 0}, false, true};
    render::PageRenderer renderer(base::SharedBytes::copy_of(base::ByteView(data, size)), config);
    for (std::uint64_t page : {0u, 1u}) {
        render::RasterRequest r;
        r.page = page;
        r.scale = 0.1f;
        auto out = renderer.render_page(r);
        if (!out.error && out.pixels.size() != std::size_t{out.width} * out.height * 4) std::abort();
        r.tile = render::Tile{5, 5, 16, 16};
        out = renderer.render_page(r);
        if (!out.error && out.pixels.size() != 16u * 16u * 4u) std::abort();
    }
    return 0;
}
