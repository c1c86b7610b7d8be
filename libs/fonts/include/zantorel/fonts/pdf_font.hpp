// Page fonts as read for measuring, decoding and re-encoding existing text.
//
// `PdfFont::load` builds one from a font resource dictionary. Loading never fails:
// every missing, mistyped or unreadable entry leaves the value of the fallback font,
// `PdfFont::helvetica`, which callers also use when a font resource cannot be
// resolved to a dictionary at all. A PdfFont holds no reference into the document.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/fonts/cmap.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/fonts/unicode_map.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::cos {
class Document;
}

namespace zantorel::fonts {

// How string bytes split into codes.
struct CodeSpace {
    enum class Kind { OneByte, TwoByte, Ranges };
    Kind kind = Kind::OneByte;
    // For Ranges: not empty, sorted by byte_count ascending (stable).
    std::vector<CodespaceRange> ranges;
};

struct WidthRange {
    std::uint32_t first_cid = 0;
    std::uint32_t last_cid = 0;
    double width = 0;  // glyph-space units
    friend bool operator==(const WidthRange&, const WidthRange&) = default;
};

// One code of a string: its value (of its last four bytes when longer) and byte count.
struct CharCode {
    std::uint32_t code = 0;
    std::uint64_t length = 0;
    friend bool operator==(const CharCode&, const CharCode&) = default;
};

class PdfFont {
public:
    std::vector<double> widths;  // simple fonts: one per code from first_char on
    std::vector<WidthRange> width_ranges;  // Type0: c_first c_last w entries of W, in order
    std::vector<CidRange> cid_ranges;      // Type0: from the embedded encoding CMap, in order
    UnicodeMap unicode;
    std::string name;  // UTF-8
    CodeSpace code_space;
    std::unordered_map<std::uint32_t, double> cid_widths;
    // Standard fonts without Widths: codes a Differences array renames -> the width of the
    // glyph named (text space for a font size of 1).
    std::unordered_map<std::uint32_t, double> named_widths;
    std::unordered_map<char32_t, std::uint32_t> reverse;  // character -> lowest code that draws it
    // The code of the bar TeX sets "↦" with (its Differences name "mapsto" or "mapstochar"):
    // drawn with no advance, an arrow set over it makes the one character, which the font
    // then writes as the bar and the arrow again.
    std::optional<std::uint32_t> mapsto_bar;
    // Characters a page draws with a code of its own choice where another code reads the
    // same (groff's minus, read as "-", beside the font's hyphen): character -> that code,
    // taken before the lowest one. A ligature glyph the page draws wherever its letters
    // meet in this font (groff's "fi" of a font it does not embed) stands under its
    // ligature character (U+FB01), and its letters are written with it again.
    std::unordered_map<char32_t, std::uint32_t> page_codes;
    // The letters of a ligature glyph ("ffi") -> the lowest code that draws it.
    std::map<std::u32string, std::uint32_t> ligatures;
    // A simple font whose embedded program was read: the codes that select one of its
    // glyphs, and the space code where the .notdef it then shows draws nothing. A subset
    // keeps the widths and Unicode ranges of the glyphs it left out, and those codes draw
    // nothing.
    std::optional<std::bitset<256>> drawn_codes;
    // A Type0 font whose CFF program was read: the CIDs it holds a glyph for. A subset's
    // W array lists only the widths that differ from its default one, so a CID it leaves
    // out may well be drawn.
    std::optional<std::unordered_set<std::uint32_t>> drawn_cids;
    double default_width = 500;
    double scale = 0.001;
    // Text space for a font size of 1, the reach of the glyphs above and below the baseline.
    double ascent = 0.9;
    double descent = -0.25;
    // The font's em in text space for a font size of 1: 1 but for a Type 3 font whose
    // glyph space is far from a thousandth of an em (a bitmap font in device pixels),
    // where its size is read through its matrix as the heights of its glyphs show it.
    double em = 1;
    // A Type 3 font whose matrix turns glyph space upside down (a bitmap font counting
    // its pixels downwards): its glyphs stand upright where the text matrix turns text over.
    bool turned_over = false;
    // The height of the capitals and of the small letters, text space for a font size of
    // 1: the tops of the embedded program's "H" and "x" where it draws them, else the
    // descriptor's CapHeight and XHeight; kept where both are known and the capitals stand
    // above the small letters.
    std::optional<double> cap_height, x_height;
    // The top of the embedded program's "h", the height of the letters that rise above
    // the small ones; none where the program draws no "h".
    std::optional<double> ascender_height;
    // The tops of the embedded program's small letters a-z and the dotless i and j, text
    // space for a font size of 1, by letter; the letters it does not draw are missing.
    std::map<char32_t, double> small_letter_tops;
    // How far the letters lean right per unit of height, by the descriptor's ItalicAngle
    // (tan of the angle, positive for a face leaning right); none where it gives none.
    std::optional<double> slant;
    std::uint64_t code_length = 1;
    std::uint32_t first_char = 0;
    bool is_cid = false;
    bool subset = false;
    bool bold = false;
    bool italic = false;
    bool legacy_indic = false;
    std::optional<StandardFont> standard_font = StandardFont::Helvetica;

