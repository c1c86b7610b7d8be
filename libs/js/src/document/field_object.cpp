// The field object: a thin view that holds only the field's full name. Every read
// looks the field up in the run's host state and answers from a copy of its record;
// every write converts its argument first, then changes the record in place and marks
// the field changed.
#include <algorithm>
#include <cmath>

#include "document/natives.hpp"
#include "formcalc/numbers.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

using duk::Attributes;

constexpr std::string_view kNameKey = "fieldName";

enum class FieldProperty : int {
    Value,
    ValueAsString,
    DefaultValue,
    Type,
    Name,
    Readonly,
    Required,
    Display,
    Hidden,
    NumItems,
    CharLimit,
    ExportValues,
    CurrentValueIndices,
    TextColor,
    FillColor,
};

struct PropertyRow {
    std::string_view name;
    FieldProperty property;
    bool writable;
};

// In the order the properties are defined, which is also their enumeration order.
constexpr PropertyRow kProperties[] = {
    {"value", FieldProperty::Value, true},
    {"valueAsString", FieldProperty::ValueAsString, false},
    {"defaultValue", FieldProperty::DefaultValue, false},
    {"type", FieldProperty::Type, false},
    {"name", FieldProperty::Name, false},
    {"readonly", FieldProperty::Readonly, true},
    {"required", FieldProperty::Required, true},
    {"display", FieldProperty::Display, true},
    {"hidden", FieldProperty::Hidden, true},
    {"numItems", FieldProperty::NumItems, false},
    {"charLimit", FieldProperty::CharLimit, false},
    {"exportValues", FieldProperty::ExportValues, false},
    {"currentValueIndices", FieldProperty::CurrentValueIndices, false},
    {"textColor", FieldProperty::TextColor, true},
    {"fillColor", FieldProperty::FillColor, true},
};

// The name the running accessor or method was made for.
std::string captured_name(duk_context* ctx) {
    duk::push_captured(ctx, kNameKey);
    std::string name = duk::string_at(ctx, -1);
    duk_pop(ctx);
    return name;
}

std::size_t field_index(duk_context* ctx, std::string_view name) {
    const std::optional<std::size_t> index = host_state(ctx)->field_index(name);
    if (!index) duk::throw_type_error(ctx, "no field named " + std::string(name));
    return *index;
}

ScriptField field_snapshot(duk_context* ctx, std::string_view name) {
    const std::size_t index = field_index(ctx, name);
    return host_state(ctx)->field_at(index);
}

// Finds the field, then changes its record and marks it changed, also when nothing
// changed. The texts the record keeps stay counted against the run's memory cap, with
// the copies `held` counted while they were made; those they replace are given back.
template <class Change>
void change_field(duk_context* ctx, std::string_view name, duk::NativeMemory& held, Change&& change) {
    const std::size_t index = field_index(ctx, name);
    record_in_host(ctx, held, [&](ScriptHostState& state) { state.change_field(index, change); });
}

template <class Change>
void change_field(duk_context* ctx, std::string_view name, Change&& change) {
    duk::NativeMemory held(ctx);
    change_field(ctx, name, held, std::forward<Change>(change));
}

bool is_box(const ScriptField& field) {
    return field.kind == ScriptFieldKind::CheckBox || field.kind == ScriptFieldKind::RadioButton;
}

void push_texts(duk_context* ctx, const std::vector<std::string>& texts) {
    duk_push_array(ctx);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        duk::push_text(ctx, texts[i]);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
}

void push_value(duk_context* ctx, const ScriptField& field) {
    if (is_box(field)) {
        duk::push_text(ctx, field.values.empty() ? std::string_view("Off") : std::string_view(field.values.front()));
        return;
    }
    if (field.kind == ScriptFieldKind::ListBox && field.values.size() >= 2) {
        push_texts(ctx, field.values);
        return;
    }
    const std::string_view first = field.values.empty() ? std::string_view() : std::string_view(field.values.front());
    if (const std::optional<double> number = field_text_number(first)) {
        duk_push_number(ctx, *number);
    } else {
        duk::push_text(ctx, first);
    }
}

void push_value_as_string(duk_context* ctx, const ScriptField& field) {
    if (is_box(field)) {
        duk::push_text(ctx, field.values.empty() ? std::string_view("Off") : std::string_view(field.values.front()));
        return;
    }
    std::string joined;
    for (std::size_t i = 0; i < field.values.size(); ++i) joined += (i ? "," : "") + field.values[i];
    duk::push_text(ctx, joined);
}

