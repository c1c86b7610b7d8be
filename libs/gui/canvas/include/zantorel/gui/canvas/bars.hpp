// The bars and small bodies the page view places around the pages, and a few single
// controls that dialogs place: each draws at the current place of the toolkit's layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zantorel/gui/canvas/notices.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::canvas {

// Height of a bar's row, in points.
inline constexpr float kBarRowHeight = 28;

// A frame as wide as the rest of the window, filled with `fill`, with inner margins and
// at least `min_height` points inside; `body` draws its content in the inner width.
void filled_frame(Color32 fill, Vec2 margin, float min_height, const std::function<void(float)>& body);
// The frame around a bar: 14 points left and right, 7 above and below, filled with the
// palette's accent-tinted background, as wide as the page view; `body` draws the row.
void bar_frame(Context& ui, const ThemePalette& palette, const std::function<void()>& body);

void show_notice_bar(Context& ui, const ThemePalette& palette, NoticeBar& bar);
void show_signature_bar(Context& ui, const ThemePalette& palette, SignatureBar& bar);
// The file-changed bar: "x" clears the flag behind `dismiss`, "Reload" sets `reload`.
void file_changed_bar(Context& ui, const ThemePalette& palette, bool& dismiss, bool& reload);

// Single controls other dialogs place.
// The password-protection dialog's option to encrypt all contents but the metadata:
// chosen sets `scope` to 0; drawn disabled when that scope is not available.
void encryption_scope_option(Context& ui, std::uint8_t& scope, bool available);
// The watermark dialog's text row: "Text", then a 320-point field "wm-text" with the
// hint "CONFIDENTIAL".
void watermark_text_row(Context& ui, std::string& text, bool enabled);

}  // namespace zantorel::gui::canvas
