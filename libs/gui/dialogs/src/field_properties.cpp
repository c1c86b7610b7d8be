#include "zantorel/gui/dialogs/field_properties.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui {

namespace {

constexpr std::uint32_t kCombBit = 0x1000000;
constexpr std::uint32_t kFileSelectBit = 0x100000;
constexpr double kFontSizeTolerance = 0.000001;

template <class T, class Value, class Same>
std::optional<SharedValue<T>> common(std::size_t count, Value&& value_of, Same&& same) {
    if (count == 0) return std::nullopt;
    SharedValue<T> shared{value_of(0), false};
    for (std::size_t i = 1; i < count; ++i)
        if (!same(shared.value, value_of(i))) {
            shared.mixed = true;
            break;
        }
    return shared;
}

template <class T, class Value>
std::optional<SharedValue<T>> common_equal(std::size_t count, Value&& value_of) {
    return common<T>(count, value_of, [](const T& a, const T& b) { return a == b; });
}

std::optional<SharedValue<bool>> common_flag(FieldSelection fields, std::uint32_t mask) {
    return common_equal<bool>(fields.size(), [&](std::size_t i) { return fields[i].has_flag(mask); });
}

}  // namespace

std::string_view field_dialog_title(FieldDialogKind kind) {
    switch (kind) {
        case FieldDialogKind::Text: return "Text Field Properties";
        case FieldDialogKind::CheckBox: return "Check Box Properties";
        case FieldDialogKind::RadioButton: return "Radio Button Properties";
        case FieldDialogKind::Button: return "Button Properties";
        case FieldDialogKind::Dropdown: return "Dropdown Properties";
        case FieldDialogKind::ListBox: return "List Box Properties";
        case FieldDialogKind::Signature: return "Digital Signature Properties";
    }
    return "Text Field Properties";
}

FieldDialogKind field_dialog_kind(forms::FieldKind kind) {
    switch (kind) {
        case forms::FieldKind::Text: return FieldDialogKind::Text;
        case forms::FieldKind::CheckBox: return FieldDialogKind::CheckBox;
        case forms::FieldKind::Radio: return FieldDialogKind::RadioButton;
        case forms::FieldKind::PushButton: return FieldDialogKind::Button;
        case forms::FieldKind::Combo: return FieldDialogKind::Dropdown;
        case forms::FieldKind::List: return FieldDialogKind::ListBox;
        case forms::FieldKind::Signature: return FieldDialogKind::Signature;
    }
    return FieldDialogKind::Text;
}

std::vector<FieldTabEntry> field_properties_tabs(FieldDialogKind kind) {
    std::vector<FieldTabEntry> tabs{{FieldPropertiesTab::General, i18n::tr_noop("General")},
                                    {FieldPropertiesTab::Appearance, i18n::tr_noop("Appearance")},
                                    {FieldPropertiesTab::Position, i18n::tr_noop("Position")}};
    if (kind != FieldDialogKind::Button && kind != FieldDialogKind::Signature)
        tabs.push_back({FieldPropertiesTab::Options, i18n::tr_noop("Options")});
    if (kind == FieldDialogKind::Text || kind == FieldDialogKind::Dropdown) {
        tabs.push_back({FieldPropertiesTab::Format, i18n::tr_noop("Format")});
        tabs.push_back({FieldPropertiesTab::Validate, i18n::tr_noop("Validate")});
        tabs.push_back({FieldPropertiesTab::Calculate, i18n::tr_noop("Calculate")});
    }
    tabs.push_back({FieldPropertiesTab::Actions, i18n::tr_noop("Actions")});
    return tabs;
}

bool FieldPropertiesDialog::locked_notice() const { return snapshot && snapshot->locked && values.locked; }

