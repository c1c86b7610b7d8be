// Comparing two documents: their words as sequences (an edit script, then runs of
// inserted, deleted and replaced words with their places on the pages), the result as
// a plain-text report, and two drawn pages compared cell by cell. Pure functions over
// values: nothing here reads a PDF or keeps state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::compare {

// One word as the caller extracted it, in document order.
struct CompareWord {
    std::string text;  // UTF-8, compared exactly
    std::uint32_t page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// One step of an edit script.
enum class DiffOp : std::uint8_t { Equal = 0, Delete = 1, Insert = 2 };

enum class ChangeKind : std::uint8_t { Inserted = 0, Deleted = 1, Replaced = 2 };

// "Inserted", "Deleted", "Replaced".
std::string_view kind_name(ChangeKind kind);

// A kind's colour as red, green and blue fractions.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb kind_color(ChangeKind kind);

// The same colour as bytes: each fraction times 255, clamped, cut to a whole number.
struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
Rgb8 kind_color_bytes(ChangeKind kind);

// One document's side of a change.
struct ChangeSide {
    // Where the change sits when this side has no words of it: the box of the word
    // that follows it (or the last word). Absent when the side has words, or the
    // document has none.
    std::optional<Box> anchor;
    std::string text;         // the side's words joined by single spaces
    std::vector<Box> areas;   // one box per line piece of the side's words
    std::uint32_t page = 0;   // of the first word, else of the anchor word, else 0
};

struct Change {
    ChangeSide old_side;
    ChangeSide new_side;
    ChangeKind kind = ChangeKind::Replaced;
};

struct Comparison {
    std::vector<Change> changes;  // in document order
    std::size_t old_word_count = 0;
    std::size_t new_word_count = 0;

    std::size_t count_of(ChangeKind kind) const;
    // The plain-text report headed "Compare Report", the names shown as given.
    std::string report_text(std::string_view old_name, std::string_view new_name) const;
};

using Token = std::uint64_t;

// Appends the edit script of two token sequences to `out`: common prefix and suffix
// first, Myers' search on middles of at most 3000 tokens, longer middles cut at tokens
// unique in both (down to depth 8), deeper ones replaced whole. Callers pass depth 0.
void diff_sequences(std::span<const Token> a, std::span<const Token> b, std::vector<DiffOp>& out,
                    unsigned depth = 0);

// The changes between two word lists. Words are equal when their texts are; each
// distinct text gets its own token, so no two different words can ever compare equal.
Comparison compare_texts(std::span<const CompareWord> old_words, std::span<const CompareWord> new_words);

// A drawn page: 4 bytes a pixel (only the first three are compared), rows from the top
// with no gap between them.
struct ImageView {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A box of differing pixels on the first image's grid, x1 and y1 exclusive.
struct PixelBox {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The areas where two images differ by more than `tolerance` in a colour channel: the
// second image scaled onto the first one's grid, 8 x 8 cells, cells with at most one
// unchanged cell between them grouped into one box.
std::vector<PixelBox> compare_page_rasters(const ImageView& first, const ImageView& second,
                                           std::uint8_t tolerance);

}  // namespace zantorel::compare
