// The text extraction device: records glyphs with their cells in page display
// space and replaces the glyphs of ActualText spans by their text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/render/page_text.hpp"

namespace zantorel::render {

// a b c d e f, row vectors: (x, y) -> (x a + y c + e, x b + y d + f).
using TextMatrix = std::array<double, 6>;

struct CapturedGlyph {
    double cos = 1.0;
    double sin = 0.0;
    std::uint64_t orientation = 0;  // 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top
    TextGlyph glyph;
};

// What the interpreter tells about one glyph.
struct GlyphInfo {
    bool type3 = false;
    std::optional<std::string> unicode;          // UTF-8; none when unknown
    std::optional<double> advance;               // glyph units (1000 per em)
    std::optional<std::array<double, 4>> outline_box;  // glyph units, x0 y0 x1 y1
    bool vertical = false;                       // outline glyph of a vertical font
    // A Type 3 font's em as its glyphs' boxes measure it, text space for a font size of 1,
    // negative when the font's matrix turns its glyphs over; none for an em of 1.
    std::optional<double> type3_em;
};

struct SpanRecord {
    bool replaced = false;
    std::size_t replacement_index = 0;
    std::string text;
    std::vector<std::pair<std::string, std::array<float, 4>>> covered;
};

struct ActualTextSpan {
    std::string text;
    std::uint64_t depth = 0;
    std::vector<CapturedGlyph> glyphs;
};

// Orientation class of a writing direction (dx, dy) in page display space.
std::uint64_t orientation_class(double dx, double dy);

// One glyph standing for a run of glyphs on one line; none when they are not parallel or not one line.
std::optional<CapturedGlyph> replacement_glyph(std::span<const CapturedGlyph> glyphs, std::string text);

class TextDevice {
public:
    std::vector<CapturedGlyph> glyphs;
    std::vector<SpanRecord> spans;
    std::optional<ActualTextSpan> open_span;
    std::uint64_t depth = 0;

    // The outline box is asked for only when the advance is not usable.
    void draw_glyph(const GlyphInfo& info, const TextMatrix& t, const TextMatrix& g);
    void begin_marked_content();
    // BDC: `actual_text` holds the ActualText string's bytes when the properties carry one.
    void begin_marked_content(std::optional<std::string_view> actual_text);
    void end_marked_content();
    void begin_actual_text(std::string_view bytes);
    void finish_span();
};

// Shortest text of a double that reads back to the same value.
std::string number_text(double v);

}  // namespace zantorel::render
