// The look of a widget (MK, BS, DA), look changes, the quarter turn of a widget
// rectangle, check styles and the labels of the three style choices.
#include <cctype>
#include <cmath>

#include "decimal.hpp"
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/look.hpp"

namespace zantorel::forms {

namespace {

constexpr double kMinQuarterTurnSide = 4;
constexpr std::string_view kCheckStyleChars = "4l8unH";

// The entry's dictionary, one reference followed (a stream's dictionary counts); empty otherwise.
cos::Dictionary followed_dictionary(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    return detail::entry_dictionary(document, dict, key).value_or(cos::Dictionary{});
}

cos::Dictionary first_widget_dictionary(const cos::Document& document, const FormField& field) {
    if (field.widgets.empty()) return {};
    return detail::dictionary_of(document, field.widgets.front().id);
}

RgbColor from_cmyk(double c, double m, double y, double k) {
    return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

// Gray, RGB or CMYK by the number of components.
std::optional<RgbColor> color_of(const std::vector<double>& v) {
    switch (v.size()) {
        case 1: return RgbColor{v[0], v[0], v[0]};
        case 3: return RgbColor{v[0], v[1], v[2]};
        case 4: return from_cmyk(v[0], v[1], v[2], v[3]);
        default: return std::nullopt;
    }
}

RgbColor text_color_of(std::string_view colour_op) {
    std::vector<double> numbers;
    std::size_t i = 0;
    while (i < colour_op.size()) {
        while (i < colour_op.size() && std::isspace(static_cast<unsigned char>(colour_op[i]))) ++i;
        const std::size_t start = i;
        while (i < colour_op.size() && !std::isspace(static_cast<unsigned char>(colour_op[i]))) ++i;
        if (i > start)
            if (const std::optional<double> v = detail::read_decimal(colour_op.substr(start, i - start))) numbers.push_back(*v);
    }
    return color_of(numbers).value_or(RgbColor{});
}

FontChoice font_choice_of(std::string_view name) {
    if (name == "TiRo" || name == "Times-Roman") return FontChoice::TimesRoman;
    if (name == "Cour" || name == "Courier") return FontChoice::Courier;
    return FontChoice::Helvetica;
}

cos::Object rgb_array(const RgbColor& color) {
    return cos::Object::array(
        {cos::Object::real(color.red), cos::Object::real(color.green), cos::Object::real(color.blue)});
}

void apply_color_change(cos::Dictionary& dict, std::string_view key, const ColorChange& change) {
    if (change.holds<ColorChange::Remove>()) dict.remove(key);
    else if (const auto* set = change.get_if<ColorChange::Set>()) dict.set(std::string(key), rgb_array(set->color));
}

// Stores a widget's MK or BS: over the object its entry refers to, or into the widget.
FormResult<void> store_widget_entry(cos::Document& document, cos::ObjectId widget, std::string_view key,
                                    std::optional<cos::ObjectId> referenced, cos::Dictionary value) {
    if (referenced) {
        document.set_object(referenced->number, referenced->generation, cos::Object::from_dictionary(std::move(value)));
        return {};
    }
    return detail::edit_object(document, widget, [&](cos::Dictionary& dict) {
        dict.set(std::string(key), cos::Object::from_dictionary(std::move(value)));
    });
}

}  // namespace

std::string_view border_style_label(BorderStyle style) noexcept {
    switch (style) {
        case BorderStyle::Solid: return "Solid";
        case BorderStyle::Dashed: return "Dashed";
        case BorderStyle::Beveled: return "Beveled";
        case BorderStyle::Inset: return "Inset";
        case BorderStyle::Underline: return "Underline";
    }
    return "Solid";
}

BorderStyle border_style_from_name(std::optional<std::string_view> name) noexcept {
    if (!name || name->size() != 1) return BorderStyle::Solid;
    switch ((*name)[0]) {
        case 'D': return BorderStyle::Dashed;
        case 'B': return BorderStyle::Beveled;
        case 'I': return BorderStyle::Inset;
        case 'U': return BorderStyle::Underline;
        default: return BorderStyle::Solid;
    }
}

char border_style_letter(BorderStyle style) noexcept {
    switch (style) {
        case BorderStyle::Solid: return 'S';
        case BorderStyle::Dashed: return 'D';
        case BorderStyle::Beveled: return 'B';
        case BorderStyle::Inset: return 'I';
        case BorderStyle::Underline: return 'U';
    }
    return 'S';
}

std::string_view font_resource_name(FontChoice font) noexcept {
    switch (font) {
        case FontChoice::Helvetica: return "Helv";
        case FontChoice::TimesRoman: return "TiRo";
        case FontChoice::Courier: return "Cour";
    }
    return "Helv";
}

std::string_view font_choice_label(FontChoice font) noexcept {
    switch (font) {
        case FontChoice::Helvetica: return "Helvetica";
        case FontChoice::TimesRoman: return "Times Roman";
        case FontChoice::Courier: return "Courier";
    }
    return "Helvetica";
}

std::optional<RgbColor> color_from_array(const cos::Document& document, const cos::Object& object) {
    const detail::Resolved value(document, &object);
    const cos::Array* array = value.array();
    if (!array) return std::nullopt;
    std::vector<double> numbers;
    for (const cos::Object& item : *array)
        if (item.kind() == cos::ObjectKind::Integer || item.kind() == cos::ObjectKind::Real)
            numbers.push_back(*item.as_f64());
    return color_of(numbers);
}

WidgetLook read_widget_look(const cos::Document& document, const FormField& field) {
    const cos::Dictionary widget = first_widget_dictionary(document, field);
    const cos::Dictionary mk = followed_dictionary(document, widget, "MK");
    const cos::Dictionary bs = followed_dictionary(document, widget, "BS");
    const detail::Resolved da = detail::entry(document, widget, "DA");
    const DefaultAppearance parsed = parse_default_appearance(
        da && da->as_string() ? cos::decode_text_string(da->as_string()->view()) : field.default_appearance);

    WidgetLook look;
    if (const cos::Object* bc = mk.get("BC")) look.border_color = color_from_array(document, *bc);
    if (const cos::Object* bg = mk.get("BG")) look.background_color = color_from_array(document, *bg);
    const detail::Resolved width = detail::entry(document, bs, "W");
    if (width && (width->kind() == cos::ObjectKind::Integer || width->kind() == cos::ObjectKind::Real))
        look.border_width = *width->as_f64();
    look.text_color = text_color_of(parsed.colour);
    look.font = font_choice_of(parsed.font);
    look.border_style = border_style_from_name(bs.get_name("S"));
    return look;
}

FormResult<void> write_widget_look(cos::Document& document, const FieldWidget& widget, const AppearancePatch& patch) {
    const bool mk_part = !patch.border_color.holds<ColorChange::Keep>() || !patch.background_color.holds<ColorChange::Keep>();
    const bool bs_part = patch.border_width || patch.border_style;
    if (!mk_part && !bs_part) return {};
    const cos::ObjectRef stored = document.get_object(widget.id.number);
    if (!stored->as_dictionary()) return std::unexpected(FormError::message_text("the widget is not a dictionary"));
    const cos::Dictionary dict = *stored->as_dictionary();

    if (mk_part) {
        cos::Dictionary mk = followed_dictionary(document, dict, "MK");
        apply_color_change(mk, "BC", patch.border_color);
        apply_color_change(mk, "BG", patch.background_color);
        if (auto stored_mk = store_widget_entry(document, widget.id, "MK", dict.get_reference("MK"), std::move(mk));
            !stored_mk)
            return stored_mk;
    }
    if (!bs_part) return {};
    cos::Dictionary bs = followed_dictionary(document, dict, "BS");
    if (patch.border_width) bs.set("W", cos::Object::real(*patch.border_width));
    if (patch.border_style) {
        bs.set("S", cos::Object::name(std::string(1, border_style_letter(*patch.border_style))));
        if (*patch.border_style == BorderStyle::Dashed && !bs.contains_key("D"))
            bs.set("D", cos::Object::array({cos::Object::from_i64(3)}));
    }
    return store_widget_entry(document, widget.id, "BS", dict.get_reference("BS"), std::move(bs));
}

std::optional<geom::Rect> rotate_rect_quarter(const geom::Rect& rect) {
    for (double v : {rect.x0, rect.y0, rect.x1, rect.y1})
        if (!std::isfinite(v)) return std::nullopt;
    const double left = std::fmin(rect.x0, rect.x1), right = std::fmax(rect.x0, rect.x1);
    const double bottom = std::fmin(rect.y0, rect.y1), top = std::fmax(rect.y0, rect.y1);
    const double cx = (left + right) / 2, cy = (bottom + top) / 2;
    const double hw = (right - left) / 2, hh = (top - bottom) / 2;
    if (2 * hh < kMinQuarterTurnSide || 2 * hw < kMinQuarterTurnSide) return std::nullopt;
    const geom::Rect turned{cx - hh, cy - hw, cx + hh, cy + hw};
    for (double v : {turned.x0, turned.y0, turned.x1, turned.y1})
        if (!std::isfinite(v)) return std::nullopt;
    return turned;
}

std::string_view check_style_label(CheckStyle style) noexcept {
    switch (style) {
        case CheckStyle::Check: return "Check";
        case CheckStyle::Circle: return "Circle";
        case CheckStyle::Cross: return "Cross";
        case CheckStyle::Diamond: return "Diamond";
        case CheckStyle::Square: return "Square";
        case CheckStyle::Star: return "Star";
    }
    return "Check";
}

char check_style_char(CheckStyle style) noexcept { return kCheckStyleChars[static_cast<std::size_t>(style)]; }

CheckStyle widget_check_style(const cos::Document& document, const cos::Dictionary& widget, FieldKind kind) {
    const CheckStyle fallback = kind == FieldKind::Radio ? CheckStyle::Circle : CheckStyle::Check;
    const detail::Resolved mk = detail::entry(document, widget, "MK");
    if (!mk.dictionary()) return fallback;
    const detail::Resolved ca = detail::entry(document, *mk.dictionary(), "CA");
    if (!ca || !ca->as_string()) return fallback;
    const std::string text = cos::decode_text_string(ca->as_string()->view());
    if (text.size() != 1) return fallback;
    const std::size_t found = kCheckStyleChars.find(text[0]);
    return found == std::string_view::npos ? fallback : static_cast<CheckStyle>(found);
}

CheckStyle field_check_style(const cos::Document& document, const FormField& field) {
    return widget_check_style(document, first_widget_dictionary(document, field), field.kind);
}

}  // namespace zantorel::forms
