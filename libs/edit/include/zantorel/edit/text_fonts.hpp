// Writing and measuring edited text in page fonts: whether a page font can show a
// text, the show operations that write it (with spaces the font may lack), widths,
// the advance of a space, the family a font name belongs to, and the tests that send
// a text to the fallback fonts or a standard font.
//
// The fallback fonts: Type 3 fonts made from the outlines of built-in faces, with
// one-byte codes and a ToUnicode map, for characters that neither the page's font
// nor WinAnsiEncoding can show (Japanese, Greek, Cyrillic, Hebrew and the like).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::edit {

// Where the page draws an accent over a letter of the same font (TeX's \accent in a face
// without the accented letter): from the letter's origin to the accent's, in text space
// per unit of the font size.
struct AccentPlace {
    char32_t letter = 0;  // the letter the font draws (the dotless i for an accented i)
    char32_t accent = 0;  // the spacing accent
    double along = 0, up = 0;
    friend bool operator==(const AccentPlace&, const AccentPlace&) = default;
};

// The show operations (Tj, or Tj and one-number TJ moves for spaces the font cannot
// encode) that write the text in the font. An accent the font has over a capital it
// has, where it lacks the accented capital, is shown raised by a show of its own, with
// Ts operations around it that set the text rise `rise` the shows are drawn at again.
// An accent over a letter is drawn where the page drew it over that letter in this font
// (`places`); over a small letter the page has no such accent over, centred and raised as
// TeX raises it (by the letter's height less the x-height): the page's raise over another
// small letter of the font moved by the difference of their heights in its program, else
// the letter's height less the font's x-height; over a capital as TeX places it.
EditResult<std::vector<content::Operation>> encode_in_source_font(const fonts::PdfFont& font, std::string_view text,
                                                                  double size, double space_advance, double char_spacing,
                                                                  double word_spacing, double rise = 0,
                                                                  std::span<const AccentPlace> places = {});
// Whether the character of the text at `at` is a Latin letter followed by the combining
// mark of a spacing accent (one that makes no single character with it).
bool letter_with_accent_mark(std::u32string_view text, std::size_t at);
// The first character of the text that needs a shaper, or none. A Latin letter followed
// by the combining mark of a spacing accent needs none: the accent is drawn over the
// letter as TeX sets it, in a face that has both (source_font_can_show).
std::optional<char32_t> first_char_needing_shaper(std::string_view text);
// Whether the font encodes every piece of the text between spaces.
bool source_font_can_show(const fonts::PdfFont& font, std::string_view text);
// The width of a space in text space per unit of size, when the font encodes one
// with a width above 0 (a space that advances nothing is no space).
std::optional<double> space_width(const fonts::PdfFont& font);
// space_width, else that of a font of the dictionary with the same name after its
// subset prefix, else the interword space of a TeX face's metrics
// (fonts::tex_word_space), else 0.33.
double space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary, const fonts::PdfFont& font);
// The width of the text in text space (no horizontal scaling); pieces the font
// cannot encode add nothing, spaces the space advance.
double text_width(const fonts::PdfFont& font, std::string_view text, double size, double space_advance,
                  double char_spacing, double word_spacing);
// The width of one glyph of the font by its code, in text space as text_width measures.
double code_width(const fonts::PdfFont& font, std::uint32_t code, double size, double char_spacing,
                  double word_spacing);
// The size operand of the nearest Tf before the index (q and Q not considered).
std::optional<double> last_font_size_before(std::span<const content::Operation> operations, std::size_t index);

// The face a TeX font name gives (Computer Modern, EC and cm-super short names such as
// "CMBX10" or "SFTI1000", Latin Modern names), its subset prefix ignored: Times for the
// roman shapes, Helvetica for the sans ones, Courier for the typewriter ones, with
// bold and italic (slanted counts) from the name. Nothing for any other name.
std::optional<StandardFace> tex_font_face(std::string_view font_name);
// The standard family of a font name: a TeX name's own (above), else Courier for
// monospaced names, Helvetica for sans-serif ones, Times for serif ones, else Helvetica.
StandardFamily font_family_class(std::string_view font_name);
// Whether a font name names a small-capitals face: a TeX name's caps shape ("CMCSC10",
// "ECCC1000", "LMRomanCaps10-Regular"), "Caps" in it, or its style closing in "SC".
bool small_caps_font_name(std::string_view font_name);
// Whether a character other than tab has no WinAnsiEncoding code.
bool needs_fallback_font(std::string_view text);
// Whether the encoding turned a character other than "?" into "?".
bool loses_characters_in_win_ansi(std::string_view text, std::string_view bytes);

