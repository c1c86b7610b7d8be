// Rebuilding the normal appearances of a field's widgets by its kind, with the
// faces of push buttons (background, border, icon, caption) and signature widgets.
#include <algorithm>
#include <cmath>

#include "decimal.hpp"
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

// A number with exactly that many decimals (a negative zero written without its sign).
std::string fixed(double value, int decimals) { return detail::fixed_decimal(value == 0 ? 0.0 : value, decimals); }

std::vector<double> numbers_of(const cos::Array& array) {
    std::vector<double> numbers;
    for (const cos::Object& item : array)
        if (item.kind() == cos::ObjectKind::Integer || item.kind() == cos::ObjectKind::Real)
            numbers.push_back(*item.as_f64());
    return numbers;
}

cos::Dictionary helvetica_resources() {
    cos::Dictionary font_resources;
    font_resources.set("Helv", fonts::standard_font_dict("Helvetica"));
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(std::move(font_resources)));
    return resources;
}

// The button's icon (MK I, a reference to a stream with a usable BBox) scaled into
// the face less a one-point margin, centred; nothing drawn otherwise.
std::optional<std::string> icon_content(const cos::Document& document, const cos::Dictionary& mk, double w, double h) {
    const auto icon = mk.get_reference("I");
    if (!icon) return std::nullopt;
    const cos::ObjectRef stream = document.get_object(icon->number);
    if (!stream->as_stream()) return std::nullopt;
    const cos::Array* box = stream->as_dictionary()->get_array("BBox");
    if (!box) return std::nullopt;
    const std::vector<double> b = numbers_of(*box);
    if (b.size() != 4 || !(b[0] < b[2]) || !(b[1] < b[3])) return std::nullopt;
    const double bw = b[2] - b[0], bh = b[3] - b[1];
    const double by_height = (h - 2) / bh, by_width = (w - 2) / bw;
    double s = std::isnan(by_height) ? by_width : std::min(by_height, by_width);
    s = std::max(s, 0.0);
    const double tx = (w - bw * s) / 2 - b[0] * s;
    const double ty = (h - bh * s) / 2 - b[1] * s;
    return "q " + fixed(s, 6) + " 0 0 " + fixed(s, 6) + " " + fixed(tx, 3) + " " + fixed(ty, 3) + " cm /Icon Do Q\n";
}

struct ButtonFace {
    cos::Stream stream;
    std::optional<char32_t> undrawn_char;
};

ButtonFace push_button_face(const cos::Document& document, const FieldWidget& widget) {
    const ButtonBase base = button_base_appearance(document, widget);
    const double w = base.width, h = base.height;
    const cos::Dictionary widget_dict = detail::dictionary_of(document, widget.id);
    const cos::Dictionary mk = detail::entry_dictionary(document, widget_dict, "MK").value_or(cos::Dictionary{});
    const detail::Resolved ca = detail::entry(document, mk, "CA");
    const std::string caption_text = ca && ca->as_string() ? cos::decode_text_string(ca->as_string()->view()) : "";
    const bool icon_only = detail::entry(document, mk, "TP").integer() == 1;

    std::string content = base.content;
    cos::Dictionary resources = helvetica_resources();
    if (std::optional<std::string> icon = icon_content(document, mk, w, h)) {
        content += *icon;
        cos::Dictionary xobjects;
        xobjects.set("Icon", cos::Object::reference(*mk.get_reference("I")));
        resources.set("XObject", cos::Object::from_dictionary(std::move(xobjects)));
    }
    std::optional<char32_t> undrawn;
    if (!icon_only && !caption_text.empty()) {
        undrawn = fonts::first_non_win_ansi_char(caption_text);
        const double fs = std::min(std::max((h - 4) * 0.6, 4.0), 14.0);
        const double x = (w - fonts::helvetica_text_width(caption_text, fs)) / 2;
        const double y = (h - 0.7 * fs) / 2;
        content += "BT /Helv " + fixed(fs, 2) + " Tf 0 g 1 0 0 1 " + fixed(x, 3) + " " + fixed(y, 3) + " Tm ";
        const base::ByteVec literal = content::content_literal_string(std::string_view(fonts::encode_win_ansi(caption_text)));
        content.append(base::as_chars(base::ByteView(literal)));
        content += " Tj ET\n";
    }
    return {build_form_xobject(base.geometry, content, std::move(resources)), undrawn};
}

// The new appearance dictionary of one widget by the field's kind, with the first
// character its text could not draw.
struct WidgetFace {
    cos::Dictionary appearance;
    std::optional<char32_t> undrawn_char;
};

