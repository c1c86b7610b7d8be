// Code-to-Unicode map of a page font.
//
// A page font's map has two sources: its simple-font encoding (a base table and a
// Differences array, `by_encoding`), and its ToUnicode CMap (single entries and
// bfrange runs). Of the ToUnicode entries that cover a code, the one written last in
// the CMap wins; the encoding serves only codes the ToUnicode CMap does not cover.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zantorel::fonts {

class PdfFont;

// ---------------------------------------------------------------------------
// Text conversions used throughout the font code (texts are UTF-32 inside, UTF-8 outside).

// UTF-8 of a text; characters that are not valid scalar values become U+FFFD.
std::string utf32_to_utf8(std::u32string_view text);
// The characters of UTF-8 bytes; every invalid sequence becomes U+FFFD.
std::u32string utf8_to_utf32(std::string_view bytes);
// Big-endian 16-bit units of bytes; an odd last byte becomes a unit whose low byte is 0.
std::vector<std::uint16_t> bytes_to_utf16_units(std::span<const std::uint8_t> bytes);
// UTF-16 units decoded; every unpaired surrogate becomes U+FFFD.
std::u32string utf16_units_to_text(std::span<const std::uint16_t> units);
// Both of the above: the text of a UTF-16BE destination string.
std::u32string utf16be_to_text(std::span<const std::uint8_t> bytes);

// ---------------------------------------------------------------------------

// One bfrange entry with a string destination: code c stands for `units` with the last
// unit raised by c - first_code (modulo 65,536).
struct BfRangeRun {
    std::vector<std::uint16_t> units;  // at least one
    std::uint32_t first_code = 0;
    std::uint32_t last_code = 0;
    std::uint32_t order = 0;  // definition order, shared with single entries

    std::u32string text_of(std::uint32_t code) const;
    // The code of this run that draws the character in the font, if there is one.
    std::optional<std::uint32_t> code_for_char(char32_t ch, const PdfFont& font) const;
};

struct RunInterval {
    std::uint64_t start = 0;
    bool has_run = false;
    std::uint64_t run_index = 0;
};

struct SingleEntry {
    std::uint32_t order = 0;
    std::u32string text;
};

class UnicodeMap {
public:
    static constexpr std::uint32_t kNoRun = 4294967295u;
    // Entry units one ToUnicode reading may spend (a single entry costs 1, a run 2).
    static constexpr std::uint32_t kToUnicodeBudget = 1048576u;

    std::vector<BfRangeRun> runs;        // definition order
    std::vector<RunInterval> intervals;  // sorted by start; winning run from each start on
    std::vector<std::uint32_t> low_index;   // winning run per code below 65,536, or kNoRun
    std::vector<std::uint64_t> single_bits; // codes below 65,536 that have a single entry
    std::unordered_map<std::uint32_t, std::u32string> by_encoding;
    std::unordered_map<std::uint32_t, SingleEntry> singles;

    // Budget left for the current ToUnicode reading, and the last order handed out.
    std::uint32_t budget = kToUnicodeBudget;
    std::uint32_t order = 0;

    // The text of a code, or none. Runs are found through the index that
    // `build_index` makes, so it must be called after the last `push_run`.
    std::optional<std::u32string> lookup(std::uint32_t code) const;

    // Add a ToUnicode entry. False, with nothing stored, when the budget is too small;
    // the reader then stops. A single entry for a code that has one replaces it.
    bool insert_single(std::uint32_t code, std::u32string text);
    bool push_run(std::vector<std::uint16_t> units, std::uint32_t first_code, std::uint32_t last_code);

    // Rebuilds `intervals`, `low_index` and `single_bits` from `runs` and `singles`.
    void build_index();

    // The winning run of a code, or none.
    std::optional<std::size_t> winning_run(std::uint32_t code) const;
};

