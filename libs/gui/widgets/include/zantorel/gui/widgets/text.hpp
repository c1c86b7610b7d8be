// Text as the shared widgets paint it: in a font (size and family) and a palette
// colour, measured on one line, cut at character boundaries, elided with "…".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/input/context.hpp"

struct ImDrawList;

namespace zantorel::gui {

inline constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…"

// The size of `text` on one line (text_size of the toolkit layer).
Vec2 measure(Context& ctx, const FontId& font, std::string_view text);
// The height of a line of the font.
float line_height(Context& ctx, const FontId& font);
// Paints `text` on one line with its top-left corner at `pos`.
void paint_text(Context& ctx, ImDrawList* list, Vec2 pos, const FontId& font, Color32 colour, std::string_view text);

// `text` as one item at the layout's cursor, in the font and colour, reported as a label.
void painted_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour);
// Vertical space of `points` in the layout, the item spacing included.
void vertical_space(float points);

// The number of characters (Unicode scalar values, each faulty byte counting as one).
std::size_t char_count(std::string_view text);
// The first `n` characters, never splitting one.
std::string_view first_chars(std::string_view text, std::size_t n);
// The byte offset at which character `index` starts; the text's byte length for an
// index at or past its end.
std::size_t char_to_byte_offset(std::string_view text, std::size_t index);
// The last `n` characters.
std::string_view last_chars(std::string_view text, std::size_t n);
// A text of more than `max` characters as its first `head` characters, "…" and its
// last `max - head - 1` characters; a shorter one unchanged.
std::string shorten_middle(std::string_view text, std::size_t max, std::size_t head);

// The text fitted into `width` points on one line: the text itself when it fits, else
// its longest prefix followed by "…" that fits, else "…" alone when that fits, else
// none. A width that is not a positive finite number fits nothing.
std::optional<std::string> elide_to_width(Context& ctx, const FontId& font, std::string_view text, float width);

}  // namespace zantorel::gui
