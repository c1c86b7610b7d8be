// The arms of form fields: filling in, clearing, document and field scripts and the
// changes a script run made. Each calls the form library on the working copy, which
// writes as it goes; a failure leaves the working copy to be thrown away.
#include <algorithm>
#include <unordered_set>

#include "dispatch.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::engine {

namespace {

DispatchResult refused(const forms::FormError& error) {
    return std::unexpected(EngineError(EngineError::Kind::Form, error.message()));
}

template <class T>
DispatchResult formed(const forms::FormResult<T>& result) {
    if (!result) return refused(result.error());
    return {};
}

forms::FieldTextHook& measurer(const EditContext& context) {
    return context.text_measurer ? *context.text_measurer : forms::text_for_appearance();
}

DispatchResult set_field_script(cos::Document& document, const edits::SetFieldScript& e, const EditContext& context) {
    if (auto set = formed(forms::set_field_script(document, e.field, e.event, e.script)); !set) return set;
    return formed(forms::recalculate_fields(document, measurer(context)));
}

// One fill against a reading of the form: the checks of setting by name, then the value.
DispatchResult fill_from(cos::Document& document, const std::vector<forms::FormField>& fields,
                         const edits::FillField& fill) {
    if (fields.empty()) return refused(forms::FormError::no_fields());
    const auto found =
        std::find_if(fields.begin(), fields.end(), [&](const forms::FormField& f) { return f.name == fill.name; });
    if (found == fields.end()) return refused(forms::FormError::no_such_field(fill.name));
    if (found->is_read_only()) return refused(forms::FormError::read_only(fill.name));
    return formed(forms::apply_field_value(document, *found, fill.value, forms::text_for_appearance()));
}

}  // namespace

DispatchResult dispatch_field_fills(cos::Document& document, std::span<const Edit> fills, EditContext& context) {
    if (fills.size() == 1 || context.text_measurer) {
        for (const Edit& fill : fills)
            if (auto r = dispatch_forms(document, fill, context); !r) return r;
        return {};
    }
    // Without a script host a fill changes no other field's record, so one reading
    // serves every fill of another field; a field filled again is read anew.
    std::vector<forms::FormField> fields = forms::read_form_fields(document);
    std::unordered_set<std::string> filled;
    for (const Edit& edit : fills) {
        const auto& fill = *edit.get_if<edits::FillField>();
        if (!filled.insert(fill.name).second) {
            fields = forms::read_form_fields(document);
            filled = {fill.name};
        }
        if (auto r = fill_from(document, fields, fill); !r) return r;
    }
    return formed(forms::recalculate_form(document));
}

DispatchResult dispatch_forms(cos::Document& document, const Edit& edit, EditContext& context) {
    if (const auto* e = edit.get_if<edits::FillField>())
        return formed(forms::set_field_value_with(document, e->name, e->value, measurer(context)));
    if (const auto* e = edit.get_if<edits::ClearForm>()) return formed(forms::reset_fields(document, e->names));
    if (const auto* e = edit.get_if<edits::SetDocumentScript>())
        return formed(forms::set_document_script(document, e->name, e->script));
    if (const auto* e = edit.get_if<edits::SetFieldScript>()) return set_field_script(document, *e, context);
    if (const auto* e = edit.get_if<edits::RunJavaScript>())
        return formed(forms::apply_field_changes(document, e->changes, measurer(context)));
    return std::unexpected(EngineError::not_available(edit.label().text));
}

}  // namespace zantorel::engine
