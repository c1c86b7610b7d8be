// The field properties edit: checks first, then the field dictionary, its widgets,
// its event scripts and the calculation order, then one rebuild of its faces.
#include <algorithm>
#include <cmath>

#include "objects.hpp"
#include "unicode.hpp"
#include "writes.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/field_properties.hpp"
#include "zantorel/cos/object_copy.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

constexpr double kMaxBorderWidth = 12;
constexpr double kMaxLookFontSize = 100;
constexpr double kMinFieldSide = 4;
constexpr std::uint32_t kSort = 0x80000;
constexpr std::uint32_t kFileSelect = 0x100000;
constexpr std::uint32_t kComb = 0x1000000;
constexpr std::int64_t kLockedFlag = AnnotationFlag::Locked;

FormError message(std::string text) { return FormError::message_text(std::move(text)); }

bool valid_colour(const RgbColor& c) {
    const auto ok = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; };
    return ok(c.red) && ok(c.green) && ok(c.blue);
}

bool valid_border_width(double width) { return std::isfinite(width) && width >= 0 && width <= kMaxBorderWidth; }

const RgbColor* set_colour(const ColorChange& change) {
    const ColorChange::Set* set = change.get_if<ColorChange::Set>();
    return set ? &set->color : nullptr;
}

FormResult<void> check_patch_and_look(const FieldPropertyEdit& edit) {
    if (edit.font_size && !(std::isfinite(*edit.font_size) && *edit.font_size >= 0))
        return std::unexpected(message("font size must be a finite, non-negative number"));
    if (edit.patch) {
        if (edit.look) return std::unexpected(message("give an appearance patch or a complete look, not both"));
        const AppearancePatch& patch = *edit.patch;
        for (const RgbColor* colour : {set_colour(patch.border_color), set_colour(patch.background_color),
                                       patch.text_color ? &*patch.text_color : nullptr})
            if (colour && !valid_colour(*colour))
                return std::unexpected(message("appearance colours must be finite RGB values between 0 and 1"));
        if (patch.border_width && !valid_border_width(*patch.border_width))
            return std::unexpected(message("border width must be between 0 and 12 points"));
    }
    // A complete look is built from numbers that were read, but one from elsewhere
    // could carry non-finite values into every widget: the patch's limits hold here too.
    if (edit.look) {
        const WidgetLook& look = *edit.look;
        for (const std::optional<RgbColor>& colour :
             {look.border_color, look.background_color, std::optional<RgbColor>(look.text_color)})
            if (colour && !valid_colour(*colour))
                return std::unexpected(message("appearance colours must be finite RGB values between 0 and 1"));
        if (!std::isfinite(look.border_width))
            return std::unexpected(message("border width must be between 0 and 12 points"));
    }
    return {};
}

std::string widget_message(std::string_view name, std::size_t index) {
    return std::string(name) + " has no widget " + std::to_string(index + 1);
}

bool upright(std::int64_t degrees) { return degrees % 180 == 0; }

// The rectangle step of a rotation: a quarter turn when the orientation changes
// and no rectangle is given.
FormResult<std::optional<geom::Rect>> turned_rect(const FormField& field, std::string_view name,
                                                  const FieldPropertyEdit& edit) {
    if (!edit.rotation) return std::nullopt;
    const auto [index, degrees] = *edit.rotation;
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        return std::unexpected(message("rotation must be 0, 90, 180 or 270 degrees"));
    if (index >= field.widgets.size()) return std::unexpected(message(widget_message(name, index)));
    const FieldWidget& widget = field.widgets[index];
    if (upright(degrees) == upright(widget.rotation) || edit.rect) return std::nullopt;
    std::optional<geom::Rect> turned = rotate_rect_quarter(widget.rect);
    if (!turned) return std::unexpected(message("the field is too small"));
    return turned;
}