// The text of a glyph name, or none: each component of a name joined by '_' (cut at
// the first '.') is a name of the whole Adobe Glyph List or one of the names TeX's
// fonts add to it, uniXXXX[XXXX...] or uXXXX[XX]; a ligature's name gives its
// ligature character ("fi" U+FB01).
std::optional<std::u32string> glyph_name_to_unicode(std::string_view name);

// The letter an accent set as a glyph of its own over a Latin letter makes with it,
// as text readers compose them: 'u' and the spacing diaeresis U+00A8 give U+00FC; the
// dotless i and j take the accent as i and j do; a letter with an accent takes a second
// one over it where a character has both ('\u00EA' and the acute give U+1EBF). None when
// the accent is not one of
// the spacing accents (acute, grave, circumflex, tilde, diaeresis, ring, caron,
// breve, macron, dot above, double acute, cedilla, ogonek) or the combining mark of
// one (U+0308 for the diaeresis), or no such letter exists.
std::optional<char32_t> accented_letter(char32_t letter, char32_t accent);
// What an arrow drawn over TeX's "↦" bar (a glyph of no advance set where the arrow
// starts) reads as with it: "↦" for "→"; none for any other character.
std::optional<char32_t> arrow_from_bar(char32_t arrow);
// The arrow a "↦" is drawn with over the bar: "→" for "↦"; none for any other character.
std::optional<char32_t> arrow_under_bar(char32_t mapsto);
// A character drawn with its extent [x0, x1] along the baseline.
struct PlacedChar {
    char32_t ch = 0;
    double x0 = 0, x1 = 0;
};
// The accented letter two characters drawn one after the other make when one is an
// accent set over the other, a letter, whichever came first: the two overlap along
// the baseline by at least half the narrower one's width. `letter_first` tells which
// of the two was the letter. A letter the accent makes no single character with reads
// as text readers write it, the letter followed by the accent's combining mark ('a'
// and the double acute U+02DD give "a\u030B"): `accented` is then the letter and
// `mark` the combining mark.
struct AccentOverLetter {
    char32_t accented = 0;
    bool letter_first = false;
    char32_t mark = 0;
    std::u32string text() const { return mark ? std::u32string{accented, mark} : std::u32string{accented}; }
};
std::optional<AccentOverLetter> accent_over_letter(const PlacedChar& first, const PlacedChar& second);
// The other way: the small Latin letter and the spacing accent an accented small
// letter is made of ('\u00FC' gives 'u' and U+00A8); none for any other character.
struct LetterAndAccent {
    char32_t letter = 0, accent = 0;
};
std::optional<LetterAndAccent> letter_and_accent(char32_t accented);
// The same for an accented capital ('\u00C5' gives 'A' and the ring U+02DA).
std::optional<LetterAndAccent> capital_and_accent(char32_t accented);
// The letter and the spacing accent over it that an accented letter is made of by its
// canonical decomposition, the last accent put on taken off: U+1EBF gives U+00EA and the
// acute, U+00E9 'e' and the acute. Only an accent set over its letter counts (acute,
// grave, circumflex, tilde, diaeresis, ring, caron, breve, macron, dot above, double
// acute); none for any other character.
std::optional<LetterAndAccent> letter_under_last_accent(char32_t accented);
// The spacing accent a combining mark stands for (U+030B gives the double acute
// U+02DD), or none when it is not the mark of one of the accents above.
std::optional<char32_t> spacing_accent(char32_t combining);

// The letters a Latin ligature character (U+FB00 to U+FB06) stands for, or none for
// any other character.
std::optional<std::u32string_view> ligature_letters(char32_t ch);
// The ligature character that stands for these letters ("fi" gives U+FB01), or none.
std::optional<char32_t> ligature_character(std::u32string_view letters);
// The letters of every such ligature, longest first.
std::span<const std::u32string_view> ligature_letter_sequences();
// Whether a text is the letters of one of them.
bool is_ligature_letters(std::u32string_view text);
// The text with each ligature character written as its letters, as text readers
// give it.
std::u32string ligatures_as_letters(std::u32string text);

}  // namespace zantorel::fonts
