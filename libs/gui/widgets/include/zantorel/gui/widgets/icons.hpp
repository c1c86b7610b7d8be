// The interface's icons: 186 line icons of the Lucide set (ISC licence), kept in the
// program as SVG text, drawn white with strokes of 1.75 and tinted when painted, so
// that one raster serves every colour. Each icon is rasterised by MuPDF's SVG support
// at exactly the pixel size it is shown at, on the interface thread, and kept per
// (name, pixel size) as a texture of the renderer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/theme/response.hpp"

struct ImDrawList;

namespace zantorel::gui {

// The icon shown for a name not in the set.
inline constexpr std::string_view fallback_icon = "square";

// The icon names in the order of the built-in table.
std::span<const std::string_view> icon_names();
// The SVG text of an icon as the interface draws it (white, strokes of 1.75), or
// none for a name not in the set. The set is built once, at its first use.
std::optional<std::string_view> icon_svg(std::string_view name);
// The image address of an icon: "bytes://icons/{name}.svg".
std::string icon_uri(std::string_view name);

// White pixels with straight alpha, rows top first.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Rasterises SVG text at exactly width × height pixels (render::draw_picture). None
// when the SVG cannot be read.
std::optional<IconPixels> rasterize_svg(std::string_view svg, int width, int height);
// The icon `name` (the fallback icon for an unknown name) at width × height pixels.
std::optional<IconPixels> rasterize_icon(std::string_view name, int width, int height);

// The rectangle an icon of `size` points centred in `rect` takes: its edges on whole
// physical pixels at `pixels_per_point`.
Rect icon_target_rect(Rect rect, float size, float pixels_per_point);

// Paints the icon centred in `rect` at `size` points, tinted, without taking space.
void paint_icon(Context& ctx, ImDrawList* list, Rect rect, std::string_view name, float size, Color32 tint);
// An image of the icon, `size` × `size` points at the layout's cursor.
Response icon_image(Context& ctx, std::string_view name, float size, Color32 tint);
// A square icon-only button; an empty tooltip means none. Sizes that are not finite,
// not positive or above 4096 points give a zero-sized widget that can't be clicked.
Response icon_button(Context& ctx, std::string_view name, float size, bool selected, std::string_view tooltip,
                     bool enabled = true);

// An icon button of the canvas bars: the icon at 18 points tinted with the palette's
// text colour, with its hover text; true when clicked in this frame. A disabled one
// never reports a click and still shows its hover text.
bool canvas_icon_button(Context& ctx, bool enabled, const ThemePalette& palette, std::string_view icon,
                        std::string_view hover_text);

// An icon at a pixel size, as a frame shows it.
struct IconAtSize {
    std::string name;
    int width = 0;
    int height = 0;
    friend bool operator==(const IconAtSize&, const IconAtSize&) = default;
};

// The list file's text: one icon a line, "name width height".
std::string encode_icon_list(std::span<const IconAtSize> icons);
// The icons of a list file's text; a line that is not an icon of the set at a size from
// 1 to 1024 pixels is skipped, and so is an icon listed before.
std::vector<IconAtSize> decode_icon_list(std::string_view text);

// The icons a window's first frames show, drawn while the window opens. The icons the
// first frames showed at the last start are kept in a small file of the user's cache
// (a missing, stale or damaged one only costs the time it saves). They are read and
// rasterised on a kept thread; a first frame takes the pixels ready (waiting for one
// being drawn) and draws the others itself, as without them. Once the first frames are
// over, their icons are written to the file where they differ from what it held.
class EarlyIcons;
// None without a file.
std::shared_ptr<EarlyIcons> begin_early_icons(std::optional<std::filesystem::path> list_file);
// Waits until every icon of the list is drawn (the window never waits for that).
void wait_early_icons_drawn(EarlyIcons& icons);
// The window's next two frames that show icons take theirs from `icons` and are the
// ones listed for the next start.
void use_early_icons(Context& ctx, std::shared_ptr<EarlyIcons> icons);

// The textures of the window's icons made so far.
std::size_t icon_textures_made(Context& ctx);

// Gives the renderer back every texture of the shared widgets (icons, logo); call before
// the renderer goes away. They are made again when next drawn.
void release_widget_textures(Context& ctx);

}  // namespace zantorel::gui