bool only_lock(const FieldPropertyEdit& edit) {
    FieldPropertyEdit rest = edit;
    rest.locked.reset();
    return rest.name == std::nullopt && !rest.tooltip && !rest.read_only && !rest.required && !rest.multiline &&
           rest.max_len.keeps() && !rest.options && !rest.font_size && !rest.rect && !rest.look && !rest.patch &&
           !rest.format && rest.validation.keeps() && !rest.calculation && rest.flag_changes.empty() &&
           !rest.alignment && rest.default_value.keeps() && !rest.actions && !rest.check_style && !rest.rotation;
}

// Each widget's annotation flags (F) as `change` makes them; a widget whose flags stay
// is not written.
template <class Change>
FormResult<void> write_widget_flags(cos::Document& document, const FormField& field, Change change) {
    for (const FieldWidget& widget : field.widgets) {
        const detail::Held held = detail::fetch(document, widget.id);
        const detail::Resolved flags = held.dict() ? detail::entry(document, *held.dict(), "F") : detail::Resolved{};
        const std::int64_t before = flags.integer().value_or(0);
        const std::int64_t after = change(before);
        if (after == before) continue;
        if (auto done = detail::edit_object(document, widget.id,
                                            [&](cos::Dictionary& d) { d.set("F", cos::Object::from_i64(after)); });
            !done)
            return done;
    }
    return {};
}

FormResult<void> write_lock(cos::Document& document, const FormField& field, bool locked) {
    return write_widget_flags(document, field, [locked](std::int64_t flags) {
        return locked ? flags | kLockedFlag : flags & ~kLockedFlag;
    });
}

FormResult<void> write_hidden(cos::Document& document, const FormField& field, bool hidden) {
    return write_widget_flags(document, field, [hidden](std::int64_t flags) {
        return hidden ? flags | AnnotationFlag::Hidden : flags & ~(AnnotationFlag::Hidden | AnnotationFlag::NoView);
    });
}

// The full name after a rename: the parent path kept, the last component replaced.
std::string renamed(std::string_view full_name, std::string_view partial) {
    const std::size_t dot = full_name.rfind('.');
    return (dot == std::string_view::npos ? std::string() : std::string(full_name.substr(0, dot + 1))) +
           std::string(partial);
}

FormResult<std::string> write_name(cos::Document& document, const FormField& field,
                                   const std::vector<FormField>& fields, std::string_view name,
                                   const FieldPropertyEdit& edit) {
    if (!edit.name) return std::string(name);
    const std::string_view trimmed = base::trim_white_space(*edit.name);
    if (trimmed == field.name) return std::string(name);
    if (trimmed.empty() || trimmed.find('.') != std::string_view::npos)
        return std::unexpected(message("field names can't be empty or contain a period"));
    // A sibling with the same last component would share the new full name.
    const std::string result = renamed(field.name, trimmed);
    for (const FormField& other : fields)
        if (other.name == trimmed || (other.id != field.id && other.name == result))
            return std::unexpected(message("a field named " + std::string(trimmed) + " already exists"));
    if (auto done = detail::edit_object(document, field.id,
                                        [&](cos::Dictionary& d) { d.set("T", detail::text_string(trimmed)); });
        !done)
        return std::unexpected(done.error());
    return result;
}

std::string new_default_appearance(const FormField& field, const FieldPropertyEdit& edit) {
    const double size = edit.font_size.value_or(parse_default_appearance(field.default_appearance).size);
    if (edit.look) return look_default_appearance(edit.look->font, size, edit.look->text_color);
    return make_default_appearance(field.default_appearance, edit.patch ? edit.patch->font : std::nullopt,
                                   edit.font_size, edit.patch ? edit.patch->text_color : std::nullopt);
}

std::uint32_t new_flag_word(const FormField& field, const FieldPropertyEdit& edit) {
    std::uint32_t flags = field.flags;
    const auto apply = [&](std::uint32_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); };
    if (edit.read_only) apply(FieldFlag::ReadOnly, *edit.read_only);
    if (edit.required) apply(FieldFlag::Required, *edit.required);
    if (edit.multiline && field.kind == FieldKind::Text) apply(FieldFlag::Multiline, *edit.multiline);
    for (const FlagChange& change : edit.flag_changes) apply(change.mask, change.on);
    return flags;
}