std::optional<forms::FieldPropertyEdit> FieldPropertiesDialog::changes() const {
    if (!snapshot) return std::nullopt;
    const FieldValues& now = values;
    const FieldValues& was = *snapshot;
    forms::FieldPropertyEdit edit;
    bool any = false;
    const auto carry = [&](auto& member, auto value) {
        member = std::move(value);
        any = true;
    };
    const std::string_view name = base::trim_white_space(now.name);
    if (name != base::trim_white_space(was.name)) carry(edit.name, std::string(name));
    if (now.tooltip != was.tooltip) carry(edit.tooltip, now.tooltip);
    if (now.read_only != was.read_only) carry(edit.read_only, now.read_only);
    if (now.required != was.required) carry(edit.required, now.required);
    if (now.multiline != was.multiline) carry(edit.multiline, now.multiline);
    if (now.alignment != was.alignment) carry(edit.alignment, std::uint64_t{now.alignment});
    // The comb travels with the character limit below, as a comb without a limit is
    // refused; its bit in the flags word is not compared on its own.
    for (std::uint32_t bit : kOptionFlagBits) {
        if (bit == kCombBit) continue;
        const bool on = (now.flags & bit) != 0;
        if (on != ((was.flags & bit) != 0)) {
            edit.flag_changes.push_back({bit, on});
            any = true;
        }
    }
    const auto limit = [](const FieldValues& v) { return v.limit_on ? v.max_len : 0; };
    if (limit(now) != limit(was) || now.comb != was.comb) {
        edit.max_len = limit(now) > 0 ? forms::EntryEdit<std::uint64_t>::set(limit(now))
                                      : forms::EntryEdit<std::uint64_t>::remove();
        edit.flag_changes.push_back({kCombBit, now.comb && limit(now) != 0});
        any = true;
    }
    if (now.options != was.options) carry(edit.options, now.options);
    if (std::fabs(now.font_size - was.font_size) > kFontSizeTolerance || std::isnan(now.font_size) != std::isnan(was.font_size))
        carry(edit.font_size, now.font_size);
    if (now.x != was.x || now.y != was.y || now.width != was.width || now.height != was.height) {
        const geom::Rect rect{now.x, now.y, now.x + std::max(now.width, kMinFieldSide),
                              now.y + std::max(now.height, kMinFieldSide)};
        carry(edit.rect, std::pair<std::size_t, geom::Rect>{now.widget, rect});
    }
    if (now.rotation != was.rotation) carry(edit.rotation, std::pair<std::size_t, std::int64_t>{now.widget, now.rotation});
    if (now.check_style != was.check_style && now.check_style) carry(edit.check_style, *now.check_style);
    if (now.locked != was.locked) carry(edit.locked, now.locked);
    if (now.look != was.look) carry(edit.look, now.look);
    if (!(now.format == was.format)) carry(edit.format, now.format);
    if (now.validation != was.validation) {
        edit.validation = now.validation ? forms::EntryEdit<forms::RangeValidation>::set(*now.validation)
                                         : forms::EntryEdit<forms::RangeValidation>::remove();
        any = true;
    }
    if (!(now.calculation == was.calculation)) carry(edit.calculation, now.calculation);
    if (now.actions != was.actions) carry(edit.actions, now.actions);
    // An emptied default value removes the field's default rather than keeping it.
    if (now.default_value != was.default_value) {
        edit.default_value = now.default_value.empty() ? forms::EntryEdit<std::string>::remove()
                                                       : forms::EntryEdit<std::string>::set(now.default_value);
        any = true;
    }
    if (!any) return std::nullopt;
    return edit;
}

std::string FieldPropertiesDialog::renamed_full_name() const {
    const std::size_t dot = full_name.rfind('.');
    const std::string parents = dot == std::string::npos ? std::string() : full_name.substr(0, dot + 1);
    return parents + std::string(base::trim_white_space(values.name));
}

