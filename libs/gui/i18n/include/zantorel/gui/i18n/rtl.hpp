// Right-to-left display order. The interface draws every text from left to right,
// so texts holding letters of right-to-left scripts are rearranged first: the
// Unicode Bidirectional Algorithm gives the runs of a line in visual order, each
// right-to-left run is written backwards (brackets mirrored, direction marks left
// out), and then every run of right-to-left letters is put back into typing order.
//
// The drawing has two limits nothing here lifts: no glyph above U+FFFF is drawn, and
// Arabic letters are not shaped, so they show in their isolated forms.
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

// Appends the characters of a right-to-left run in reverse order, leaving out the
// invisible direction marks and mirroring ( ) < > [ ] { } « ».
void append_rtl_run_reversed(std::string_view run, std::string& out);

// What happens to the direction marks U+061C, U+200E, U+200F, U+202A-U+202E and
// U+2066-U+2069 in left-to-right runs; right-to-left runs always drop them.
enum class LtrRunMarks : std::uint8_t { Keep, Drop };

// The display order of one line: the byte range [start, end) of the analysed text,
// inside the given paragraph (the analysis is the fonts library's).
std::string reorder_line(const fonts::BidiText& bidi, std::size_t paragraph, std::size_t start, std::size_t end,
                         LtrRunMarks marks = LtrRunMarks::Keep);

// Appends a whole paragraph in display order, with the direction marks left out of
// every run.
void reorder_paragraph(std::string& out, const fonts::BidiText& bidi, std::size_t paragraph);

// The display order of a text whose paragraph directions come from the text itself;
// line ends are trimmed of white space and every paragraph break becomes a line feed.
// A text without right-to-left letters is returned as it is, without any work;
// otherwise the result is written into `storage` and views it.
std::string_view display_rtl(std::string_view text, std::string& storage);

// The display order of one catalogue translation of a right-to-left language:
// line by line in a right-to-left paragraph, keeping white space at each end of a
// line at that end, the colon of a short label ("R1 R2:") at its right end, and
// placeholders ("{name}") and key-symbol clusters ("⌘⇧S") as unchanged units.
std::string display_rtl_entry(std::string_view text);

}  // namespace zantorel::gui::i18n