FormResult<std::uint32_t> checked_flags(const FormField& field, const FieldPropertyEdit& edit) {
    std::uint32_t flags = new_flag_word(field, edit);
    if (field.kind == FieldKind::Text && (flags & kComb)) {
        std::optional<std::uint64_t> limit = field.max_len;
        if (edit.max_len.sets()) limit = edit.max_len.value;
        if (edit.max_len.removes()) limit.reset();
        if (!limit || *limit == 0) return std::unexpected(message("a comb of characters needs a character limit"));
        flags &= ~(FieldFlag::Multiline | FieldFlag::Password | kFileSelect);
    }
    return flags;
}

bool is_choice(const FormField& field) { return field.kind == FieldKind::Combo || field.kind == FieldKind::List; }
bool is_checkable(const FormField& field) {
    return field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio;
}

FormResult<void> check_field_entries(const FormField& field, const FieldPropertyEdit& edit) {
    if (edit.alignment && *edit.alignment > 2)
        return std::unexpected(message("alignment is 0 (left), 1 (centre) or 2 (right)"));
    if (edit.options && edit.options->empty() && is_choice(field))
        return std::unexpected(message("a list needs at least one option"));
    if (edit.check_style && !is_checkable(field))
        return std::unexpected(message("only check boxes and radio buttons have a check style"));
    return {};
}

cos::Object sorted_options(const FormField& field, const FieldPropertyEdit& edit) {
    std::vector<FieldOption> options;
    if (edit.options) {
        for (const std::string& text : *edit.options) options.push_back({text, text});
    } else {
        options = field.options;
    }
    std::vector<std::pair<std::string, FieldOption>> keyed;
    for (FieldOption& option : options) keyed.emplace_back(detail::lower_case(option.label), std::move(option));
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, FieldOption>::first);
    cos::Array out;
    for (const auto& [key, option] : keyed) {
        if (option.export_value == option.label) out.push_back(detail::text_string(option.label));
        else out.push_back(cos::Object::array({detail::text_string(option.export_value), detail::text_string(option.label)}));
    }
    return cos::Object::array(std::move(out));
}

bool writes_field_da(const FieldPropertyEdit& edit) {
    return edit.font_size || edit.look || (edit.patch && (edit.patch->font || edit.patch->text_color));
}

FormResult<void> write_field_dictionary(cos::Document& document, const FormField& field, const FieldPropertyEdit& edit,
                                        std::uint32_t flags, const std::string& appearance) {
    return detail::edit_object(document, field.id, [&](cos::Dictionary& d) {
        d.set("Ff", cos::Object::from_i64(flags));
        if (edit.tooltip) {
            if (edit.tooltip->empty()) d.remove("TU");
            else d.set("TU", detail::text_string(*edit.tooltip));
        }
        if (edit.max_len.removes()) d.remove("MaxLen");
        if (edit.max_len.sets())
            d.set("MaxLen", cos::Object::from_i64(static_cast<std::int64_t>(
                                std::min<std::uint64_t>(edit.max_len.value, INT64_MAX))));
        if (edit.options) d.set("Opt", detail::text_strings(*edit.options));
        if ((flags & kSort) && is_choice(field)) d.set("Opt", sorted_options(field, edit));
        if (edit.alignment) d.set("Q", cos::Object::from_i64(static_cast<std::int64_t>(*edit.alignment)));
        if (edit.default_value.removes()) d.remove("DV");
        if (edit.default_value.sets())
            d.set("DV", is_checkable(field) ? cos::Object::name(decode_name_escapes(edit.default_value.value))
                                            : detail::text_string(edit.default_value.value));
        if (writes_field_da(edit)) d.set("DA", cos::Object::string(cos::PdfString::literal(appearance)));
    });
}

cos::Dictionary mk_of(const cos::Document& document, const cos::Dictionary& widget) {
    return detail::entry_dictionary(document, widget, "MK").value_or(cos::Dictionary{});
}