FieldPropertiesDialog FieldPropertiesDialog::from_field(const forms::FormField& field, std::size_t widget) {
    FieldPropertiesDialog d;
    d.full_name = field.name;
    d.kind = field_dialog_kind(field.kind);
    FieldValues& v = d.values;
    const std::size_t dot = field.name.rfind('.');
    v.name = dot == std::string::npos ? field.name : field.name.substr(dot + 1);
    v.tooltip = field.alternate_name.value_or(std::string());
    v.default_value = field.default_value.empty() ? std::string() : field.default_value.front();
    for (const forms::FieldOption& option : field.options)
        v.options.push_back(option.label.empty() ? option.export_value : option.label);
    v.flags = field.flags;
    v.read_only = field.is_read_only();
    v.required = field.has_flag(forms::FieldFlag::Required);
    v.multiline = field.has_flag(forms::FieldFlag::Multiline);
    v.comb = field.has_flag(kCombBit);
    v.max_len = field.max_len.value_or(0);
    v.limit_on = field.max_len.has_value();
    v.alignment = static_cast<std::uint8_t>(std::clamp<std::int64_t>(field.quadding, 0, 2));
    v.font_size = default_appearance_font_size(field.default_appearance);
    v.widget = widget;
    if (widget < field.widgets.size()) {
        const forms::FieldWidget& w = field.widgets[widget];
        v.x = w.rect.x0;
        v.y = w.rect.y0;
        v.width = w.rect.x1 - w.rect.x0;
        v.height = w.rect.y1 - w.rect.y0;
        v.rotation = w.rotation;
        d.export_value = w.on_state.value_or(std::string());
    }
    v.locked = field.locked();
    v.format = field.scripts.format;
    v.validation = field.scripts.validation;
    v.calculation = field.scripts.calculation;
    d.snapshot = v;
    return d;
}

// --- Format, Validate, Calculate and Actions ----------------------------------------------------

std::uint8_t format_category(const forms::AfFormat& format) {
    using F = forms::AfFormat;
    if (format.holds<F::Number>()) return 1;
    if (format.holds<F::Percent>()) return 2;
    if (format.holds<F::Date>()) return 3;
    if (format.holds<F::Time>()) return 4;
    if (format.holds<F::Special>() || format.holds<F::SpecialMask>()) return 5;
    return 0;
}

forms::AfFormat format_of_category(std::uint8_t category) {
    using F = forms::AfFormat;
    switch (category) {
        case 1: return F::Number{.currency = {}, .currency_prepend = true, .decimals = 2};
        case 2: return F::Percent{.decimals = 2};
        case 3: return F::Date{"mm/dd/yyyy"};
        case 4: return F::Time{"HH:MM"};
        case 5: return F::Special{forms::SpecialFormat::ZipCode};
        default: return F::None{};
    }
}

std::optional<std::string_view> format_example_input(const forms::AfFormat& format) {
    using F = forms::AfFormat;
    if (format.holds<F::Number>() || format.holds<F::Percent>()) return "-1234.5";
    if (format.holds<F::Date>()) return "10/1/2026";
    if (format.holds<F::Time>()) return "14:05";
    if (const auto* special = format.get_if<F::Special>())
        return special->kind == forms::SpecialFormat::PhoneNumber ? "5551234567" : "123456789";
    return std::nullopt;
}

namespace {
constexpr std::array<std::string_view, 5> kSeparatorStyles{"1,234.56", "1234.56", "1.234,56", "1234,56", "1'234.56"};
constexpr std::array<std::string_view, 4> kNegativeStyles{"-1,234.01", "1,234.01 (red)", "(1,234.01)",
                                                          "(1,234.01) (red)"};
constexpr std::array<std::string_view, 18> kDatePatterns{
    "m/d",         "m/d/yy",       "mm/dd/yy",       "mm/yy",         "d-mmm",    "d-mmm-yy",
    "dd-mmm-yy",   "yy-mm-dd",     "mmm-yy",         "mmmm-yy",       "mmm d, yyyy", "mmmm d, yyyy",
    "m/d/yy h:MM tt", "m/d/yy HH:MM", "m/d/yyyy",    "mm/dd/yyyy",    "yyyy-mm-dd", "dd/mm/yyyy"};
constexpr std::array<std::string_view, 4> kTimePatterns{"HH:MM", "h:MM tt", "HH:MM:ss", "h:MM:ss tt"};
constexpr std::array<std::string_view, 5> kSpecialChoices{"Zip Code", "Zip Code + 4", "Phone Number",
                                                          "Social Security Number", "Arbitrary Mask"};
constexpr std::array<std::string_view, 8> kActionKinds{"Run a JavaScript",    "Open a web link", "Reset a form",
                                                       "Execute a menu item", "Go to a page view", "Show a field",
                                                       "Hide a field",        "Submit a form"};
}  // namespace

std::span<const std::string_view> separator_styles() { return kSeparatorStyles; }
std::span<const std::string_view> negative_styles() { return kNegativeStyles; }
std::span<const std::string_view> date_patterns() { return kDatePatterns; }
std::span<const std::string_view> time_patterns() { return kTimePatterns; }
std::span<const std::string_view> special_choices() { return kSpecialChoices; }
std::span<const std::string_view> field_action_kinds() { return kActionKinds; }

