// links: zt_render zt_fonts zt_base
// Reading-mode settings from untrusted text: the stored JSON form and the mode
// names with "#rrggbb" colours. Nothing may crash, and what is read back must
// write out and read back to the same setting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zantorel/render/reading.hpp"

using namespace zantorel::render;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto p = reading_params_from_json(text)) {
        if (reading_params_from_json(reading_params_to_json(*p)) != p) std::abort();
        reading_recolour(*p, std::array<std::uint8_t, 4>{data[0 % size], 7, 200, 255}, size % 2);
    }
    if (auto c = reading_colors_from_json(text)) {
        if (reading_colors_from_json(reading_colors_to_json(*c)) != c) std::abort();
    }
    auto cut = text.find('\n');
    std::string_view mode = text.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    auto half = rest.size() / 2;
    auto r = reading_params_from_mode(mode, rest.substr(0, half), rest.substr(half));
    if (r && *r) (void)reading_mode_name(*r);
    return 0;
}
