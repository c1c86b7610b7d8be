// The arms of form fields: filling in, clearing, document and field scripts and the
// changes a script run made. Each calls the form library on the working copy, which
// writes as it goes; a failure leaves the working copy to be thrown away.
#include "dispatch.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::engine {

namespace {

template <class T>
DispatchResult formed(const forms::FormResult<T>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Form, result.error().message()));
    return {};
}

forms::FieldTextHook& measurer(const EditContext& context) {
    return context.text_measurer ? *context.text_measurer : forms::text_for_appearance();
}

DispatchResult set_field_script(cos::Document& document, const edits::SetFieldScript& e, const EditContext& context) {
    if (auto set = formed(forms::set_field_script(document, e.field, e.event, e.script)); !set) return set;
    return formed(forms::recalculate_fields(document, measurer(context)));
}

}  // namespace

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