forms::AfFormat special_choice_format(std::uint8_t choice) {
    if (choice >= 4) return forms::AfFormat::SpecialMask{"999-999"};
    return forms::AfFormat::Special{static_cast<forms::SpecialFormat>(choice)};
}

void set_range_validated(FieldValues& v, bool validated) {
    if (!validated)
        v.validation.reset();
    else if (!v.validation)
        v.validation = forms::RangeValidation{0.0, 100.0};
}

void settle_bound(std::optional<double>& bound, bool ticked, double typed) {
    if (!ticked) {
        bound.reset();
        return;
    }
    // A number typed past the double's range reads as infinite and would be written as
    // "inf", which no script reads: the bound stays as it was.
    if (std::isfinite(typed))
        bound = typed;
    else if (!bound)
        bound = 0.0;
}

std::uint8_t calculation_choice(const forms::FieldCalculation& c) {
    if (c.holds<forms::FieldCalculation::Simple>()) return 1;
    if (c.holds<forms::FieldCalculation::Notation>()) return 2;
    return 0;
}

void set_calculation_choice(FieldValues& v, std::uint8_t choice) {
    if (choice == calculation_choice(v.calculation)) return;
    switch (choice) {
        case 1: v.calculation = forms::FieldCalculation::Simple{}; return;
        case 2: v.calculation = forms::FieldCalculation::Notation{}; return;
        default: v.calculation = forms::FieldCalculation::None{}; return;
    }
}

void pick_calculation_field(forms::FieldCalculation::Simple& simple, std::string_view name, bool picked) {
    if (picked) {
        simple.fields.emplace_back(name);
        return;
    }
    std::erase(simple.fields, name);
}

std::optional<std::string> refused_notation(const forms::FieldCalculation& calculation) {
    const auto* notation = calculation.get_if<forms::FieldCalculation::Notation>();
    if (!notation) return std::nullopt;
    if (notation->expression.find("*/") != std::string::npos || notation->expression.find("EVCALC") != std::string::npos)
        return std::string("The simplified field notation can't contain */ or EVCALC.");
    return std::nullopt;
}

