// The extracted text of one page: glyphs in reading order with their positions
// in page display space (the rotated visible box, origin top-left, y downward, points).
//
// A PageText is immutable once built; every query is read-only and allocates its
// own result, so one shared instance may be queried from many threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::render {

// x0, y0, x1, y1 in page display space.
using TextRect = std::array<float, 4>;

struct TextGlyph {
    std::string text;                 // UTF-8; may hold several characters or none
    std::array<float, 4> box{};       // x0, y0, x1, y1
    std::array<float, 8> quad{};      // start-bottom, end-bottom, end-top, start-top
    float cos = 1.0f;
    float sin = 0.0f;
};

// Inclusive glyph range (first, last).
using GlyphSpan = std::pair<std::size_t, std::size_t>;
// Half-open glyph range [start, end).
using GlyphMatch = std::pair<std::size_t, std::size_t>;

struct PageText {
    std::vector<TextGlyph> glyphs;
    std::vector<std::uint32_t> lines;        // line number per glyph, never decreasing
    std::vector<std::uint8_t> space_before;  // a word break precedes the glyph

    // One rectangle per run of consecutive glyphs on one line within [start, end).
    std::vector<TextRect> range_rects(std::size_t start, std::size_t end) const;
    // The same over a list of indices; stops at the first index out of range.
    std::vector<TextRect> rects_for_glyphs(std::span<const std::size_t> indices) const;
    // The glyph nearest to a point (vertical distance weighs three times).
    std::optional<std::size_t> glyph_near(float x, float y) const;
    // The line and the word around a glyph, inclusive.
    std::optional<GlyphSpan> line_at(std::size_t index) const;
    std::optional<GlyphSpan> word_at(std::size_t index) const;
    // Text of [start, end) with spaces at word breaks and line feeds between lines.
    std::string text_between(std::size_t start, std::size_t end) const;
    std::string full_text() const;
    // Non-overlapping matches in reading order, at most `max_count`.
    std::vector<GlyphMatch> find(std::string_view query, bool case_sensitive, bool whole_words,
                                 std::size_t max_count) const;
    std::vector<GlyphMatch> find_all(std::string_view query, bool case_sensitive, bool whole_words) const;
    // Ascending indices of the glyphs whose box centre lies in the rectangle (corners in any order).
    std::vector<std::size_t> glyphs_in_rect(TextRect rect) const;
    // The selected glyphs as rows of tab-separated columns.
    std::string selection_text(std::span<const std::size_t> indices) const;
};

}  // namespace zantorel::render
