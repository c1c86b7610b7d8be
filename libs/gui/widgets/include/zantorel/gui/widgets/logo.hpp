// The edition's logo, compiled in, and the reseller's contact details.
#pragma once

#include <optional>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/input/context.hpp"

struct ImDrawList;

namespace zantorel::gui {

inline constexpr std::string_view logo_uri = "bytes://pdf-ostrel-logo.png";
inline constexpr std::string_view brand_support_phone = "+1 555 0142";
inline constexpr std::string_view brand_web_address = "varnell.example";

// The logo's PNG file.
base::ByteView logo_png();
struct LogoSize {
    int width = 0;
    int height = 0;
};
// The logo's size in pixels, or none when it can't be read.
std::optional<LogoSize> logo_size();
// Paints the logo into `rect`, resampled to the rectangle's size in pixels.
void paint_logo(Context& ctx, ImDrawList* list, Rect rect);
// Gives the logo's textures back to the renderer.
void release_logo_textures(Context& ctx, TextureHost& host);

}  // namespace zantorel::gui