std::optional<std::string> own_default_appearance(const cos::Document& document, const cos::Dictionary& widget) {
    const detail::Resolved da = detail::entry(document, widget, "DA");
    const cos::PdfString* text = da ? da->as_string() : nullptr;
    if (!text) return std::nullopt;
    return cos::decode_text_string(text->bytes);
}

FormResult<void> write_patch_looks(cos::Document& document, const FormField& field, const FieldPropertyEdit& edit) {
    if (!edit.patch && !(edit.font_size && !edit.look)) return {};
    const AppearancePatch patch = edit.patch.value_or(AppearancePatch{});
    const bool rewrites_da = edit.font_size || patch.font || patch.text_color;
    for (const FieldWidget& widget : field.widgets) {
        if (auto done = write_widget_look(document, widget, patch); !done) return done;
        if (!rewrites_da || widget.id == field.id) continue;
        const std::optional<std::string> own = own_default_appearance(document, detail::dictionary_of(document, widget.id));
        if (!own) continue;
        const std::string appearance = make_default_appearance(*own, patch.font, edit.font_size, patch.text_color);
        if (auto done = detail::edit_object(document, widget.id, [&](cos::Dictionary& d) {
                d.set("DA", cos::Object::string(cos::PdfString::literal(appearance)));
            });
            !done)
            return done;
    }
    return {};
}

cos::Object rgb(const RgbColor& c) {
    return cos::Object::array({cos::Object::real(c.red), cos::Object::real(c.green), cos::Object::real(c.blue)});
}

FormResult<void> write_complete_looks(cos::Document& document, const FormField& field, const WidgetLook& look) {
    for (const FieldWidget& widget : field.widgets) {
        if (auto done = detail::edit_object(document, widget.id, [&](cos::Dictionary& d) {
                cos::Dictionary mk = mk_of(document, d);
                if (look.border_color) mk.set("BC", rgb(*look.border_color));
                else mk.remove("BC");
                if (look.background_color) mk.set("BG", rgb(*look.background_color));
                else mk.remove("BG");
                d.set("MK", cos::Object::from_dictionary(std::move(mk)));
                cos::Dictionary border;
                border.set("W", cos::Object::real(std::clamp(look.border_width, 0.0, kMaxBorderWidth)));
                border.set("S", cos::Object::name(std::string(1, border_style_letter(look.border_style))));
                if (look.border_style == BorderStyle::Dashed) border.set("D", cos::Object::array({cos::Object::from_i64(3)}));
                d.set("BS", cos::Object::from_dictionary(std::move(border)));
            });
            !done)
            return done;
    }
    return {};
}

FormResult<void> write_check_style(cos::Document& document, const FormField& field, CheckStyle style) {
    for (const FieldWidget& widget : field.widgets)
        if (auto done = detail::edit_object(document, widget.id, [&](cos::Dictionary& d) {
                cos::Dictionary mk = mk_of(document, d);
                mk.set("CA", detail::text_string(std::string(1, check_style_char(style))));
                d.set("MK", cos::Object::from_dictionary(std::move(mk)));
            });
            !done)
            return done;
    return {};
}

cos::Object reals(const geom::Rect& r) {
    return cos::Object::array(
        {cos::Object::real(r.x0), cos::Object::real(r.y0), cos::Object::real(r.x1), cos::Object::real(r.y1)});
}

FormResult<void> write_rect(cos::Document& document, const FormField& field, std::string_view name,
                            const FieldPropertyEdit& edit) {
    if (!edit.rect) return {};
    const auto& [index, given] = *edit.rect;
    if (index >= field.widgets.size()) return std::unexpected(message(widget_message(name, index)));
    const geom::Rect r{std::min(given.x0, given.x1), std::min(given.y0, given.y1), std::max(given.x0, given.x1),
                       std::max(given.y0, given.y1)};
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) ||
        r.width() < kMinFieldSide || r.height() < kMinFieldSide)
        return std::unexpected(message("the field is too small"));
    return detail::edit_object(document, field.widgets[index].id, [&](cos::Dictionary& d) { d.set("Rect", reals(r)); });
}

