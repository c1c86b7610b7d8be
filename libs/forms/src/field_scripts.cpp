// Field event scripts with the calculation order, and the document-level scripts of
// the JavaScript name tree.
#include <algorithm>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/scripts.hpp"

namespace zantorel::forms {

namespace {

std::optional<std::string_view> additional_action_key(std::string_view event) {
    if (event == "keystroke") return "K";
    if (event == "format") return "F";
    if (event == "validate") return "V";
    if (event == "calculate") return "C";
    return std::nullopt;
}

FormResult<void> set_mouse_up_scripts(cos::Document& document, const FormField& field,
                                      const std::optional<std::string>& script) {
    for (const FieldWidget& widget : field.widgets) {
        std::optional<cos::Object> action;
        if (script) {
            FormResult<cos::Object> made = new_javascript_action(document, *script);
            if (!made) return std::unexpected(made.error());
            action = std::move(*made);
        }
        if (auto set = detail::edit_object(document, widget.id,
                                           [&](cos::Dictionary& dict) {
                                               if (action) dict.set("A", *action);
                                               else dict.remove("A");
                                           });
            !set)
            return set;
    }
    return {};
}

// The field moves to the end of the AcroForm's CO (a script given) or leaves it.
FormResult<void> update_calculation_order(cos::Document& document, cos::ObjectId field, bool listed) {
    FormResult<cos::ObjectId> acroform = ensure_acroform(document);
    if (!acroform) return std::unexpected(acroform.error());
    const cos::Dictionary form = detail::dictionary_of(document, *acroform);
    const detail::Resolved order = detail::entry(document, form, "CO");
    cos::Array entries = order.array() ? *order.array() : cos::Array{};
    std::erase_if(entries, [&](const cos::Object& item) { return item.as_reference() == field; });
    if (listed) entries.push_back(cos::Object::reference(field));
    return detail::edit_object(document, *acroform, [&](cos::Dictionary& dict) {
        if (entries.empty()) dict.remove("CO");
        else dict.set("CO", cos::Object::array(std::move(entries)));
    });
}

FormResult<void> set_event_script(cos::Document& document, const FormField& field, std::string_view key,
                                  const std::optional<std::string>& script) {
    const cos::Dictionary stored = detail::dictionary_of(document, field.id);
    cos::Dictionary actions = detail::entry_dictionary(document, stored, "AA").value_or(cos::Dictionary{});
    if (script) {
        FormResult<cos::Object> action = new_javascript_action(document, *script);
        if (!action) return std::unexpected(action.error());
        actions.set(std::string(key), std::move(*action));
    } else {
        actions.remove(key);
    }
    return detail::edit_object(document, field.id, [&](cos::Dictionary& dict) {
        if (actions.empty()) dict.remove("AA");
        else dict.set("AA", cos::Object::from_dictionary(std::move(actions)));
    });
}

// The text of a name-tree key as the writer sorts it: a direct text string, else empty.
std::string key_text(const cos::Object& key) {
    const cos::PdfString* text = key.as_string();
    return text ? cos::decode_text_string(text->view()) : std::string();
}

}  // namespace

std::string_view field_script_label(FieldScriptKind kind) noexcept {
    switch (kind) {
        case FieldScriptKind::Keystroke: return "Keystroke";
        case FieldScriptKind::Validate: return "Validate";
        case FieldScriptKind::Calculate: return "Calculate";
        case FieldScriptKind::Format: return "Format";
    }
    return "Keystroke";
}

FormResult<cos::Object> new_javascript_action(cos::Document& document, std::string_view script) {
    cos::Dictionary action;
    action.set("S", cos::Object::name("JavaScript"));
    action.set("JS", detail::text_string(script));
    return detail::add_new_reference(document, cos::Object::from_dictionary(std::move(action)));
}

FormResult<void> set_field_script(cos::Document& document, std::string_view field_name, std::string_view event,
                                  const std::optional<std::string>& script) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, field_name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(field_name)));
    if (event == "mouse_up") return set_mouse_up_scripts(document, *field, script);
    const std::optional<std::string_view> key = additional_action_key(event);
    if (!key)
        return std::unexpected(FormError::message_text("unknown field event " + std::string(event) +
                                                       " (keystroke, format, validate, calculate, mouse_up)"));
    if (auto set = set_event_script(document, *field, *key, script); !set) return set;
    if (*key != "C") return {};
    return update_calculation_order(document, field->id, script.has_value());
}