    // The font of a font resource dictionary; values may be references into the document.
    static PdfFont load(const cos::Document& document, const cos::Dictionary& font);
    // The built-in fallback: Helvetica with ASCII codes.
    static PdfFont helvetica();

    std::vector<CharCode> split_codes(base::ByteView bytes) const;
    // Advance of a code in text space for a font size of 1.
    double code_width(std::uint32_t code) const;
    // Word spacing applies after a one-byte code 32 only.
    static bool applies_word_spacing(std::uint32_t code, std::uint64_t length) noexcept {
        return length == 1 && code == 32;
    }
    // The text a code reads as: its Unicode text with ligatures as their letters
    // (U+FB01 reads "fi"), or none when the font maps the code to nothing.
    std::optional<std::u32string> code_text(std::uint32_t code) const;
    // The Unicode text (UTF-8) of a string operand as `code_text` reads it; codes
    // without text add nothing.
    std::string decode_text(base::ByteView bytes) const;
    std::u32string decode_text_u32(base::ByteView bytes) const;
    // Whether the font draws the character with this code.
    bool code_draws_char(std::uint32_t code, char32_t ch) const;
    // Whether the code reads as these letters and the font has a glyph for it.
    bool code_draws_letters(std::uint32_t code, std::u32string_view letters) const;
    // The CID a code selects (Type0 fonts; a simple font's code is returned as it is).
    std::uint32_t cid_of(std::uint32_t code) const;

    // The string bytes that draw the text with this font, or none when a character has
    // no code. Ligature characters are written as their letters; letters the font has
    // no code for alone are written with a ligature glyph that draws them together
    // ("ff" of a subset that has no "f"), and so are letters a subset kept a ligature
    // glyph for, as its page set them. Each code is written as `code_length` bytes
    // (1 to 4), big-endian.
    std::optional<base::ByteVec> encode_text(std::u32string_view text) const;
    std::optional<base::ByteVec> encode_text(std::string_view utf8_text) const;
    // The bytes of a "↦" drawn as the font's bar with the arrow over it; none where the
    // font has no such bar or arrow, or a glyph of its own for the character.
    std::optional<base::ByteVec> drawn_over_bar(char32_t ch) const;
    // The string bytes that draw one code: `code_length` bytes (1 to 4), big-endian.
    base::ByteVec code_bytes(std::uint32_t code) const;
    // The ligature glyph `encode_text` writes for the letters starting at `at` of the
    // text (ligature characters already spelt as their letters): its code and how many
    // letters it draws; none where those letters are written one by one or not at all.
    struct LigatureCode {
        std::uint32_t code = 0;
        std::size_t letters = 0;
    };
    std::optional<LigatureCode> ligature_at(std::u32string_view letters, std::size_t at) const;

private:
    // The lowest code that draws the character alone, from the encoding or ToUnicode.
    std::optional<std::uint32_t> code_of_char(char32_t ch) const;
    // Whether the code has a glyph: a width of its own (a CID's in W), a CID the embedded
    // program holds, or, for a font that is not a subset, any code.
    bool has_glyph(std::uint32_t code) const;
};

// Narrows the characters a font writes (`reverse`, and a simple font's codes of its
// ToUnicode ranges through `drawn_codes`) to those its embedded Type 1 or CFF program
// (a Type0 font's CID-keyed one too) has a glyph for: a subset keeps the
// codes and widths of glyphs it left out, and text written with them shows nothing
// (its space code may draw nothing too). A simple font without an Encoding entry
// gains the characters of the program's own encoding. Fonts without such a program,
// or whose program can't be read, are left as they are.
void limit_to_embedded_glyphs(const cos::Document& document, const cos::Dictionary& font_dictionary, PdfFont& font);

namespace detail {
class EmbeddedGlyphs;
}

// The boxes of the outlines a font's embedded program (a simple font's Type 1 or CFF
// program, a Type0 font's CID-keyed CFF or TrueType one) draws for its codes, read from
// the glyphs themselves: a letter without a descender ends at its baseline, where the
// font's descent reaches well below it.
class GlyphBoxes {
public:
    // None for fonts without such a program or whose program can't be read.
    static std::optional<GlyphBoxes> open(const cos::Document& document, const cos::Dictionary& font_dictionary);
    // The box of the code's glyph in text space for a font size of 1, from the glyph's
    // origin on the baseline; none where the code selects no glyph of the program or
    // its glyph draws nothing.
    std::optional<geom::Rect> box(std::uint32_t code, const PdfFont& font) const;

private:
    std::shared_ptr<const detail::EmbeddedGlyphs> glyphs_;
};

// The embedded TrueType or OpenType program of a font resource (FontFile2, then
// FontFile3) as a font file a shaper can use. A simple font whose program has no
// usable Unicode character map gets a copy with a format-12 cmap built from the PDF
// font's own codes. A bare CFF program (a simple font's Type1C, a Type0 font's
// CID-keyed one) is wrapped in an OpenType font whose cmap gives each character the
// font writes the glyph its code draws. None when there is no usable program.
std::optional<base::ByteVec> load_font_for_editing(const cos::Document& document, const cos::Dictionary& font);

// The OpenType table checksum: the sum modulo 2^32 of the big-endian 32-bit words,
// the last word completed with zero bytes.
std::uint32_t sfnt_table_checksum(base::ByteView bytes) noexcept;

}  // namespace zantorel::fonts
