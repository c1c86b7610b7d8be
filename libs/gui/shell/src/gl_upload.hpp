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
// Puts `width` x `height` RGBA pixels, rows top first, into a texture upload_rgba_texture
// made of that size; whether the context took them. The bound texture and the unpack
// alignment stay as they were.
bool fill_rgba_texture(std::uint32_t texture, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba);

// The same of one byte a pixel (`width` x `height` coverage values), read as white with
// the coverage as alpha, as the toolkit's RGBA form of its font atlas is: a red texture
// through a swizzle. 0 also when the context has no swizzle (before OpenGL 3.3 without
// the extension). Meant for the GPU renderer's shader: the OpenGL 2.1 renderer's fixed
// pipeline drew glyph edges lighter from it than from the RGBA form.
std::uint32_t upload_coverage_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> coverage);

// Deletes the one-byte font texture made for the toolkit's atlas, if any, on the current
// context: before the context goes, so that a later context never deletes the name.
void release_font_texture();

}  // namespace zantorel::gui::shell