namespace {

std::vector<std::string> field_name_list(std::string_view text) {
    std::vector<std::string> names;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = base::trim_white_space(text.substr(0, comma));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

// Digits with at most one leading plus sign, within 64 bits.
std::optional<std::uint64_t> page_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

std::expected<forms::FieldAction, std::string> new_field_action(std::string_view text, std::uint8_t kind) {
    using A = forms::FieldAction;
    const std::string trimmed(base::trim_white_space(text));
    const auto missing = [](const char* message) { return std::unexpected(std::string(message)); };
    switch (kind) {
        case 0: return A::JavaScript{std::string(text)};
        case 1:
            if (trimmed.empty()) return missing("Enter a URL");
            return A::Uri{trimmed};
        case 2: return A::ResetForm{field_name_list(trimmed)};
        case 3: return A::Named{trimmed.empty() ? std::string("Print") : trimmed};
        case 4: {
            const std::optional<std::uint64_t> page = page_number(trimmed);
            if (!page || *page == 0) return missing("Enter a page number");
            return A::GoTo{static_cast<std::size_t>(*page - 1)};
        }
        case 5:
        case 6:
            if (trimmed.empty()) return missing("Enter the field names");
            return A::Hide{field_name_list(trimmed), kind == 6};
        case 7:
            if (trimmed.empty()) return missing("Enter a URL");
            return A::SubmitForm{trimmed};
        default: return missing("Enter a URL");
    }
}

std::optional<std::string> add_field_action(FieldPropertiesDialog& d) {
    std::expected<forms::FieldAction, std::string> action = new_field_action(d.action_text, d.action_kind);
    if (!action) return action.error();
    // The document keeps one action per trigger: the list holds what will be saved.
    std::vector<forms::FieldActionEntry>& list = d.values.actions;
    std::erase_if(list, [&](const forms::FieldActionEntry& e) { return e.trigger == d.action_trigger; });
    list.push_back({d.action_trigger, std::move(*action)});
    std::ranges::stable_sort(list, {}, &forms::FieldActionEntry::trigger);
    d.action_text.clear();
    return std::nullopt;
}

std::string_view border_width_text(double width) {
    if (width <= 1) return "Thin";
    if (width <= 2) return "Medium";
    return "Thick";
}

void clamp_field_position(FieldValues& v) {
    constexpr double kFar = 14400;
    v.x = std::clamp(v.x, -kFar, kFar);
    v.y = std::clamp(v.y, -kFar, kFar);
    v.width = std::clamp(v.width, kMinFieldSide, kFar);
    v.height = std::clamp(v.height, kMinFieldSide, kFar);
}

void turn_field(FieldValues& v, std::int64_t rotation) {
    const bool upright = v.rotation % 180 == 0;
    if (upright != (rotation % 180 == 0)) {
        v.x = v.x + v.width / 2 - v.height / 2;
        v.y = v.y + v.height / 2 - v.width / 2;
        std::swap(v.width, v.height);
    }
    v.rotation = rotation;
}

void settle_comb(FieldValues& v) {
    if (!v.comb) return;
    v.limit_on = true;
    v.multiline = false;
    v.flags &= ~(forms::FieldFlag::Password | kFileSelectBit);
    if (v.max_len == 0) v.max_len = 10;
}

void add_field_item(FieldPropertiesDialog& d) {
    const std::string_view item = base::trim_white_space(d.new_item);
    if (item.empty()) return;
    d.values.options.emplace_back(item);
    d.new_item.clear();
}

void remove_field_item(FieldValues& v, std::size_t row) {
    if (row < v.options.size()) v.options.erase(v.options.begin() + static_cast<std::ptrdiff_t>(row));
}

void raise_field_item(FieldValues& v, std::size_t row) {
    if (row > 0 && row < v.options.size()) std::swap(v.options[row - 1], v.options[row]);
}

// --- values several fields share ---------------------------------------------------------------

std::optional<SharedValue<std::string>> common_tooltip(FieldSelection fields) {
    return common_equal<std::string>(fields.size(),
                                     [&](std::size_t i) { return fields[i].alternate_name.value_or(std::string()); });
}

std::optional<SharedValue<bool>> common_required(FieldSelection fields) {
    return common_flag(fields, forms::FieldFlag::Required);
}

std::optional<SharedValue<bool>> common_read_only(FieldSelection fields) {
    return common_equal<bool>(fields.size(), [&](std::size_t i) { return fields[i].is_read_only(); });
}

std::optional<SharedValue<bool>> common_locked(FieldSelection fields) {
    return common_equal<bool>(fields.size(), [&](std::size_t i) { return fields[i].locked(); });
}

std::optional<SharedValue<bool>> common_multiline(FieldSelection fields) {
    return common_flag(fields, forms::FieldFlag::Multiline);
}

std::optional<SharedValue<std::uint8_t>> common_check_style(std::span<const std::optional<forms::CheckStyle>> styles) {
    return common_equal<std::uint8_t>(styles.size(), [&](std::size_t i) {
        return styles[i] ? static_cast<std::uint8_t>(*styles[i]) : std::uint8_t{0};
    });
}

double default_appearance_font_size(std::string_view default_appearance) {
    const double size = forms::parse_default_appearance(default_appearance).size;
    return std::isfinite(size) && size > 0 ? size : 0;
}

std::optional<SharedValue<double>> common_font_size(FieldSelection fields) {
    return common<double>(
        fields.size(), [&](std::size_t i) { return default_appearance_font_size(fields[i].default_appearance); },
        [](double a, double b) { return a == b; });
}

std::optional<SharedValue<forms::RgbColor>> common_text_colour(std::span<const forms::WidgetLook> looks) {
    return common_equal<forms::RgbColor>(looks.size(), [&](std::size_t i) { return looks[i].text_color; });
}

std::optional<SharedValue<std::optional<forms::RgbColor>>> common_border_colour(std::span<const forms::WidgetLook> looks) {
    return common_equal<std::optional<forms::RgbColor>>(looks.size(), [&](std::size_t i) { return looks[i].border_color; });
}

std::optional<SharedValue<std::optional<forms::RgbColor>>> common_fill_colour(std::span<const forms::WidgetLook> looks) {
    return common_equal<std::optional<forms::RgbColor>>(looks.size(),
                                                        [&](std::size_t i) { return looks[i].background_color; });
}

// --- the shared properties dialog ----------------------------------------------------------

std::vector<SharedOptionRow> shared_option_rows(FieldSelection fields) {
    using Kind = forms::FieldKind;
    const auto all = [&](auto&& test) { return !fields.empty() && std::ranges::all_of(fields, test); };
    const bool text = all([](const forms::FormField& f) { return f.kind == Kind::Text; });
    const bool choice = all([](const forms::FormField& f) { return f.kind == Kind::Combo || f.kind == Kind::List; });
    const bool lists = all([](const forms::FormField& f) { return f.kind == Kind::List; });
    const bool drops = all([](const forms::FormField& f) { return f.kind == Kind::Combo; });
    std::vector<SharedOptionRow> rows;
    const auto add = [&](std::string_view label, std::uint32_t bit, bool inverted) {
        SharedOptionRow row{label, bit, inverted, {}};
        if (auto shared = common_flag(fields, bit)) {
            row.value = *shared;
            if (inverted) row.value.value = !row.value.value;
        }
        rows.push_back(row);
    };
    if (text) {
        add(i18n::tr_noop("Scroll long text"), 0x800000, true);
        add(i18n::tr_noop("Check spelling"), 0x400000, true);
        add(i18n::tr_noop("Password"), 0x2000, false);
        add(i18n::tr_noop("Comb of characters"), kCombBit, false);
        add(i18n::tr_noop("Field is used for file selection"), 0x100000, false);
    }
    if (choice) {
        add(i18n::tr_noop("Sort items"), 0x80000, false);
        add(i18n::tr_noop("Commit selected value immediately"), 0x4000000, false);
    }
    if (lists) add(i18n::tr_noop("Multiple selection"), 0x200000, false);
    if (drops) add(i18n::tr_noop("Allow user to enter custom text"), 0x40000, false);
    return rows;
}

namespace {

// The standard fonts by their resource and base font names.
constexpr std::array<std::string_view, 6> kSharedFontNames{"Helv", "Helvetica", "TiRo", "Times-Roman", "Cour", "Courier"};

std::string shared_font_label(FieldSelection fields, std::span<const forms::WidgetLook> looks) {
    const auto font_name = [](const forms::FormField& f) { return forms::parse_default_appearance(f.default_appearance).font; };
    const std::string first = font_name(fields.front());
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (font_name(fields[i]) != first || looks[i].font != looks.front().font) return "Mixed";
    if (std::ranges::find(kSharedFontNames, first) != kSharedFontNames.end())
        return std::string(forms::font_choice_label(looks.front().font));
    return "Custom font";
}

template <class T, class Value>
SharedValue<T> shared_of(std::size_t count, Value&& value_of) {
    return common_equal<T>(count, value_of).value_or(SharedValue<T>{});
}

}  // namespace

std::expected<SharedFieldProperties, std::string> SharedFieldProperties::from_fields(
    std::vector<std::string> names, const engine::OpenDocument& document) {
    const std::vector<forms::FormField>& all = *document.form_fields();
    std::vector<forms::FormField> fields;
    for (const std::string& name : names) {
        const auto found = std::ranges::find(all, name, &forms::FormField::name);
        if (found == all.end()) return std::unexpected(std::string("The selected fields could not be found. Select them again."));
        fields.push_back(*found);
    }
    std::vector<forms::WidgetLook> looks;
    std::vector<std::optional<forms::CheckStyle>> styles;
    for (const forms::FormField& field : fields) {
        std::optional<forms::WidgetLook> look = field.widgets.empty() ? std::nullopt : document.widget_look(field.name);
        if (!look)
            return std::unexpected(
                std::string("A selected field has no widget on any page, so the fields can't be edited together."));
        looks.push_back(*look);
        styles.push_back(document.field_check_style(field.name));
    }
    if (fields.empty()) return std::unexpected(std::string("The selected fields could not be found. Select them again."));
    using Kind = forms::FieldKind;
    const auto all_of = [&](std::initializer_list<Kind> kinds) {
        return std::ranges::all_of(fields, [&](const forms::FormField& f) { return std::ranges::find(kinds, f.kind) != kinds.end(); });
    };
    SharedFieldProperties d;
    d.document = document.id();
    d.all_text = all_of({Kind::Text});
    d.all_choice = all_of({Kind::Combo, Kind::List});
    d.all_buttons = all_of({Kind::CheckBox, Kind::Radio});
    d.shows_text = all_of({Kind::Text, Kind::PushButton, Kind::Combo, Kind::List});
    const FieldSelection selection(fields);
    const std::size_t n = fields.size();
    d.tooltip = *common_tooltip(selection);
    d.read_only = *common_read_only(selection);
    d.required = *common_required(selection);
    d.locked = *common_locked(selection);
    d.multiline = *common_multiline(selection);
    d.font_size = *common_font_size(selection);
    d.text_colour = *common_text_colour(looks);
    d.border_colour = *common_border_colour(looks);
    d.fill_colour = *common_fill_colour(looks);
    d.font = shared_of<forms::FontChoice>(n, [&](std::size_t i) { return looks[i].font; });
    d.font_label = shared_font_label(selection, looks);
    d.font.mixed = d.font_label == "Mixed";
    d.line_thickness = common<double>(n, [&](std::size_t i) { return looks[i].border_width; },
                                      [](double a, double b) { return a == b; })
                           .value_or(SharedValue<double>{});
    d.line_style = shared_of<forms::BorderStyle>(n, [&](std::size_t i) { return looks[i].border_style; });
    d.alignment = shared_of<std::uint8_t>(n, [&](std::size_t i) {
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(fields[i].quadding, 0, 2));
    });
    d.max_len = shared_of<std::uint64_t>(n, [&](std::size_t i) { return std::uint64_t{fields[i].max_len.value_or(0)}; });
    d.button_style = shared_of<forms::CheckStyle>(n, [&](std::size_t i) { return styles[i].value_or(forms::CheckStyle::Check); });
    d.option_rows = shared_option_rows(selection);
    d.names = std::move(names);
    return d;
}

bool shared_options_tab(const SharedFieldProperties& d) { return d.all_text || d.all_choice || d.all_buttons; }

std::expected<std::vector<engine::Edit>, std::string> SharedFieldProperties::edits(
    const engine::OpenDocument& document) const {
    if (document.id() != this->document)
        return std::unexpected(std::string("The document changed while you were editing field properties."));
    const std::vector<forms::FormField>& fields = *document.form_fields();
    std::vector<engine::Edit> out;
    for (const std::string& name : names) {
        const auto found = std::ranges::find(fields, name, &forms::FormField::name);
        if (found == fields.end()) return std::unexpected("The field " + name + " no longer exists.");
        const forms::FormField& field = *found;
        forms::FieldPropertyEdit e;
        bool any = false;
        const auto ticked_and_differs = [](const auto& shared, const auto& current) {
            return shared.apply && !(shared.value == current);
        };
        if (ticked_and_differs(tooltip, field.alternate_name.value_or(std::string()))) {
            e.tooltip = tooltip.value;
            any = true;
        }
        if (ticked_and_differs(read_only, field.is_read_only())) {
            e.read_only = read_only.value;
            any = true;
        }
        if (ticked_and_differs(required, field.has_flag(forms::FieldFlag::Required))) {
            e.required = required.value;
            any = true;
        }
        if (ticked_and_differs(locked, field.locked())) {
            e.locked = locked.value;
            any = true;
        }
        if (all_text && ticked_and_differs(multiline, field.has_flag(forms::FieldFlag::Multiline))) {
            e.multiline = multiline.value;
            any = true;
        }
        if (all_text && ticked_and_differs(max_len, std::uint64_t{field.max_len.value_or(0)})) {
            e.max_len = max_len.value > 0 ? forms::EntryEdit<std::uint64_t>::set(max_len.value)
                                          : forms::EntryEdit<std::uint64_t>::remove();
            any = true;
        }
        if ((all_text || all_choice) && alignment.apply && std::int64_t{alignment.value} != field.quadding) {
            e.alignment = alignment.value;
            any = true;
        }
        if (all_buttons && button_style.apply) {
            const forms::CheckStyle current = document.field_check_style(name).value_or(forms::CheckStyle::Check);
            if (current != button_style.value) {
                e.check_style = button_style.value;
                any = true;
            }
        }
        // The look is carried whenever one of its parts is ticked, so its appearance is
        // written again even where the values agree.
        forms::AppearancePatch patch;
        bool patched = false;
        if (border_colour.apply) {
            patch.border_color = border_colour.value ? forms::ColorChange(forms::ColorChange::Set{*border_colour.value})
                                                     : forms::ColorChange(forms::ColorChange::Remove{});
            patched = true;
        }
        if (fill_colour.apply) {
            patch.background_color = fill_colour.value ? forms::ColorChange(forms::ColorChange::Set{*fill_colour.value})
                                                       : forms::ColorChange(forms::ColorChange::Remove{});
            patched = true;
        }
        if (line_thickness.apply) {
            patch.border_width = line_thickness.value;
            patched = true;
        }
        if (line_style.apply) {
            patch.border_style = line_style.value;
            patched = true;
        }
        if (shows_text && text_colour.apply) {
            patch.text_color = text_colour.value;
            patched = true;
        }
        if (shows_text && font.apply) {
            patch.font = font.value;
            patched = true;
        }
        if (patched) {
            e.patch = patch;
            any = true;
        }
        if (shows_text && font_size.apply) {
            e.font_size = font_size.value;
            any = true;
        }
        for (const SharedOptionRow& row : option_rows) {
            if (!row.value.apply) continue;
            const bool on = row.inverted ? !row.value.value : row.value.value;
            if (field.has_flag(row.bit) != on) {
                e.flag_changes.push_back({row.bit, on});
                any = true;
            }
        }
        if (any) out.push_back(engine::edits::SetFieldProperties{name, std::move(e)});
    }
    return out;
}

bool apply_shared_field_properties(std::optional<SharedFieldProperties>& dialog, const engine::Engine& engine,
                                   std::optional<engine::DocId> active, const SharedApply& apply) {
    if (!dialog) return true;  // "The field properties dialog is no longer open.": nothing to show it in
    const auto fail = [&](std::string message) {
        dialog->error = std::move(message);
        return false;
    };
    if (!active || *active != dialog->document)
        return fail("The document changed while you were editing field properties.");
    const engine::OpenDocument* document = engine.document(dialog->document);
    if (!document) return fail("The document is no longer open.");
    auto list = dialog->edits(*document);
    if (!list) return fail(list.error());
    if (list->empty()) return true;
    auto applied = apply(engine::edits::Batch{"Change field properties", std::move(*list)});
    if (applied) return true;
    return fail(applied.error().value_or("The field properties could not be changed."));
}

std::expected<std::optional<engine::Edit>, std::string> field_properties_edit(const FieldPropertiesDialog& d,
                                                                             const engine::OpenDocument& document) {
    const std::vector<forms::FormField>& fields = *document.form_fields();
    if (std::ranges::find(fields, d.full_name, &forms::FormField::name) == fields.end())
        return std::unexpected("The field " + d.full_name + " no longer exists.");
    std::optional<forms::FieldPropertyEdit> change = d.changes();
    if (!change) return std::optional<engine::Edit>();
    if (change->calculation)
        if (std::optional<std::string> refused = refused_notation(*change->calculation))
            return std::unexpected(std::move(*refused));
    return std::optional<engine::Edit>(engine::edits::SetFieldProperties{d.full_name, std::move(*change)});
}

bool apply_field_properties(std::optional<FieldPropertiesDialog>& dialog, const engine::Engine& engine,
                            std::optional<engine::DocId> active, const SharedApply& apply) {
    if (!dialog) return false;
    const auto fail = [&](std::string message) {
        dialog->error = std::move(message);
        return false;
    };
    if (!active || *active != dialog->document)
        return fail("The document changed while you were editing field properties.");
    const engine::OpenDocument* document = engine.document(dialog->document);
    if (!document) return fail("The document is no longer open.");
    auto edit = field_properties_edit(*dialog, *document);
    if (!edit) return fail(edit.error());
    if (!*edit) return true;
    std::vector<engine::Edit> list;
    list.push_back(std::move(**edit));
    auto applied = apply(engine::edits::Batch{"Change field properties", std::move(list)});
    if (applied) return true;
    return fail(applied.error().value_or("The field properties could not be changed."));
}

}  // namespace zantorel::gui
