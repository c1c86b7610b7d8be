// A typed signature drawn as a picture: the text's outlines in the handwriting font,
// centred and scaled into the picture, filled black by the even-odd rule on a
// transparent ground, without smoothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zantorel::gui::fill_sign {

// RGBA, 4 bytes a pixel, rows top to bottom; `width` x `height` transparent pixels when
// the text has no outline.
std::vector<std::uint8_t> render_typed_signature(std::string_view text, std::uint32_t width, std::uint32_t height);

}  // namespace zantorel::gui::fill_sign
