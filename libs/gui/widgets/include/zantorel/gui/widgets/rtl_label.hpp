// A label for user texts that may hold right-to-left letters (comment bodies, notes):
// broken into lines that fit the available width, each line put into display order by
// the bidirectional algorithm, right-to-left paragraphs aligned to the right edge. The
// lines are cached per (text, font, width, pixels per point, mode), at most 256 entries
// under "zantorel-rtl-wrap-cache", and wrapped again once the fonts change. Texts without
// right-to-left letters are the toolkit's ordinary wrapped label and are never cached.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

struct WrappedLine {
    std::string text;  // in display order
    bool right_to_left = false;
    friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// At most this many characters of a single-line label are wrapped.
inline constexpr std::size_t single_line_cut = 1024;
inline constexpr std::size_t rtl_cache_limit = 256;

// Measures one line of text in points: the toolkit's font in the views, a fixed width
// per character in tests/rtl_label_test.cpp.
using LineMeasure = std::function<float(std::string_view)>;

// The lines of `text` wrapped at `width` points (at least 1; NaN counts as 1); in
// single-line mode the first line only, with "…" at its end (its left end when it is
// right to left) when anything was left out.
std::vector<WrappedLine> wrap_rtl_text(std::string_view text, float width, bool single_line, const LineMeasure& measure);

// The cache key of a label.
std::uint64_t rtl_wrap_key(std::string_view text, const FontId& font, float width, float pixels_per_point,
                           bool single_line);
// The number of labels cached in the window.
std::size_t rtl_wrap_cache_size(Context& ctx);

Response rtl_wrapped_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour, bool single_line);

}  // namespace zantorel::gui
