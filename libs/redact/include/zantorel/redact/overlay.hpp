// The content that paints applied redaction marks: each area filled with the mark's
// colour and its overlay text fitted, aligned and clipped to it.
#pragma once

#include <span>
#include <string>

#include "zantorel/redact/marks.hpp"

namespace zantorel::redact {

// The name of the page decoration that carries the overlay; it provides the fonts
// ZTHelv, ZTTimes and ZTCour.
inline constexpr std::string_view kOverlayDecoration = "Redaction";

// Three decimals, then trailing zeros and a trailing point removed; the sign is kept
// ("-0" for a small negative value). Values that are not finite are written 0.
std::string format_overlay_number(double value);

// The overlay of one page's applied marks, in their order; empty when no mark paints.
// The fill colour decides only the fill: a mark without one still shows its overlay
// text. Line feeds and carriage returns of the text are written as spaces.
std::string overlay_content(std::span<const RedactionMark> marks);

}  // namespace zantorel::redact
