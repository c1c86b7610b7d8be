// The header row of a reply in a comment's thread: who wrote it and when.
#pragma once

#include <optional>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {

// The author's part of the header: the name in display order (a right-to-left name
// reads correctly), else the translated "Reply".
std::string reply_author_text(const std::optional<std::string>& author);

// Draws the author at 12 points semibold in the text colour and, when the reply has a
// date, the date after it on the same line at 11 points in the muted colour, cut with
// "…" when the row is too narrow for all of it.
void reply_header(Context& ctx, const engine::CommentEntry& reply, const ThemePalette& palette);

}  // namespace zantorel::gui
