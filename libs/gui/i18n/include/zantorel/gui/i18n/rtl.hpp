// Right-to-left display order. The interface draws every text code point by code
// point from left to right and neither joins nor reorders letters itself, so texts
// holding letters of right-to-left scripts are prepared first: Arabic letters are
// given the forms they take in their words (presentation forms, lam-alef ligatures)
// while the text is still in typing order, then the Unicode Bidirectional Algorithm
// gives the runs of a line in visual order and each right-to-left run is written
// backwards, letter by letter (a mark stays behind its letter, brackets are
// mirrored, direction marks left out). Hebrew is reordered the same way, unshaped.
//
// The drawing keeps one limit nothing here lifts: no glyph above U+FFFF is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/fonts/bidi.hpp"

namespace zantorel::gui::i18n {

// Whether the text holds at least one right-to-left letter.
bool contains_rtl(std::string_view text) noexcept;

// The text in typing order with its Arabic letters in their joined forms (the
// presentation forms of U+FB50-U+FEFC, lam and alef as one ligature, vowel marks
// kept as marks). A text without Arabic letters comes back as it is.
std::string shape_arabic(std::string_view text);

// Appends the characters of a right-to-left run in reverse order, each non-spacing
// mark after the letter it sits on, leaving out the invisible direction marks and
// mirroring ( ) < > [ ] { } « ».
void append_rtl_run_reversed(std::string_view run, std::string& out);

// What happens to the direction marks U+061C, U+200E, U+200F, U+202A-U+202E and
// U+2066-U+2069 in left-to-right runs; right-to-left runs always drop them.
enum class LtrRunMarks : std::uint8_t { Keep, Drop };

// The display order of one line: the byte range [start, end) of the analysed text,
// inside the given paragraph (the analysis is the fonts library's). Shaping is the
// caller's: analyse the text `shape_arabic` gave.
std::string reorder_line(const fonts::BidiText& bidi, std::size_t paragraph, std::size_t start, std::size_t end,
                         LtrRunMarks marks = LtrRunMarks::Keep);

// Appends a whole paragraph in display order, with the direction marks left out of
// every run.
void reorder_paragraph(std::string& out, const fonts::BidiText& bidi, std::size_t paragraph);

// The display order (shaped, then reordered) of a text whose paragraph directions
// come from the text itself;
// line ends are trimmed of white space and every paragraph break becomes a line feed.
// A text without right-to-left letters is returned as it is, without any work;
// otherwise the result is written into `storage` and views it.
std::string_view display_rtl(std::string_view text, std::string& storage);

// The display order of one catalogue translation of a right-to-left language:
// line by line in a right-to-left paragraph, keeping white space at each end of a
// line at that end, the colon of a short label ("R1 R2:") at its right end, and
// placeholders ("{name}") and key-symbol clusters ("⌘⇧S") as unchanged units. A
// letter beside a placeholder takes the form it has beside a space; the value filled
// in later is neither shaped nor reordered.
std::string display_rtl_entry(std::string_view text);

// A displayed right-to-left text (`display_rtl`, `display_rtl_entry`) as it would be
// typed, for matching what a user types against what is shown: right-to-left letters back
// in typing order, each left-to-right stretch as it reads, joined forms back to their
// letters (a lam-alef ligature to lam and alef). Brackets are left as shown.
std::string typing_order(std::string_view displayed);

}  // namespace zantorel::gui::i18n
