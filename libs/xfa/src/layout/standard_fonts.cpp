// Standard families, the twelve font resources and the number text of page content.
#include "zantorel/xfa/standard_fonts.hpp"

#include <cmath>
#include <charconv>
#include <string>

#include "unicode_text.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::array<StandardFontResource, 12> kResources{{
    {"Helv", "Helvetica"},
    {"HeOb", "Helvetica-Oblique"},
    {"HeBo", "Helvetica-Bold"},
    {"HeBO", "Helvetica-BoldOblique"},
    {"Cour", "Courier"},
    {"CoOb", "Courier-Oblique"},
    {"CoBo", "Courier-Bold"},
    {"CoBO", "Courier-BoldOblique"},
    {"TiRo", "Times-Roman"},
    {"TiIt", "Times-Italic"},
    {"TiBo", "Times-Bold"},
    {"TiBI", "Times-BoldItalic"},
}};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

TextStyle TextStyle::from_font(const XfaFont& font) {
    TextStyle style;
    style.size = std::isnan(font.size) ? 1.0 : std::clamp(font.size, 1.0, 300.0);
    style.r = font.color.red;
    style.g = font.color.green;
    style.b = font.color.blue;
    style.family = standard_family(font.typeface);
    style.bold = font.bold;
    style.italic = font.italic;
    style.underline = font.underline;
    return style;
}

namespace {

StandardFamily family_of(std::string_view typeface) {
    const std::string lower = unicode_lower(typeface);
    if (contains(lower, "courier") || contains(lower, "mono")) return StandardFamily::Courier;
    if (contains(lower, "times") || contains(lower, "georgia") || contains(lower, "garamond") ||
        contains(lower, "minion") || (contains(lower, "serif") && !contains(lower, "sans")))
        return StandardFamily::Times;
    return StandardFamily::Helvetica;
}

// The last typeface asked for on this thread and its family: a form names few typefaces,
// each for many fields in turn.
struct LastFamily {
    std::string typeface;
    StandardFamily family = StandardFamily::Helvetica;
    bool known = false;
};

}  // namespace

StandardFamily standard_family(std::string_view typeface) {
    thread_local LastFamily last;
    if (last.known && last.typeface == typeface) return last.family;
    last.family = family_of(typeface);
    last.typeface = typeface;
    last.known = true;
    return last.family;
}

StandardFontResource standard_font_resource(StandardFamily family, bool bold, bool italic) {
    const std::size_t index = static_cast<std::size_t>(family) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
    return kResources[index];
}

const std::array<StandardFontResource, 12>& standard_font_resources() { return kResources; }

cos::Object standard_font_dictionary(std::string_view base_font) { return fonts::standard_font_dict(base_font); }

std::string format_number(double x) {
    if (!std::isfinite(x) || std::fabs(x) < 0.0005) return "0";
    char buffer[400];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
    std::string text(buffer, written.ptr);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (text == "-0") return "0";
    return text;
}

std::string format_rgb(double r, double g, double b) {
    return format_number(r) + " " + format_number(g) + " " + format_number(b);
}

}  // namespace zantorel::xfa