FormResult<void> write_calculation_order(cos::Document& document, cos::ObjectId field, bool listed) {
    FormResult<cos::ObjectId> acroform = ensure_acroform(document);
    if (!acroform) return std::unexpected(acroform.error());
    return detail::edit_object(document, *acroform, [&](cos::Dictionary& d) {
        const detail::Resolved order = detail::entry(document, d, "CO");
        cos::Array items;
        for (const cos::Object& item : cos::resolved_array_items(order.get()).value_or(cos::Array{}))
            if (item.as_reference() != field) items.push_back(item);
        if (listed) items.push_back(cos::Object::reference(field));
        if (items.empty()) d.remove("CO");
        else d.set("CO", cos::Object::array(std::move(items)));
    });
}

FormResult<void> write_scripts(cos::Document& document, const FormField& field, const FieldPropertyEdit& edit) {
    if (!edit.format && edit.validation.keeps() && !edit.calculation) return {};
    if (field.kind != FieldKind::Text && field.kind != FieldKind::Combo)
        return std::unexpected(message("only text fields and drop-down lists have format, validate and calculate scripts"));
    // A bound that is not finite would be written as text no script reads; a notation
    // holding the comment's end or its closing marker would turn into running script.
    if (edit.validation.sets()) {
        const RangeValidation& range = edit.validation.value;
        if ((range.min && !std::isfinite(*range.min)) || (range.max && !std::isfinite(*range.max)))
            return std::unexpected(message("a range bound must be a finite number"));
    }
    if (const auto* notation = edit.calculation ? edit.calculation->get_if<FieldCalculation::Notation>() : nullptr)
        if (notation->expression.find("*/") != std::string::npos || notation->expression.find("EVCALC") != std::string::npos)
            return std::unexpected(message("a calculation's notation can't contain */ or EVCALC"));
    const cos::Dictionary own = detail::dictionary_of(document, field.id);
    const detail::Resolved stored = detail::entry(document, own, "AA");
    cos::Dictionary actions = cos::clone_object_dictionary(stored.get()).value_or(cos::Dictionary{});
    if (edit.format) {
        actions.remove("F");
        actions.remove("K");
        if (const std::optional<FormatScripts> scripts = build_format_scripts(*edit.format)) {
            if (!scripts->format.empty()) actions.set("F", javascript_action(scripts->format));
            actions.set("K", javascript_action(scripts->keystroke));
        }
    }
    if (!edit.validation.keeps()) {
        actions.remove("V");
        if (edit.validation.sets())
            if (const std::optional<std::string> script = build_validate_script(edit.validation.value))
                actions.set("V", javascript_action(*script));
    }
    if (edit.calculation) {
        actions.remove("C");
        if (const std::optional<std::string> script = build_calculate_script(*edit.calculation))
            actions.set("C", javascript_action(*script));
        if (auto done = write_calculation_order(document, field.id, !edit.calculation->holds<FieldCalculation::None>());
            !done)
            return done;
    }
    return detail::edit_object(document, field.id, [&](cos::Dictionary& d) {
        if (actions.empty()) d.remove("AA");
        else d.set("AA", cos::Object::from_dictionary(actions));
    });
}

FormResult<void> write_look_default_appearances(cos::Document& document, const FormField& field,
                                                const std::string& appearance) {
    for (const FieldWidget& widget : field.widgets) {
        if (widget.id == field.id) continue;
        if (auto done = detail::edit_object(document, widget.id, [&](cos::Dictionary& d) {
                d.set("DA", cos::Object::string(cos::PdfString::literal(appearance)));
            });
            !done)
            return done;
    }
    return {};
}

FormResult<void> write_rotation(cos::Document& document, const FormField& field, const FieldPropertyEdit& edit,
                                const std::optional<geom::Rect>& turned) {
    if (!edit.rotation) return {};
    const auto [index, degrees] = *edit.rotation;
    return detail::edit_object(document, field.widgets[index].id, [&](cos::Dictionary& d) {
        if (turned) d.set("Rect", reals(*turned));
        cos::Dictionary mk = mk_of(document, d);
        if (degrees != 0) mk.set("R", cos::Object::from_i64(degrees));
        else mk.remove("R");
        if (mk.empty()) d.remove("MK");
        else d.set("MK", cos::Object::from_dictionary(std::move(mk)));
    });
}

}  // namespace

