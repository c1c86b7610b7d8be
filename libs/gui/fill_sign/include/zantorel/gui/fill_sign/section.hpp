// The signature and initials section of Fill & Sign: an "Add ..." button for what is not
// saved, a card with the saved graphic and its change and remove buttons for what is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::fill_sign {

// Draws the section; the command id the user chose this frame (the last one clicked).
std::optional<std::string> fill_sign_section(Context& ui, const std::optional<settings::SavedSig>& signature,
                                             const std::optional<settings::SavedSig>& initials,
                                             const ThemePalette& palette);

// The strokes of a drawn graphic fitted into `rect` (y up in the strokes, down on the
// screen), keeping proportions and centred; points that are not finite are left out and
// with none finite nothing is given.
std::vector<std::vector<Vec2>> fit_strokes(const settings::Strokes& strokes, Rect rect);

// Paints a saved graphic fitted into `rect`, centred and keeping its proportions: drawn
// strokes as black 1.5-point lines; a typed text through a 480 x 104 picture of it and a
// picture as itself, each kept as the texture `texture_name` and made again only when
// the text or the picture changes.
void paint_saved_signature(Context& ui, Rect rect, const settings::SavedSig& saved, std::string_view texture_name);

// The texture `texture_name` of a typed or picture graphic (made when the text or the
// picture changed) and its size in pixels; none for strokes, without a renderer, or for
// a picture that doesn't decode.
struct GraphicTexture {
    ToolkitTexture texture = nullptr;
    Vec2 size;
};
std::optional<GraphicTexture> saved_graphic_texture(Context& ui, const settings::SavedSig& saved,
                                                    std::string_view texture_name);

// A picture of `size` (width, height) as large as fits into `rect`, centred.
Rect fitted_rect(Rect rect, Vec2 size);

}  // namespace zantorel::gui::fill_sign
