#include "zantorel/gui/dialogs/field_properties.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/default_appearance.hpp"

namespace zantorel::gui {

namespace {

constexpr std::uint32_t kCombBit = 0x1000000;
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

std::vector<FieldTabEntry> field_properties_tabs(FieldDialogKind kind) {
    std::vector<FieldTabEntry> tabs{{FieldPropertiesTab::General, "General"},
                                    {FieldPropertiesTab::Appearance, "Appearance"},
                                    {FieldPropertiesTab::Position, "Position"}};
    if (kind != FieldDialogKind::Button && kind != FieldDialogKind::Signature)
        tabs.push_back({FieldPropertiesTab::Options, "Options"});
    if (kind == FieldDialogKind::Text || kind == FieldDialogKind::Dropdown) {
        tabs.push_back({FieldPropertiesTab::Format, "Format"});
        tabs.push_back({FieldPropertiesTab::Validate, "Validate"});
        tabs.push_back({FieldPropertiesTab::Calculate, "Calculate"});
    }
    tabs.push_back({FieldPropertiesTab::Actions, "Actions"});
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
    if (now.max_len != was.max_len || now.comb != was.comb) {
        edit.max_len = now.max_len > 0 ? forms::EntryEdit<std::uint64_t>::set(now.max_len)
                                       : forms::EntryEdit<std::uint64_t>::remove();
        edit.flag_changes.push_back({kCombBit, now.comb && now.max_len != 0});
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

}  // namespace zantorel::gui