std::string look_default_appearance(FontChoice font, double size, const RgbColor& text_color) {
    return "/" + std::string(font_resource_name(font)) + " " +
           format_content_number(std::clamp(size, 0.0, kMaxLookFontSize)) + " Tf " +
           format_content_number(text_color.red) + " " + format_content_number(text_color.green) + " " +
           format_content_number(text_color.blue) + " rg";
}

FormResult<std::string> update_field_properties(cos::Document& document, std::string_view name,
                                                const FieldPropertyEdit& edit) {
    if (auto checked = check_patch_and_look(edit); !checked) return std::unexpected(checked.error());
    const std::vector<FormField> fields = read_form_fields(document);
    const auto found = std::ranges::find(fields, name, &FormField::name);
    if (found == fields.end()) return std::unexpected(FormError::no_such_field(std::string(name)));
    const FormField field = *found;
    FormResult<std::optional<geom::Rect>> turned = turned_rect(field, name, edit);
    if (!turned) return std::unexpected(turned.error());
    const bool lock_only = only_lock(edit);
    if (field.locked() && edit.locked != false && !lock_only)
        return std::unexpected(message(std::string(name) + " is locked: unlock it first"));

    if (edit.locked) {
        if (auto done = write_lock(document, field, *edit.locked); !done) return std::unexpected(done.error());
        if (lock_only) return std::string(name);
    }
    if (edit.actions)
        if (auto done = set_field_actions(document, name, *edit.actions); !done) return std::unexpected(done.error());
    FormResult<std::string> result = write_name(document, field, fields, name, edit);
    if (!result) return result;
    const std::string appearance = new_default_appearance(field, edit);
    if (edit.look || (edit.patch && edit.patch->font))
        if (FormResult<cos::ObjectId> form = ensure_acroform(document); !form) return std::unexpected(form.error());
    FormResult<std::uint32_t> flags = checked_flags(field, edit);
    if (!flags) return std::unexpected(flags.error());
    if (auto checked = check_field_entries(field, edit); !checked) return std::unexpected(checked.error());

    const auto failed = [](const FormResult<void>& step) { return !step.has_value(); };
    if (auto done = write_field_dictionary(document, field, edit, *flags, appearance); failed(done))
        return std::unexpected(done.error());
    if (auto done = write_patch_looks(document, field, edit); failed(done)) return std::unexpected(done.error());
    if (edit.look)
        if (auto done = write_complete_looks(document, field, *edit.look); failed(done))
            return std::unexpected(done.error());
    if (edit.check_style)
        if (auto done = write_check_style(document, field, *edit.check_style); failed(done))
            return std::unexpected(done.error());
    if (auto done = write_rect(document, field, name, edit); failed(done)) return std::unexpected(done.error());
    if (auto done = write_scripts(document, field, edit); failed(done)) return std::unexpected(done.error());
    if (edit.look)
        if (auto done = write_look_default_appearances(document, field, appearance); failed(done))
            return std::unexpected(done.error());
    if (auto done = write_rotation(document, field, edit, *turned); failed(done)) return std::unexpected(done.error());
    if (auto rebuilt = rebuild_field_appearances(document, *result); !rebuilt) return std::unexpected(rebuilt.error());
    if (edit.calculation)
        if (FormResult<std::size_t> recalculated = recalculate_form(document); !recalculated)
            return std::unexpected(recalculated.error());
    return result;
}

FormResult<void> set_fields_hidden(cos::Document& document, std::span<const std::string> names, bool hidden) {
    for (const FormField& field : read_form_fields(document))
        if (std::ranges::find(names, field.name) != names.end())
            if (auto done = write_hidden(document, field, hidden); !done) return done;
    return {};
}

}  // namespace zantorel::forms
