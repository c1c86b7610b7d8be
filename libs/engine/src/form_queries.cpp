// What the interface reads of a document's form beyond the field list: a field's
// look, check style and actions, and the document-level scripts.
#include <algorithm>

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

namespace {

const FormField* first_field_named(const std::vector<FormField>& fields, std::string_view name) {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const FormField& f) { return f.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

}  // namespace

std::optional<WidgetLook> DocumentState::widget_look(std::string_view field_name) const {
    if (!editor) return std::nullopt;
    const FormField* field = first_field_named(*form_fields, field_name);
    if (!field) return std::nullopt;
    return forms::read_widget_look(editor->document, *field);
}

std::optional<CheckStyle> DocumentState::field_check_style(std::string_view field_name) const {
    if (!editor) return std::nullopt;
    const FormField* field = first_field_named(*form_fields, field_name);
    if (!field || (field->kind != FieldKind::CheckBox && field->kind != FieldKind::Radio)) return std::nullopt;
    return forms::field_check_style(editor->document, *field);
}

std::vector<DocumentScript> DocumentState::document_scripts() const {
    if (!editor) return {};
    return forms::read_document_scripts(editor->document);
}

std::vector<forms::FieldActionEntry> DocumentState::field_actions(std::string_view field_name) const {
    if (!editor) return {};
    // The kept form model names the field's widgets: the whole form is not read again for
    // one field's actions.
    if (form_fields)
        if (const FormField* field = first_field_named(*form_fields, field_name))
            return forms::list_field_actions(editor->document, *field);
    forms::FormResult<std::vector<forms::FieldActionEntry>> actions =
        forms::list_field_actions(editor->document, field_name);
    return actions ? std::move(*actions) : std::vector<forms::FieldActionEntry>{};
}

}  // namespace zantorel::engine
