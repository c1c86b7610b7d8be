// Recognising the 14 standard PDF fonts by name, and choosing the face that
// draws a page font whose program the document does not carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/system_fonts.hpp"

namespace zantorel::fonts {

// The 14 standard fonts. Each family takes four consecutive values (regular,
// bold, italic, bold italic); Symbol and ZapfDingbats stand alone.
enum class StandardFont : std::uint8_t {
    Helvetica,
    HelveticaBold,
    HelveticaOblique,
    HelveticaBoldOblique,
    TimesRoman,
    TimesBold,
    TimesItalic,
    TimesBoldItalic,
    Courier,
    CourierBold,
    CourierOblique,
    CourierBoldOblique,
    Symbol,
    ZapfDingbats,
};

// PostScript name of a standard font ("Helvetica-BoldOblique", "Times-Roman", ...).
std::string_view standard_font_name(StandardFont font);

enum class StandardFontMatch : std::uint8_t { exact, hint };

struct StandardFontIndex {
    StandardFont font;
    StandardFontMatch match;
};

// Which standard font a font name designates, and how sure the match is.
std::optional<StandardFontIndex> standard_font_index(std::string_view name);

enum class SubstitutionReason : std::uint8_t {
    embedded,
    exact_name,
    name_hint,
    family_available,
    no_face_for_script,
    descriptor_flags,
};

// How a page font is drawn when the document does not carry its program.
struct FontSubstitution {
    enum class Kind : std::uint8_t { Embedded, Standard, Builtin, Undrawn };
    Kind kind = Kind::Embedded;
    StandardFont standard = StandardFont::Helvetica;  // for Standard
    std::optional<BuiltinFont> builtin;               // for Builtin

    // The face name to show: the standard font's name, the built-in font's
    // "family style", or none (embedded, undrawn).
    std::optional<std::string> name() const;
};

struct SubstitutionDecision {
    FontSubstitution substitution;
    SubstitutionReason reason;
};

// Descriptor flag values used by the choice.
inline constexpr std::uint32_t kFlagFixedPitch = 1;
inline constexpr std::uint32_t kFlagSerif = 2;
inline constexpr std::uint32_t kFlagItalic = 64;
inline constexpr std::uint32_t kFlagForceBold = 262144;

// The substitution for a page font: name (subset tag removed or not), optional
// CID ordering ("Japan1", ...), descriptor flags, whether the program is embedded.
SubstitutionDecision substitute_font(std::string_view name, std::optional<std::string_view> ordering,
                                     std::uint32_t flags, bool embedded);

// Fixed explanation of a reason; empty for `embedded`.
std::string_view reason_text(SubstitutionReason reason);

// The decision with its reason as a numeric code: 0 embedded, 1 standard-14 name
// or alias, 2 name hint, 3 built-in family available, 5 no face for the script,
// 6 descriptor flags. Code 4 is never produced.
struct FontSubstituteChoice {
    FontSubstitution substitution;
    std::uint8_t code = 0;
};

FontSubstituteChoice choose_font_substitute(std::string_view name, std::optional<std::string_view> ordering,
                                            std::uint32_t flags, bool embedded);

// The name of the face drawn instead (see FontSubstitution::name).
std::optional<std::string> substitute_display_name(const FontSubstituteChoice& choice);

// The explanation of a reason code 0..6; empty for 0, 4 and unknown codes.
std::string_view substitution_reason_text(std::uint8_t code);

// A Computer Modern, EC or cm-super font as its short name gives it ("CMBX12",
// "SFTI1000", "ECRM1095", a subset prefix ignored): its generic kind, weight and slant
// (slanted counts as italic) and its design size in points (four digits are hundredths).
struct TexFontShape {
    FaceKind kind = FaceKind::serif;
    bool bold = false;
    bool italic = false;
    double design_size = 10;
    bool operator==(const TexFontShape&) const = default;
};

// None for any other name, "CMSY10" and "CMR" (no design size) among them.
std::optional<TexFontShape> tex_font_shape(std::string_view name);

// The white TeX sets between two words of a Computer Modern or EC text font (cm-super's
// "SF" names draw the EC fonts) before it stretches or shrinks a line, as the font's
// metrics give it, in units of the size the font is set at: "CMBX12" 0.375, "SFBX1440"
// 0.36658, a subset prefix ignored. Latin Modern faces, by their PostScript or metric
// names, take the space of the Computer Modern font they redraw ("LMRoman12-Bold" and
// "ec-lmbx12" as "CMBX12"). None for any other name and for the math fonts, which set
// no space.
std::optional<double> tex_word_space(std::string_view name);

// That space with how far TeX may stretch and shrink it in a justified line, in the same
// units, as the font's metrics give them: "CMR10" 0.33333 that stretches by 0.16667 and
// shrinks by 0.11111. None where tex_word_space gives none.
struct TexWordGlue {
    double space = 0;
    double stretch = 0;
    double shrink = 0;
};
std::optional<TexWordGlue> tex_word_glue(std::string_view name);

// The PostScript names of the faces that draw the letters of a Computer Modern, EC or
// cm-super font in its own style (roman, bold, italic, slanted, small capitals, sans,
// typewriter), nearest first: the Latin Modern faces of that style, the optical size
// nearest the font's design size first, then the Computer Modern Unicode face of that
// style ("CMR12" gives "LMRoman12-Regular", "LMRoman10-Regular", ... "LMRoman5-Regular",
// "CMUSerif-Roman"). Empty for any other name.
std::vector<std::string> computer_modern_faces_for(std::string_view name);

}  // namespace zantorel::fonts
