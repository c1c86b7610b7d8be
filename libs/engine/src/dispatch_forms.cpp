// The arms of form fields: filling in, clearing, document and field scripts, the
// changes a script run made, adding, changing, copying and deleting fields, and the
// tab order. Each calls the form library on the working copy, which writes as it
// goes; a failure leaves the working copy to be thrown away.
#include <algorithm>
#include <unordered_set>

#include "creating.hpp"
#include "dispatch.hpp"
#include "services.hpp"
#include "zantorel/engine/form_data.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/field_properties.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/forms/tab_order.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::engine {

namespace {

// The mark of a push button that stands for an image field of an XFA form.
constexpr std::string_view kXfaImageKey = "ZTXfaImage";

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

std::vector<std::size_t> page_indices(const PageList& pages) { return {pages.begin(), pages.end()}; }

DispatchResult duplicate_field(cos::Document& document, const edits::DuplicateField& e) {
    const forms::FormResult<std::size_t> copies = forms::place_field_on_pages(document, e.name, page_indices(e.pages));
    if (!copies) return refused(copies.error());
    if (*copies == 0) return refused(forms::FormError::message_text(e.name + " is already on those pages"));
    return {};
}

// Whether the document keeps an XFA form and the field is a push button marked as
// one of its image fields.
bool stands_for_xfa_image(const cos::Document& document, std::string_view name) {
    const std::optional<cos::Dictionary> acroform = forms::acroform_dictionary(document);
    if (!acroform || !acroform->get("XFA")) return false;
    for (const forms::FormField& field : forms::read_form_fields(document)) {
        if (field.name != name || field.kind != forms::FieldKind::PushButton) continue;
        const cos::ObjectRef object = document.get_object(field.id.number);
        const cos::Dictionary* dict = object->as_dictionary();
        if (dict && dict->get(kXfaImageKey)) return true;
    }
    return false;
}

// Width and Height of the image object; a missing or unreadable one counts as 1.
std::pair<std::uint64_t, std::uint64_t> pixel_size(const cos::Document& document, cos::ObjectId image) {
    const cos::ObjectRef object = document.get_object(image.number);
    const cos::Dictionary* dict = object->as_dictionary();
    const auto side = [&](std::string_view key) -> std::uint64_t {
        const std::optional<std::int64_t> value = dict ? dict->get_integer(key) : std::nullopt;
        return value && *value > 0 ? static_cast<std::uint64_t>(*value) : 1;
    };
    return {side("Width"), side("Height")};
}

// Filling in one field. Without a script host no script changes another field's
// record, so the revision's reading of the form serves.
// The reading brought up to date goes back with the context.
DispatchResult fill_field(cos::Document& document, const edits::FillField& fill, EditContext& context) {
    if (context.text_measurer || !context.form_fields)
        return formed(forms::set_field_value_with(document, fill.name, fill.value, measurer(context)));
    auto filled = forms::set_field_value_in(document, *context.form_fields, fill.name, fill.value,
                                            forms::text_for_appearance());
    if (!filled) return refused(filled.error());
    context.form_fields_after = forms::shared_reading(std::move(*filled));
    return {};
}

}  // namespace

// A button's picture; for a button that stands for an XFA image field the picture goes
// into the form's data too, a laid-out form with scripts is laid out again from it, and
// the fields take the data's values again.
DispatchResult set_field_image(cos::Document& document, const Edit& edit, EditContext& context) {
    const auto& e = *edit.get_if<edits::SetFieldImage>();
    auto image = image_from_file(document, e.name, e.image);
    if (!image) return std::unexpected(image.error());
    const auto [width, height] = pixel_size(document, image->id);
    if (!stands_for_xfa_image(document, e.name))
        return formed(forms::set_button_icon(document, e.name, image->id, width, height));
    const std::optional<std::string_view> type = picture_mime_type(e.image.view());
    if (!type)
        return std::unexpected(EngineError::failed(e.name + ": an XFA form keeps a PNG, JPEG or GIF picture; choose one of those"));
    if (auto set = formed(forms::set_button_icon(document, e.name, image->id, width, height)); !set) return set;
    auto written = services::write_xfa_image(document, e.name, *type, e.image.view(), context.form_datasets_stream);
    if (!written) return std::unexpected(EngineError::write_failed(written.error()));
    if (!written->wrote && written->warnings.empty())
        return std::unexpected(EngineError::write_failed(e.name + ": the picture could not be written into the form's data"));
    for (const std::string& line : written->warnings) document.add_warning(line);
    relayout_with_form_scripts(document, context);
    if (const std::size_t n = services::apply_xfa_data(document).size(); n > 0)
        document.add_warning(std::to_string(n) + " field value(s) taken from the imported data");
    return {};
}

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
    if (const auto* e = edit.get_if<edits::FillField>()) return fill_field(document, *e, context);
    if (const auto* e = edit.get_if<edits::ClearForm>()) return formed(forms::reset_fields(document, e->names));
    if (const auto* e = edit.get_if<edits::SetDocumentScript>())
        return formed(forms::set_document_script(document, e->name, e->script));
    if (const auto* e = edit.get_if<edits::SetFieldScript>()) return set_field_script(document, *e, context);
    if (const auto* e = edit.get_if<edits::RunJavaScript>())
        return formed(forms::apply_field_changes(document, e->changes, measurer(context)));
    if (const auto* e = edit.get_if<edits::AddField>())
        return formed(forms::create_field(document, e->page, e->rect, e->kind, e->name));
    if (const auto* e = edit.get_if<edits::SetFieldProperties>())
        return formed(forms::update_field_properties(document, e->name, e->change));
    if (const auto* e = edit.get_if<edits::DuplicateField>()) return duplicate_field(document, *e);
    if (const auto* e = edit.get_if<edits::DeleteField>()) return formed(forms::delete_field(document, e->name));
    if (const auto* e = edit.get_if<edits::SetFieldsHidden>())
        return formed(forms::set_fields_hidden(document, e->names, e->hidden));
    if (const auto* e = edit.get_if<edits::SetPageTabOrder>())
        return formed(forms::set_tab_order(document, page_indices(e->pages), e->order));
    if (const auto* e = edit.get_if<edits::MoveFieldInTabOrder>())
        return formed(forms::move_field_in_tab_order(document, e->name, e->earlier));
    return std::unexpected(EngineError::not_available(edit.label().text));
}

}  // namespace zantorel::engine
