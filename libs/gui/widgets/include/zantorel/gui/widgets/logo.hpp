// The edition's logo, compiled in, and the reseller's contact details.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/input/context.hpp"

struct ImDrawList;

namespace zantorel::gui {

inline constexpr std::string_view logo_uri = "bytes://pdf-ostrel-logo.png";
// A web address as the reseller's card shows it: without "https://" or "http://" and
// without a final "/".
std::string_view shown_web_address(std::string_view address);

// The logo's PNG file.
base::ByteView logo_png();
struct LogoSize {
    int width = 0;
    int height = 0;
};
// The logo's size in pixels, or none when it can't be read.
std::optional<LogoSize> logo_size();
// The Home view shows the logo at most this many points high.
inline constexpr float home_logo_height = 112;
// The logo's size in points where brand_logo shows it: at most `max_height` high and
// `available` wide, its proportions kept; none when it can't be read or has no room.
std::optional<Vec2> brand_logo_points(float max_height, float available);
// Paints the logo into `rect`, resampled to the rectangle's size in pixels.
void paint_logo(Context& ctx, ImDrawList* list, Rect rect);

// The logo of the first frame, drawn on a kept thread while the window opens at the
// pixel size that frame is foreseen to ask for. The frame that first paints the logo takes
// those pixels (waiting while they are still being drawn) when it asks for that size,
// and draws the logo itself, as without them, at any other size.
class EarlyLogo;
// None for a size that is not a picture's.
std::shared_ptr<EarlyLogo> begin_early_logo(int width, int height);
// Whether a frame took the pixels drawn ahead.
bool early_logo_taken(const EarlyLogo& logo);
// The first logo `ctx` paints comes from `logo`.
void use_early_logo(Context& ctx, std::shared_ptr<EarlyLogo> logo);
// Gives the logo's textures back to the renderer.
void release_logo_textures(Context& ctx, TextureHost& host);

}  // namespace zantorel::gui
