// The look of a field as its first widget describes it (colours and border in MK
// and BS, text colour and face in DA), writing a look change back into a widget,
// the quarter turn of a widget rectangle, and the check styles of check boxes and
// radio buttons with their labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/one_of.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// BS S: /S /D /B /I /U.
enum class BorderStyle : std::uint8_t { Solid, Dashed, Beveled, Inset, Underline };
// "Solid", "Dashed", "Beveled", "Inset", "Underline".
std::string_view border_style_label(BorderStyle style) noexcept;
// The style a BS S name stands for: only a one-byte name counts; Solid otherwise.
BorderStyle border_style_from_name(std::optional<std::string_view> name) noexcept;
char border_style_letter(BorderStyle style) noexcept;

// The three standard faces reached through DA.
enum class FontChoice : std::uint8_t { Helvetica, TimesRoman, Courier };
// "Helvetica", "Times Roman", "Courier".
std::string_view font_choice_label(FontChoice font) noexcept;
// "Helv", "TiRo", "Cour": the AcroForm resource names of the three faces.
std::string_view font_resource_name(FontChoice font) noexcept;

// The DA text with the font, size (kept within 0 to 300) and fill colour changed
// token by token, so that every operator it does not touch stays as it was; the
// text unchanged when none is given.
std::string make_default_appearance(std::string_view current, const std::optional<FontChoice>& font,
                                    const std::optional<double>& size, const std::optional<RgbColor>& colour);

struct WidgetLook {
    std::optional<RgbColor> border_color;      // MK BC
    std::optional<RgbColor> background_color;  // MK BG
    double border_width = 1;                   // BS W
    RgbColor text_color;                       // the colour operator of DA
    FontChoice font = FontChoice::Helvetica;   // the font resource of DA
    BorderStyle border_style = BorderStyle::Solid;
    friend bool operator==(const WidgetLook&, const WidgetLook&) = default;
};

namespace color_change {
struct Keep {
    friend bool operator==(const Keep&, const Keep&) = default;
};
struct Remove {
    friend bool operator==(const Remove&, const Remove&) = default;
};
struct Set {
    RgbColor color;
    friend bool operator==(const Set&, const Set&) = default;
};
}  // namespace color_change

struct ColorChange : OneOf<color_change::Keep, color_change::Remove, color_change::Set> {
    using Keep = color_change::Keep;
    using Remove = color_change::Remove;
    using Set = color_change::Set;
    using OneOf::OneOf;
};

// The colour and border part of a field property edit. text_color and font reach
// the widget through its DA and are written by the property edit itself.
struct AppearancePatch {
    std::optional<double> border_width;
    std::optional<RgbColor> text_color;
    ColorChange border_color;
    ColorChange background_color;
    std::optional<FontChoice> font;
    std::optional<BorderStyle> border_style;
    friend bool operator==(const AppearancePatch&, const AppearancePatch&) = default;
};

// The look of the field's first widget; defaults for whatever is missing. Never fails.
WidgetLook read_widget_look(const cos::Document& document, const FormField& field);
// An MK colour array (one reference followed): gray, RGB or CMYK; none otherwise.
std::optional<RgbColor> color_from_array(const cos::Document& document, const cos::Object& object);
// Writes the patch's border width and style into BS and its colours into MK.
FormResult<void> write_widget_look(cos::Document& document, const FieldWidget& widget, const AppearancePatch& patch);
// The rectangle with the same centre and its sides exchanged; none when a new side
// would be under 4 points or a coordinate is not finite.
std::optional<geom::Rect> rotate_rect_quarter(const geom::Rect& rect);

// The marks of check boxes and radio buttons, chosen by one ZapfDingbats character in MK CA.
enum class CheckStyle : std::uint8_t { Check, Circle, Cross, Diamond, Square, Star };
// "Check", "Circle", "Cross", "Diamond", "Square", "Star".
std::string_view check_style_label(CheckStyle style) noexcept;
// The MK CA character: 4, l, 8, u, n, H.
char check_style_char(CheckStyle style) noexcept;
// The widget's style from MK CA; without a usable one Circle for a radio button,
// Check for every other kind.
CheckStyle widget_check_style(const cos::Document& document, const cos::Dictionary& widget, FieldKind kind);
// The style of the field's first widget. Never fails.
CheckStyle field_check_style(const cos::Document& document, const FormField& field);

}  // namespace zantorel::forms