void push_current_value_indices(duk_context* ctx, const ScriptField& field) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < field.items.size(); ++i) {
        if (std::find(field.values.begin(), field.values.end(), field.items[i].export_value) != field.values.end())
            positions.push_back(i);
    }
    if (positions.size() == 1) {
        duk_push_number(ctx, static_cast<double>(positions.front()));
        return;
    }
    duk_push_array(ctx);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        duk_push_number(ctx, static_cast<double>(positions[i]));
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
}

duk_ret_t get_property(duk_context* ctx) {
    const auto property = static_cast<FieldProperty>(duk_get_current_magic(ctx));
    const ScriptField field = field_snapshot(ctx, captured_name(ctx));
    switch (property) {
        case FieldProperty::Value: push_value(ctx, field); break;
        case FieldProperty::ValueAsString: push_value_as_string(ctx, field); break;
        case FieldProperty::DefaultValue:
            duk::push_text(ctx, field.default_values.empty() ? std::string_view() : std::string_view(field.default_values.front()));
            break;
        case FieldProperty::Type: duk::push_text(ctx, script_field_kind_text(field.kind)); break;
        case FieldProperty::Name: duk::push_text(ctx, field.name); break;
        case FieldProperty::Readonly: duk_push_boolean(ctx, field.readonly); break;
        case FieldProperty::Required: duk_push_boolean(ctx, field.required); break;
        case FieldProperty::Display: duk_push_int(ctx, field.display); break;
        case FieldProperty::Hidden: duk_push_boolean(ctx, field.display == 1); break;
        case FieldProperty::NumItems: duk_push_number(ctx, static_cast<double>(field.items.size())); break;
        case FieldProperty::CharLimit: duk_push_number(ctx, static_cast<double>(field.char_limit.value_or(0))); break;
        case FieldProperty::ExportValues: {
            std::vector<std::string> exports;
            exports.reserve(field.items.size());
            for (const ScriptFieldItem& item : field.items) exports.push_back(item.export_value);
            push_texts(ctx, exports);
            break;
        }
        case FieldProperty::CurrentValueIndices: push_current_value_indices(ctx, field); break;
        case FieldProperty::TextColor: push_color_list_array(ctx, field.text_color); break;
        case FieldProperty::FillColor: push_color_list_array(ctx, field.fill_color); break;
    }
    return 1;
}

duk_ret_t set_property(duk_context* ctx) {
    const auto property = static_cast<FieldProperty>(duk_get_current_magic(ctx));
    const std::string name = captured_name(ctx);
    switch (property) {
        case FieldProperty::Value: {
            duk::NativeMemory held(ctx);
            std::vector<std::string> texts = name_list_argument(ctx, 0, held);
            change_field(ctx, name, held,
                                 [&](ScriptField& f) { f.set_value(std::move(texts)); });
            break;
        }
        case FieldProperty::Readonly: {
            const bool flag = boolean_argument(ctx, 0);
            change_field(ctx, name, [&](ScriptField& f) { f.readonly = flag; });
            break;
        }
        case FieldProperty::Required: {
            const bool flag = boolean_argument(ctx, 0);
            change_field(ctx, name, [&](ScriptField& f) { f.required = flag; });
            break;
        }
        case FieldProperty::Display: {
            const std::int32_t code = std::clamp(int32_of(number_argument(ctx, 0)), 0, 3);
            change_field(ctx, name, [&](ScriptField& f) { f.display = code; });
            break;
        }
        case FieldProperty::Hidden: {
            const bool hidden = boolean_argument(ctx, 0);
            change_field(ctx, name, [&](ScriptField& f) { f.display = hidden ? 1 : 0; });
            break;
        }
        case FieldProperty::TextColor: {
            duk::NativeMemory held(ctx);
            ColorList colour = name_list_argument(ctx, 0, held);
            change_field(ctx, name, held,
                                 [&](ScriptField& f) { f.text_color = std::move(colour); });
            break;
        }
        case FieldProperty::FillColor: {
            duk::NativeMemory held(ctx);
            ColorList colour = name_list_argument(ctx, 0, held);
            change_field(ctx, name, held,
                                 [&](ScriptField& f) { f.fill_color = std::move(colour); });
            break;
        }
        default: break;  // properties without a setter have none to call
    }
    return 0;
}

duk_ret_t get_item_at(duk_context* ctx) {
    const ScriptField field = field_snapshot(ctx, captured_name(ctx));
    const double wanted = number_argument(ctx, 0);
    const bool export_value = duk_get_top(ctx) < 2 || boolean_argument(ctx, 1);
    std::uint64_t position;
    if (wanted < 0) {
        position = field.items.empty() ? 0 : field.items.size() - 1;
    } else {
        position = position_of(wanted);
    }
    if (position >= field.items.size())
        duk::throw_type_error(ctx, field.name + " has no item " + std::to_string(position));
    const ScriptFieldItem& item = field.items[position];
    duk::push_text(ctx, export_value ? item.export_value : item.display);
    return 1;
}

