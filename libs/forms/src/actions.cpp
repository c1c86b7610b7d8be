// Widget actions by trigger: read from A and AA, described, and written back as new
// action objects on every widget of a field.
#include <algorithm>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/actions.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

namespace {

// The AA key of a trigger; MouseUp is stored in A (U only read as a fallback).
std::string_view trigger_key(ActionTrigger trigger) noexcept {
    switch (trigger) {
        case ActionTrigger::MouseUp: return "U";
        case ActionTrigger::MouseDown: return "D";
        case ActionTrigger::MouseEnter: return "E";
        case ActionTrigger::MouseExit: return "X";
        case ActionTrigger::OnFocus: return "Fo";
        case ActionTrigger::OnBlur: return "Bl";
    }
    return "U";
}

std::string utf8_text(std::string_view bytes) {
    std::string out;
    base::for_each_utf8(bytes, [&](char32_t c) { base::append_utf8(out, c); });
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

std::optional<std::size_t> page_index(const std::vector<cos::ObjectId>& pages, cos::ObjectId page) {
    const auto found = std::ranges::find(pages, page);
    if (found == pages.end()) return std::nullopt;
    return static_cast<std::size_t>(found - pages.begin());
}

std::optional<FieldAction> read_action(const cos::Document& document, const cos::Object* stored,
                                       const std::vector<cos::ObjectId>& pages) {
    const detail::Resolved action(document, stored);
    const cos::Dictionary* dict = action.dictionary();
    const cos::Object* type_entry = dict ? dict->get("S") : nullptr;
    const std::optional<std::string_view> type = type_entry ? type_entry->as_name() : std::nullopt;
    if (!type) return std::nullopt;
    if (*type == "URI") return FieldAction::Uri{detail::entry_text(document, *dict, "URI").value_or("")};
    if (*type == "Hide") {
        const cos::Object* targets = dict->get("T");
        const cos::Object* hide = dict->get("H");
        return FieldAction::Hide{targets ? field_name_list(document, *targets) : std::vector<std::string>{},
                                 hide && hide->as_bool() ? *hide->as_bool() : true};
    }
    if (*type == "GoTo") {
        const detail::Resolved destination = detail::entry(document, *dict, "D");
        const cos::Array* array = destination.array();
        if (!array || array->empty()) return std::nullopt;
        const std::optional<cos::ObjectId> page = array->front().as_reference();
        const std::optional<std::size_t> index = page ? page_index(pages, *page) : std::nullopt;
        if (!index) return std::nullopt;
        return FieldAction::GoTo{*index};
    }
    if (*type == "Named") {
        const cos::Object* item = dict->get("N");
        const std::optional<std::string_view> name = item ? item->as_name() : std::nullopt;
        return FieldAction::Named{name ? utf8_text(*name) : std::string()};
    }
    if (*type == "ResetForm") {
        const cos::Object* fields = dict->get("Fields");
        return FieldAction::ResetForm{fields ? field_name_list(document, *fields) : std::vector<std::string>{}};
    }
    if (*type == "JavaScript") return FieldAction::JavaScript{widget_action_script(document, *action.get()).value_or("")};
    if (*type == "SubmitForm") {
        const detail::Resolved target = detail::entry(document, *dict, "F");
        return FieldAction::SubmitForm{file_spec_name(document, target.get()).value_or("")};
    }
    return FieldAction::Other{utf8_text(*type)};
}

// A new action dictionary; none for Other, which is never written.
FormResult<cos::Dictionary> action_dictionary(const FieldAction& action, const std::vector<cos::ObjectId>& pages) {
    cos::Dictionary d;
    d.set("Type", cos::Object::name("Action"));
    const auto type = [&](std::string_view s) { d.set("S", cos::Object::name(s)); };
    if (const auto* js = action.get_if<FieldAction::JavaScript>()) {
        type("JavaScript");
        d.set("JS", detail::text_string(js->script));
    } else if (const auto* uri = action.get_if<FieldAction::Uri>()) {
        type("URI");
        d.set("URI", detail::literal_string(uri->address));
    } else if (const auto* reset = action.get_if<FieldAction::ResetForm>()) {
        type("ResetForm");
        if (!reset->fields.empty()) d.set("Fields", detail::text_strings(reset->fields));
    } else if (const auto* named = action.get_if<FieldAction::Named>()) {
        type("Named");
        d.set("N", cos::Object::name(named->name));
    } else if (const auto* go = action.get_if<FieldAction::GoTo>()) {
        if (go->page >= pages.size())
            return std::unexpected(
                FormError::message_text("the document has no page " + std::to_string(go->page + 1)));
        type("GoTo");
        d.set("D", cos::Object::array({cos::Object::reference(pages[go->page]), cos::Object::name("Fit")}));
    } else if (const auto* hide = action.get_if<FieldAction::Hide>()) {
        type("Hide");
        d.set("T", detail::text_strings(hide->fields));
        d.set("H", cos::Object::boolean(hide->hide));
    } else if (const auto* submit = action.get_if<FieldAction::SubmitForm>()) {
        type("SubmitForm");
        cos::Dictionary file_spec;
        file_spec.set("FS", cos::Object::name("URL"));
        file_spec.set("F", detail::literal_string(submit->address));
        d.set("F", cos::Object::from_dictionary(std::move(file_spec)));
        d.set("Flags", cos::Object::from_i64(4));
    }
    return d;
}

const FieldActionEntry* first_entry(const std::vector<FieldActionEntry>& entries, ActionTrigger trigger) {
    const auto found = std::ranges::find(entries, trigger, &FieldActionEntry::trigger);
    return found == entries.end() ? nullptr : &*found;
}

FormResult<void> write_widget_actions(cos::Document& document, cos::ObjectId widget,
                                      const std::vector<FieldActionEntry>& entries,
                                      const std::vector<cos::ObjectId>& pages) {
    const cos::Dictionary dict = detail::dictionary_of(document, widget);
    cos::Dictionary additional = detail::entry_dictionary(document, dict, "AA").value_or(cos::Dictionary{});
    std::optional<cos::Object> mouse_up = dict.get("A") ? std::optional<cos::Object>(*dict.get("A")) : std::nullopt;
    for (const ActionTrigger trigger : kActionTriggers) {
        const FieldActionEntry* entry = first_entry(entries, trigger);
        if (entry && entry->action.holds<FieldAction::Other>()) continue;
        std::optional<cos::Object> placed;
        if (entry) {
            FormResult<cos::Dictionary> built = action_dictionary(entry->action, pages);
            if (!built) return std::unexpected(built.error());
            FormResult<cos::Object> reference =
                detail::add_new_reference(document, cos::Object::from_dictionary(std::move(*built)));
            if (!reference) return std::unexpected(reference.error());
            placed = std::move(*reference);
        }
        if (trigger == ActionTrigger::MouseUp) {
            mouse_up = placed;
            additional.remove("U");
        } else if (placed) {
            additional.set(std::string(trigger_key(trigger)), *placed);
        } else {
            additional.remove(trigger_key(trigger));
        }
    }
    return detail::edit_object(document, widget, [&](cos::Dictionary& d) {
        if (mouse_up) d.set("A", *mouse_up);
        else d.remove("A");
        if (additional.empty()) d.remove("AA");
        else d.set("AA", cos::Object::from_dictionary(additional));
    });
}

}  // namespace

std::string_view action_trigger_label(ActionTrigger trigger) noexcept {
    switch (trigger) {
        case ActionTrigger::MouseUp: return "Mouse Up";
        case ActionTrigger::MouseDown: return "Mouse Down";
        case ActionTrigger::MouseEnter: return "Mouse Enter";
        case ActionTrigger::MouseExit: return "Mouse Exit";
        case ActionTrigger::OnFocus: return "On Focus";
        case ActionTrigger::OnBlur: return "On Blur";
    }
    return "Mouse Up";
}

std::string describe_action(const FieldAction& action) {
    if (action.holds<FieldAction::JavaScript>()) return "Run a JavaScript";
    if (const auto* uri = action.get_if<FieldAction::Uri>()) return "Open a web link: " + uri->address;
    if (const auto* reset = action.get_if<FieldAction::ResetForm>())
        return reset->fields.empty() ? "Reset a form" : "Reset a form: " + joined(reset->fields);
    if (const auto* named = action.get_if<FieldAction::Named>()) return "Execute a menu item: " + named->name;
    if (const auto* go = action.get_if<FieldAction::GoTo>())
        return "Go to a page view: page " + std::to_string(go->page + 1);
    if (const auto* hide = action.get_if<FieldAction::Hide>())
        return std::string(hide->hide ? "Hide" : "Show") + " a field: " + joined(hide->fields);
    if (const auto* submit = action.get_if<FieldAction::SubmitForm>()) return "Submit a form: " + submit->address;
    return action.get_if<FieldAction::Other>()->type;
}

std::vector<std::string> field_name_list(const cos::Document& document, const cos::Object& object) {
    const detail::Resolved resolved(document, &object);
    if (!resolved) return {};
    if (const cos::PdfString* text = resolved->as_string()) return {cos::decode_text_string(text->bytes)};
    std::vector<std::string> names;
    if (const cos::Array* array = resolved.array())
        for (const cos::Object& item : *array) {
            const detail::Resolved element(document, &item);
            if (const cos::PdfString* text = element ? element->as_string() : nullptr)
                names.push_back(cos::decode_text_string(text->bytes));
        }
    return names;
}

std::optional<std::string> file_spec_name(const cos::Document& document, const cos::Object* object) {
    if (!object) return std::nullopt;
    if (const cos::PdfString* text = object->as_string()) return cos::decode_text_string(text->bytes);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return std::nullopt;
    const detail::Resolved name = detail::entry(document, *dict, "F");
    const cos::PdfString* text = name ? name->as_string() : nullptr;
    if (!text) return std::nullopt;
    return cos::decode_text_string(text->bytes);
}

FormResult<std::vector<FieldActionEntry>> list_field_actions(const cos::Document& document, std::string_view name) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(name)));
    return list_field_actions(document, *field);
}

std::vector<FieldActionEntry> list_field_actions(const cos::Document& document, const FormField& field) {
    if (field.widgets.empty()) return {};
    const std::vector<cos::ObjectId> pages = form_page_ids(document);
    const cos::Dictionary widget = detail::dictionary_of(document, field.widgets.front().id);
    const cos::Dictionary additional = detail::entry_dictionary(document, widget, "AA").value_or(cos::Dictionary{});
    std::vector<FieldActionEntry> entries;
    for (const ActionTrigger trigger : kActionTriggers) {
        const cos::Object* stored = additional.get(trigger_key(trigger));
        if (trigger == ActionTrigger::MouseUp && widget.get("A")) stored = widget.get("A");
        if (std::optional<FieldAction> action = read_action(document, stored, pages))
            entries.push_back({trigger, std::move(*action)});
    }
    return entries;
}

FormResult<void> set_field_actions(cos::Document& document, std::string_view name,
                                   const std::vector<FieldActionEntry>& entries) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(name)));
    const std::vector<cos::ObjectId> pages = form_page_ids(document);
    for (const FieldWidget& widget : field->widgets)
        if (auto done = write_widget_actions(document, widget.id, entries, pages); !done) return done;
    return {};
}

}  // namespace zantorel::forms
