// The text-fit probe of the control channel: whether the texts the widget layer paints
// fit their widgets, and which characters were drawn without a glyph.
//
// While accessibility output is on, the widget layer notes each text it paints and each
// text it cut with "…"; the end of the frame gives every described widget the facts of
// the texts that start inside it (the smallest such widget takes a text):
// "overflow" when a one-line text reaches past the widget's left or right edge, "elided"
// when a text was cut with "…", and "clipped" when the widget itself reaches past the left
// or right edge of the part of its window it can be seen in (a choice cut at a dialog's
// edge). The glyph record needs no output switch: the fonts'
// character check (`Context::note_text`) keeps every character it found without a glyph.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

struct TextFit {
    bool overflow = false;
    bool elided = false;
    bool clipped = false;
};
using TextFits = std::unordered_map<WidgetId, TextFit>;

// Whether painted texts are noted (accessibility output is on).
bool text_fit_recording(Context& ctx);
// A text painted in the current toolkit window, `rect` its extent in points.
void note_painted_text(Context& ctx, Rect rect, std::string_view text);
// A text cut with "…" in this frame, as it is shown.
void note_elided_text(Context& ctx, std::string_view shown);
// Where a widget described in this frame was laid out, for a widget the toolkit knows
// no rectangle of (a label painted over a spacer).
void note_widget_rect(Context& ctx, WidgetId id, Rect rect);
// The widgets of the last finished frame whose texts overflow or were cut; empty while
// output is off.
const TextFits& last_text_fits(Context& ctx);

// The characters drawn since the start or the last `forget_glyphs_missing` that the fonts
// in use still have no glyph for (characters above U+FFFF never have one), in order.
std::vector<char32_t> glyphs_missing(Context& ctx);
void forget_glyphs_missing(Context& ctx);

namespace text_fit_detail {
// Called by `Context::note_text` for a character drawn without a glyph.
void drawn_without_glyph(Context& ctx, char32_t c);
// Called at the end of a frame with the frame's widgets and where they were drawn.
struct Placed {
    WidgetId id = 0;
    WidgetId window = 0;
    Rect bounds;
    std::optional<Rect> visible;
};
void finish_frame(Context& ctx, std::vector<Placed> widgets);
void begin_frame(Context& ctx);
}  // namespace text_fit_detail

}  // namespace zantorel::gui