// Codes to show with one font resource.
struct FontPiece {
    std::string resource;
    base::ByteVec codes;
    friend bool operator==(const FontPiece&, const FontPiece&) = default;
};

// ---------------------------------------------------------------------------
// Fallback Type 3 fonts

inline constexpr std::size_t kFallbackCodeLimit = 240;

// The faces fallback glyphs come from: the Japanese faces (the Regular style first)
// and the Hebrew face.
struct FallbackFaces {
    std::vector<fonts::BuiltinFont> japanese;
    std::optional<fonts::BuiltinFont> hebrew;
};
// The built-in font set's faces.
const FallbackFaces& builtin_fallback_faces();

struct FallbackFonts {
    std::vector<std::string> resources;  // one per font, in font order
    std::vector<std::pair<char32_t, double>> advances;  // em, in code order
    std::string family;  // of the primary face
    std::unordered_map<char32_t, std::pair<std::size_t, std::uint8_t>> codes;  // font index, code
};

// Makes the Type 3 fonts for the distinct characters of the text (at most
// `code_limit` glyphs each) and adds them to the font dictionary as ZTJp or ZTHe
// (numbered when taken). Every check comes before the first object is added.
EditResult<FallbackFonts> build_fallback_fonts(cos::Document& document, cos::Dictionary& font_dictionary,
                                               std::string_view text, bool serif, bool bold, std::size_t code_limit,
                                               const FallbackFaces& faces = builtin_fallback_faces());
// The text as pieces of consecutive characters in one fallback font; none when a
// character has no code.
std::optional<std::vector<FontPiece>> split_into_fallback_runs(const FallbackFonts& fonts, std::string_view text);

struct GlyphProcedure {
    std::string text;
    double advance = 0;  // em
};
// The glyph procedure that fills the outline of the face's glyph for the character.
EditResult<GlyphProcedure> fallback_glyph_procedure(const fonts::BuiltinFont& face, char32_t c);
EditError japanese_fallback_missing();

// A piece encoder over fallback fonts.
class FallbackEncoder {
public:
    explicit FallbackEncoder(FallbackFonts fonts) : fonts_(std::move(fonts)) {}
    std::optional<std::vector<FontPiece>> operator()(std::string_view text) const {
        return split_into_fallback_runs(fonts_, text);
    }
    const FallbackFonts& fonts() const noexcept { return fonts_; }

private:
    FallbackFonts fonts_;
};

// ---------------------------------------------------------------------------
// Page fonts for editing

inline constexpr std::uint64_t kMaxEditingFontBytes = 33'554'432;  // 32 MiB a list
inline constexpr std::size_t kMaxEditingFontEntries = 128;
inline constexpr std::string_view kApprovedFontPrefix = "ZTApproved";

// A font the text tools offer: one the page carries with its program, or a
// built-in face ("ZTApproved" with its family and style) beside such a font.
struct PageFontEntry {
    std::string resource;      // the page's Font key, or the built-in face's name
    std::string display_name;  // the font's name after its subset tag
    base::SharedBytes program;
};

// The page's fonts with embedded programs (of its first 128 Font entries), then the
// built-in faces of their names, within 32 MiB of programs in all. Fails only when
// the page does not exist.
EditResult<std::vector<PageFontEntry>> page_fonts_for_editing(const cos::Document& document, std::uint64_t page);

// Embeds a font file the user chose, whole, into the page's Font resources (under
// its PostScript name, so that it is found beside the page's subsets of it); the
// resource name it lives under. Fonts that may not be embedded are refused.
EditResult<std::string> load_document_font(cos::Document& document, std::uint64_t page, base::ByteView font);

}  // namespace zantorel::edit
