// Whether a rewrite of a paragraph kept the rows its author ended (a heading row, a row
// ended by a forced break, a short row before a new sentence at the margin), judged
// from the paragraph's words as a reader places them before and after: pdftotext for
// the tool's check, the page's own glyphs for the window's commit.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::edit {

// A word as a reading of a page places it: its text and its box, in any frame in which
// the paragraph's rows run along x (pdftotext's points from the page's top left, or the
// page's user space).
struct BoxedWord {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The letters of a text as readers of a page compare them: without white space, ligatures
// as their letters, a letter followed by a combining accent (as pdftotext writes an accent
// set over a letter) as the accented letter, and without the marks of text direction
// pdftotext writes around right-to-left words or the control codes it writes for a glyph
// it found no character for (the closing parenthesis of TeX's math extension font, code
// 1, as U+0001), nor the characters that draw nothing (zero-width joiners and spaces, the
// word joiner, a soft hyphen).
std::u32string letters_of(std::u32string_view text);

// Where a rewrite ran a row its author ended into the next: the next row's first word as
// read after the rewrite, and a word of the rewritten text read before it on its line.
struct RunOnRow {
    BoxedWord first;
    BoxedWord after;
};

// What a rewrite of `old_text` into `text` did to the rows its author ended: `rows` holds
// the paragraph's raw text row by row and `ended` the rows its author ended
// (rows_ended_early); `was` the paragraph's words before the rewrite and `is` the words
// the rewrite wrote, each in reading order. A break is judged where the text from the
// next row on is unchanged and new text stands ahead of it: the next row's first word
// (found by the letters ahead of it, hyphens aside, as a word broken over two rows reads
// with its hyphen) must still begin a line, unless it begins where it began. None when
// every such break stands.
std::optional<RunOnRow> run_on_row(std::span<const BoxedWord> was, std::span<const BoxedWord> is,
                                   std::string_view old_text, std::string_view text, std::span<const std::string> rows,
                                   std::span<const std::size_t> ended);

}  // namespace zantorel::edit