FormResult<void> set_document_script(cos::Document& document, std::string_view name,
                                     const std::optional<std::string>& script) {
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return std::unexpected(FormError::no_fields());
    const cos::Dictionary catalog_dict = detail::dictionary_of(document, *catalog);
    cos::Dictionary names = detail::entry_dictionary(document, catalog_dict, "Names").value_or(cos::Dictionary{});
    const cos::Dictionary root = detail::entry_dictionary(document, names, "JavaScript").value_or(cos::Dictionary{});
    if (root.contains_key("Kids"))
        return std::unexpected(
            FormError::message_text("the document's JavaScript name tree has kids; edit it with a full editor"));

    const detail::Resolved stored = detail::entry(document, root, "Names");
    const cos::Array flat = stored.array() ? *stored.array() : cos::Array{};
    std::vector<std::pair<cos::Object, cos::Object>> pairs;
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
        const detail::Resolved key(document, &flat[i]);
        const bool named = key && key->as_string() && cos::decode_text_string(key->as_string()->view()) == name;
        if (!named) pairs.emplace_back(flat[i], flat[i + 1]);
    }
    if (script) {
        FormResult<cos::Object> action = new_javascript_action(document, *script);
        if (!action) return std::unexpected(action.error());
        pairs.emplace_back(detail::text_string(name), std::move(*action));
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return key_text(a.first) < key_text(b.first); });
    cos::Array sorted;
    sorted.reserve(pairs.size() * 2);
    for (auto& [key, value] : pairs) {
        sorted.push_back(std::move(key));
        sorted.push_back(std::move(value));
    }
    cos::Dictionary new_root;
    new_root.set("Names", cos::Object::array(std::move(sorted)));
    names.set("JavaScript", cos::Object::from_dictionary(std::move(new_root)));
    return detail::edit_object(document, *catalog, [&](cos::Dictionary& dict) {
        dict.set("Names", cos::Object::from_dictionary(std::move(names)));
    });
}

std::vector<DocumentScript> read_document_scripts(const cos::Document& document) {
    std::vector<DocumentScript> scripts;
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return scripts;
    const detail::Held catalog_object = detail::fetch(document, *catalog);
    if (!catalog_object.dict()) return scripts;
    const detail::Resolved names = detail::entry(document, *catalog_object.dict(), "Names");
    if (!names.dictionary()) return scripts;
    const cos::Object* tree = names.dictionary()->get("JavaScript");
    if (!tree) return scripts;

    std::vector<cos::ObjectRef> stack{document.resolve(*tree)};
    std::size_t visited = 0;
    while (!stack.empty()) {
        if (++visited > kMaxScriptTreeNodes) break;
        const cos::ObjectRef node = std::move(stack.back());
        stack.pop_back();
        const cos::Dictionary* dict = node->as_dictionary();
        if (!dict) continue;
        const detail::Resolved kids = detail::entry(document, *dict, "Kids");
        if (const cos::Array* list = kids.array())
            for (const cos::Object& kid : *list) stack.push_back(document.resolve(kid));
        const detail::Resolved pairs = detail::entry(document, *dict, "Names");
        const cos::Array* flat = pairs.array();
        if (!flat) continue;
        for (std::size_t i = 0; i + 1 < flat->size(); i += 2) {
            const detail::Resolved key(document, &(*flat)[i]);
            const detail::Resolved action(document, &(*flat)[i + 1]);
            if (!key || !key->as_string() || !action) continue;
            std::optional<std::string> script = widget_action_script(document, *action.get());
            if (!script) continue;
            scripts.push_back({cos::decode_text_string(key->as_string()->view()), std::move(*script)});
        }
    }
    std::stable_sort(scripts.begin(), scripts.end(), [](const DocumentScript& a, const DocumentScript& b) {
        return a.name != b.name ? a.name < b.name : a.script < b.script;
    });
    return scripts;
}

std::vector<std::string> list_document_scripts(const cos::Document& document) {
    std::vector<std::string> scripts;
    for (DocumentScript& entry : read_document_scripts(document)) scripts.push_back(std::move(entry.script));
    return scripts;
}

}  // namespace zantorel::forms