FormResult<WidgetFace> widget_face(cos::Document& document, const FormField& field, const FieldWidget& widget) {
    const auto stored = [&](cos::Stream stream, std::optional<char32_t> undrawn) -> FormResult<WidgetFace> {
        FormResult<cos::Object> ref = detail::add_new_reference(document, cos::Object::stream(std::move(stream)));
        if (!ref) return std::unexpected(ref.error());
        cos::Dictionary appearance;
        appearance.set("N", std::move(*ref));
        return WidgetFace{std::move(appearance), undrawn};
    };
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::Combo:
        case FieldKind::List: {
            TextAppearance face = build_text_appearance(document, field, widget, field.value, true);
            return stored(std::move(face.stream), face.undrawn_char);
        }
        case FieldKind::CheckBox:
        case FieldKind::Radio: {
            FormResult<cos::Dictionary> faces =
                build_checkable_appearances(document, widget, field.kind, widget.on_state.value_or("Yes"));
            if (!faces) return std::unexpected(faces.error());
            return WidgetFace{std::move(*faces), std::nullopt};
        }
        case FieldKind::PushButton: {
            ButtonFace face = push_button_face(document, widget);
            return stored(std::move(face.stream), face.undrawn_char);
        }
        case FieldKind::Signature: {
            const ButtonBase base = button_base_appearance(document, widget);
            return stored(build_form_xobject(base.geometry, base.content, cos::Dictionary{}), std::nullopt);
        }
    }
    return WidgetFace{};
}

FormResult<void> rebuild_widgets(cos::Document& document, const FormField& field) {
    bool undrawn = false;
    for (const FieldWidget& widget : field.widgets) {
        FormResult<WidgetFace> face = widget_face(document, field, widget);
        if (!face) return std::unexpected(face.error());
        cos::Dictionary combined = carry_over_appearances(document, widget.id, face->appearance);
        if (auto stored = detail::edit_object(document, widget.id,
                                              [&](cos::Dictionary& dict) {
                                                  dict.set("AP", cos::Object::from_dictionary(std::move(combined)));
                                                  fonts::record_undrawn_char(dict, face->undrawn_char);
                                              });
            !stored)
            return stored;
        undrawn = undrawn || face->undrawn_char.has_value();
    }
    if (undrawn) return set_need_appearances(document);
    return {};
}

bool holds_signature(const cos::Document& document, const FormField& field) {
    return field.kind == FieldKind::Signature && detail::dictionary_of(document, field.id).contains_key("V");
}

}  // namespace

std::optional<std::string> mk_rgb_text(const cos::Dictionary& mk, std::string_view key) {
    const cos::Array* array = mk.get_array(key);
    if (!array) return std::nullopt;
    const std::vector<double> v = numbers_of(*array);
    if (v.size() != 3) return std::nullopt;
    return format_content_number(v[0]) + " " + format_content_number(v[1]) + " " + format_content_number(v[2]);
}

ButtonBase button_base_appearance(const cos::Document& document, const FieldWidget& widget) {
    const cos::Dictionary dict = detail::dictionary_of(document, widget.id);
    ButtonBase base;
    base.geometry = widget_box(widget.rect, widget_rotation(document, dict));
    base.width = base.geometry.width;
    base.height = base.geometry.height;
    const cos::Object* mk_entry = dict.get("MK");
    const cos::Dictionary* mk =
        mk_entry && mk_entry->kind() == cos::ObjectKind::Dictionary ? mk_entry->as_dictionary() : nullptr;
    if (!mk) return base;
    if (const std::optional<std::string> background = mk_rgb_text(*mk, "BG"))
        base.content += *background + " rg 0 0 " + fixed(base.width, 3) + " " + fixed(base.height, 3) + " re f\n";
    if (const std::optional<std::string> border = mk_rgb_text(*mk, "BC"))
        base.content += *border + " RG 1 w 0.5 0.5 " + fixed(base.width - 1, 3) + " " + fixed(base.height - 1, 3) +
                        " re S\n";
    return base;
}

cos::Stream build_form_xobject(const AppearanceBox& box, std::string_view content, cos::Dictionary resources) {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Form"));
    set_box_entries(dict, box);
    dict.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    return cos::Stream::new_flate(std::move(dict), base::as_bytes(content));
}

FormResult<void> rebuild_field_appearances(cos::Document& document, std::string_view name) {
    const std::vector<FormField> fields = read_form_fields(document);
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const FormField& f) { return f.name == name; });
    if (found == fields.end()) return std::unexpected(FormError::no_such_field(std::string(name)));
    return rebuild_widgets(document, *found);
}

FormResult<std::size_t> rebuild_all_field_appearances(cos::Document& document) {
    std::size_t rebuilt = 0;
    for (const FormField& field : read_form_fields(document)) {
        if (holds_signature(document, field)) continue;
        if (auto done = rebuild_widgets(document, field); !done)
            return std::unexpected(FormError::message_text(field.name + ": " + done.error().message()));
        ++rebuilt;
    }
    return rebuilt;
}

FormResult<bool> write_current_appearances(cos::Document& document) {
    if (!need_appearances(document)) return false;
    const std::vector<FormField> fields = read_form_fields(document);
    if (std::ranges::any_of(fields, [&](const FormField& field) { return holds_signature(document, field); }))
        return false;
    bool undrawn = false;
    for (const FormField& field : fields) {
        if (auto done = rebuild_widgets(document, field); !done)
            return std::unexpected(FormError::message_text(field.name + ": " + done.error().message()));
        for (const FieldWidget& widget : field.widgets)
            undrawn = undrawn || fonts::has_undrawn_record(detail::dictionary_of(document, widget.id));
    }
    if (undrawn) return false;
    if (auto cleared = clear_need_appearances(document); !cleared) return std::unexpected(cleared.error());
    return true;
}

}  // namespace zantorel::forms
