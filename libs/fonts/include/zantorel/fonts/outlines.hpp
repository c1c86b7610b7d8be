// Text and single glyphs as closed polygons in em units, flattened from the
// font's line, quadratic and cubic segments: typed signatures and fallback glyphs.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::fonts {

using OutlinePoint = geom::Point;
using OutlineContour = std::vector<OutlinePoint>;

inline constexpr std::size_t kMaxSignatureChars = 256;
inline constexpr std::uint32_t kTextPointBudget = 262144;
inline constexpr std::uint32_t kGlyphPointBudget = 4096;
inline constexpr std::size_t kMaxGlyphContours = 256;
inline constexpr double kFallbackSlant = 0.21;

// Collects the outline that the font reader draws, in font units, as contours of
// transformed points: (scale*x + x_offset + slant*scale*y, scale*y). Curves are
// flattened in 8 steps; contours of fewer than 3 points are dropped.
struct FlatteningPen {
    std::vector<OutlineContour> contours;
    OutlineContour current;
    double scale = 1;
    double slant = 0;
    double x_offset = 0;
    std::uint32_t points_used = 0;
    std::uint32_t point_budget = 0;
    bool overflowed = false;

    void move(double x, double y);
    void line(double x, double y);
    void quad(double cx, double cy, double x, double y);
    void cubic(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void close();

private:
    OutlinePoint transform(double x, double y) const;
    void add(OutlinePoint p);
};

// A text drawn for a typed signature.
struct OutlinePaths {
    std::vector<OutlineContour> paths;
    double advance = 0;
    double ascent = 0;
    double descent = 0;

    // From 0, descent to advance, ascent, widened by every point (NaN ignored).
    geom::Rect bounds() const;
};

struct GlyphOutline {
    std::vector<OutlineContour> paths;
    double advance = 0;
    double min_x = 0;
    double min_y = 0;
    double max_x = 0;
    double max_y = 0;
};

enum class OutlineFailure : std::uint8_t { NoGlyph, TooComplex };

// The text in the handwriting font, characters it lacks in the slanted fallback
// font; empty for more than 256 characters or beyond the point budget.
OutlinePaths outline_text(std::string_view text);

// One glyph of a font file in em units, with the advance handed in.
std::expected<GlyphOutline, OutlineFailure> glyph_outline(base::ByteView font, std::uint32_t glyph, double advance);

// The glyph that a built-in font maps the character to.
std::expected<GlyphOutline, OutlineFailure> builtin_char_outline(const BuiltinFont& font, char32_t c);

}  // namespace zantorel::fonts
