// The one upload of pixels into an OpenGL texture, for the toolkit's textures and the
// page view's; and the font texture's release.
#pragma once

#include <cstdint>
#include <span>

namespace zantorel::gui::shell {

// Makes a linear-filtered, edge-clamped 2D texture of `width` x `height` RGBA pixels,
// rows top first, on the current context and returns its name; 0 when the context
// can't make it. The bound texture and the unpack alignment stay as they were. The
// caller has checked the size against the renderer's limit and the pixels' length.
std::uint32_t upload_rgba_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// Deletes the one-byte font texture made for the toolkit's atlas, if any, on the current
// context: before the context goes, so that a later context never deletes the name.
void release_font_texture();

}  // namespace zantorel::gui::shell