duk_ret_t is_box_checked(duk_context* ctx) {
    const ScriptField field = field_snapshot(ctx, captured_name(ctx));
    const std::uint64_t position = position_of(number_argument(ctx, 0));
    const bool checked = position < field.items.size() && !field.values.empty() &&
                         field.values.front() == field.items[position].export_value;
    duk_push_boolean(ctx, checked);
    return 1;
}

duk_ret_t check_this_box(duk_context* ctx) {
    const std::string name = captured_name(ctx);
    const ScriptField field = field_snapshot(ctx, name);
    const std::uint64_t position = position_of(number_argument(ctx, 0));
    const bool check = duk_get_top(ctx) < 2 || boolean_argument(ctx, 1);
    if (position >= field.items.size())
        duk::throw_type_error(ctx, field.name + " has no widget " + std::to_string(position));
    const std::string export_value = field.items[position].export_value;
    change_field(ctx, name, [&](ScriptField& f) {
        if (check) {
            f.values = {export_value};
        } else if (!f.values.empty() && f.values.front() == export_value) {
            f.values.clear();
        }
    });
    return 0;
}

duk_ret_t set_focus(duk_context* ctx) {
    std::string name = captured_name(ctx);
    record_in_host(ctx, [&](ScriptHostState& state) { state.add_request(SetFocusAction{std::move(name)}); });
    return 0;
}

// Pushes the native with the field's name captured in it.
template <duk::Native Body>
void push_field_native(duk_context* ctx, duk_idx_t name, std::string_view function_name, duk_idx_t nargs, int length,
                       int magic = 0) {
    duk::push_native<Body>(ctx, function_name, nargs, length, magic);
    duk_dup(ctx, name);
    duk::capture(ctx, -2, kNameKey);
}

template <duk::Native Body>
void define_field_method(duk_context* ctx, duk_idx_t object, duk_idx_t name, std::string_view method, int length) {
    push_field_native<Body>(ctx, name, method, DUK_VARARGS, length);
    duk::define_value(ctx, object, method, duk::kMethod);
}

}  // namespace

void push_field_object(duk_context* ctx, std::string_view name) {
    duk_push_object(ctx);
    const duk_idx_t object = duk_get_top_index(ctx);
    duk::push_text(ctx, name);
    const duk_idx_t held_name = duk_get_top_index(ctx);
    for (const PropertyRow& row : kProperties) {
        const int magic = static_cast<int>(row.property);
        push_field_native<get_property>(ctx, held_name, row.name, 0, 0, magic);
        if (row.writable) push_field_native<set_property>(ctx, held_name, row.name, 1, 1, magic);
        duk::define_accessor(ctx, object, row.name, row.writable, Attributes::Enumerable | Attributes::Configurable);
    }
    define_field_method<get_item_at>(ctx, object, held_name, "getItemAt", 2);
    define_field_method<is_box_checked>(ctx, object, held_name, "isBoxChecked", 1);
    define_field_method<check_this_box>(ctx, object, held_name, "checkThisBox", 2);
    define_field_method<set_focus>(ctx, object, held_name, "setFocus", 0);
    duk_pop(ctx);  // the name
}

std::string_view script_field_kind_text(ScriptFieldKind kind) {
    switch (kind) {
        case ScriptFieldKind::Text: return "text";
        case ScriptFieldKind::CheckBox: return "checkbox";
        case ScriptFieldKind::RadioButton: return "radiobutton";
        case ScriptFieldKind::ComboBox: return "combobox";
        case ScriptFieldKind::ListBox: return "listbox";
        case ScriptFieldKind::PushButton: return "button";
        case ScriptFieldKind::Signature: return "signature";
    }
    return "text";
}

void ScriptField::set_value(std::vector<std::string> texts) {
    if (kind == ScriptFieldKind::CheckBox || kind == ScriptFieldKind::RadioButton) {
        const auto on = std::find_if(texts.begin(), texts.end(),
                                     [](const std::string& t) { return !t.empty() && t != "Off"; });
        values.clear();
        if (on != texts.end()) values.push_back(std::move(*on));
        return;
    }
    if (kind == ScriptFieldKind::ListBox) {
        values = std::move(texts);
        return;
    }
    if (texts.size() > 1) texts.resize(1);
    values = std::move(texts);
}

std::optional<double> field_text_number(std::string_view text) {
    text = base::trim_white_space(text);
    if (text.empty() || text.front() == '+') return std::nullopt;
    if (text.size() > 1 && text.front() == '0' && !text.starts_with("0.")) return std::nullopt;
    const std::optional<double> number = read_decimal(text);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

}  // namespace zantorel::js
