// The standard Type 1 fonts that converted form pages draw their text with: the family an
// XFA typeface falls to, the style of one text run, the twelve font resources with their
// base fonts, and the text of every number written into page content or an appearance.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zantorel/cos/object.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

enum class StandardFamily : std::uint8_t { Helvetica = 0, Courier = 1, Times = 2 };

// The style of one text run; the size is always within 1..300 points.
struct TextStyle {
    double size = 10;
    double r = 0;
    double g = 0;
    double b = 0;
    StandardFamily family = StandardFamily::Helvetica;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // A resolved font: its size clamped to 1..300, its colour, the family of its typeface
    // and its three flags.
    static TextStyle from_font(const XfaFont& font);
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One of the twelve standard fonts as a page resource.
struct StandardFontResource {
    std::string_view resource;  // "Helv" ... "TiBI"
    std::string_view base_font;
};

// Courier for typefaces naming courier or mono, Times for serif faces (but not sans serif
// ones), Helvetica for everything else; compared in lower case.
StandardFamily standard_family(std::string_view typeface);

// The font a style draws with, by family, bold and italic.
StandardFontResource standard_font_resource(StandardFamily family, bool bold, bool italic);
inline StandardFontResource standard_font_resource(const TextStyle& style) {
    return standard_font_resource(style.family, style.bold, style.italic);
}
// All twelve, Helvetica, Courier, Times, each plain, italic, bold, bold italic.
const std::array<StandardFontResource, 12>& standard_font_resources();

// << /Type /Font /Subtype /Type1 /BaseFont /name /Encoding /WinAnsiEncoding >>.
cos::Object standard_font_dictionary(std::string_view base_font);

// Three decimals at most, trailing zeros and point dropped; non-finite values and those
// below 0.0005 in size are "0", never "-0".
std::string format_number(double x);
// The three components by format_number, separated by single spaces.
std::string format_rgb(double r, double g, double b);

}  // namespace zantorel::xfa
