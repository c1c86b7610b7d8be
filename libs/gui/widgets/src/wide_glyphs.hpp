// Characters above U+FFFF, which the toolkit's 16-bit font atlas can't hold: each is
// looked up among the system's faces, rasterised with FreeType at the size it is drawn
// and kept as a texture of its own, white with the coverage as alpha, tinted when drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::detail {

// A rasterised glyph: its coverage rows (top first), where its top-left corner sits from
// the pen on the baseline (y down) and the pen's advance, all in pixels.
struct WideGlyphBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    float left = 0;
    float top = 0;
    float advance = 0;
};

// The glyph of `c` at `px` pixels per em from the first system face that covers it and
// draws it; none when no face does.
std::optional<WideGlyphBitmap> rasterise_wide_glyph(char32_t c, int px);

struct WideGlyph {
    std::optional<ToolkitTexture> texture;  // none for a glyph with no ink
    float width = 0;
    float height = 0;
    float left = 0;
    float top = 0;
    float advance = 0;
};

// The glyph of `c` (above U+FFFF) at `px` pixels per em, once it is made. The face is
// looked up and the glyph drawn on a thread of its own: until it is ready (or when no face
// has the character) the answer is none and a repaint is asked for while it is coming.
const WideGlyph* wide_glyph(Context& ui, char32_t c, float px);

}  // namespace zantorel::gui::detail
