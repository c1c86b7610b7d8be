// Writing what a script did to other fields: values, the read-only and required
// flags, and whether the widgets are shown and printed.
#include <algorithm>

#include "listed_value.hpp"
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

constexpr std::int64_t kHidden = 2;
constexpr std::int64_t kPrint = 4;
constexpr std::int64_t kNoView = 0x20;


// The field as a script sets it: without its own scripts, free to switch a radio group off.
FormField as_script_sets_it(const FormField& field) {
    FormField copy = field;
    copy.scripts = FieldScripts{};
    copy.flags &= ~FieldFlag::NoToggleToOff;
    return copy;
}

std::uint32_t changed_flags(std::uint32_t flags, const ScriptFieldChange& change) {
    const auto apply = [&](std::optional<bool> wanted, std::uint32_t bit) {
        if (wanted) flags = *wanted ? (flags | bit) : (flags & ~bit);
    };
    apply(change.read_only, FieldFlag::ReadOnly);
    apply(change.required, FieldFlag::Required);
    return flags;
}

std::int64_t displayed_flags(std::int64_t flags, FieldDisplay display) {
    flags &= ~(kHidden | kPrint | kNoView);
    switch (display) {
        case FieldDisplay::Hidden: return flags | kHidden | kPrint;
        case FieldDisplay::NoPrint: return flags;
        case FieldDisplay::NoView: return flags | kNoView | kPrint;
        case FieldDisplay::Visible: break;
    }
    return flags | kPrint;
}

FormResult<void> set_display(cos::Document& document, const FormField& field, FieldDisplay display) {
    for (const FieldWidget& widget : field.widgets) {
        const cos::Dictionary dict = detail::dictionary_of(document, widget.id);
        const std::int64_t before = detail::entry(document, dict, "F").integer().value_or(0);
        const std::int64_t after = displayed_flags(before, display);
        if (after == before) continue;
        if (auto set = detail::edit_object(document, widget.id,
                                           [&](cos::Dictionary& d) { d.set("F", cos::Object::from_i64(after)); });
            !set)
            return set;
    }
    return {};
}

}  // namespace

namespace detail {

std::optional<FieldValue> listed_value(FieldKind kind, const std::vector<std::string>& texts) {
    switch (kind) {
        case FieldKind::Text: return FieldValue::Text{texts.empty() ? std::string() : texts.front()};
        case FieldKind::CheckBox: return FieldValue::Check{!texts.empty()};
        case FieldKind::Radio:
            return FieldValue::Radio{texts.empty() ? std::nullopt : std::optional<std::string>(texts.front())};
        case FieldKind::Combo:
        case FieldKind::List: return FieldValue::Choice{texts};
        case FieldKind::PushButton:
        case FieldKind::Signature: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace detail

FormResult<void> apply_script_field_changes(cos::Document& document, const std::vector<ScriptFieldChange>& changes,
                                            std::string_view ignored) {
    if (changes.empty()) return {};
    const std::vector<FormField> fields = read_form_fields(document);
    for (const ScriptFieldChange& change : changes) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const FormField& f) { return f.name == change.name; });
        if (found == fields.end()) continue;
        const FormField& field = *found;
        if (change.value && change.name != ignored && *change.value != field.value) {
            const std::optional<FieldValue> value = detail::listed_value(field.kind, *change.value);
            if (!value) continue;
            if (auto applied = apply_field_value(document, as_script_sets_it(field), *value, text_for_appearance());
                !applied)
                return applied;
        }
        if (const std::uint32_t flags = changed_flags(field.flags, change); flags != field.flags) {
            if (auto set = detail::edit_object(document, field.id,
                                               [&](cos::Dictionary& d) { d.set("Ff", cos::Object::from_i64(flags)); });
                !set)
                return set;
        }
        if (change.display)
            if (auto shown = set_display(document, field, *change.display); !shown) return shown;
    }
    return {};
}

}  // namespace zantorel::forms
