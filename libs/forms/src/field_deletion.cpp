// Taking a field off the form: its widgets off the pages, the field out of its
// parent's Kids or the form's Fields and out of the calculation order, and parents
// left without kids unlinked in turn. The objects themselves stay, unreferenced.
#include <algorithm>
#include <unordered_set>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/forms/author.hpp"

namespace zantorel::forms {

namespace {

bool is_reference_to(const cos::Object& object, cos::ObjectId target) {
    const std::optional<cos::ObjectId> id = object.as_reference();
    return id && id->number == target.number && id->generation == target.generation;
}

cos::Array without_references(const cos::Array& items, cos::ObjectId target) {
    cos::Array kept;
    for (const cos::Object& item : items)
        if (!is_reference_to(item, target)) kept.push_back(item);
    return kept;
}

cos::Array resolved_items(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    const detail::Resolved value = detail::entry(document, dict, key);
    return value.array() ? *value.array() : cos::Array{};
}

FormResult<void> remove_widgets_from_pages(cos::Document& document, const std::unordered_set<cos::ObjectId>& widgets) {
    for (const cos::ObjectId page : form_page_ids(document)) {
        const detail::Held held = detail::fetch(document, page);
        if (!held.dict() || !held.dict()->contains_key("Annots")) continue;
        FormResult<void> done = detail::edit_listed_array(document, page, "Annots", [&](cos::Array& annots) {
            const auto removed = std::ranges::remove_if(annots, [&](const cos::Object& item) {
                const std::optional<cos::ObjectId> id = item.as_reference();
                return id && widgets.contains(*id);
            });
            if (removed.empty()) return false;
            annots.erase(removed.begin(), removed.end());
            return true;
        });
        if (!done) return done;
    }
    return {};
}

// The AcroForm's id when the catalog refers to it; none when it is held directly.
struct FormEntry {
    std::optional<cos::ObjectId> id;
    std::optional<cos::Dictionary> direct;
};
FormEntry acroform_entry(const cos::Document& document, cos::ObjectId catalog) {
    const cos::Dictionary dict = detail::dictionary_of(document, catalog);
    const cos::Object* entry = dict.get("AcroForm");
    if (!entry) return {};
    if (const auto id = entry->as_reference()) return {*id, std::nullopt};
    if (const cos::Dictionary* direct = entry->as_dictionary()) return {std::nullopt, *direct};
    return {};
}

// Drops the node from the AcroForm array under the key. An AcroForm held in the
// catalog is written back with the array direct even when nothing was dropped; an
// absent array is left absent when `keep_absent`.
FormResult<void> unlink_from_acroform(cos::Document& document, cos::ObjectId node, std::string_view key,
                                      bool keep_absent) {
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return std::unexpected(FormError::no_fields());
    const FormEntry form = acroform_entry(document, *catalog);
    if (form.id) {
        if (!keep_absent || detail::dictionary_of(document, *form.id).contains_key(key))
            remove_reference_from_key(document, *form.id, key, node);
        return {};
    }
    if (!form.direct || (keep_absent && !form.direct->contains_key(key))) return {};
    cos::Dictionary copy = *form.direct;
    copy.set(std::string(key), cos::Object::array(without_references(resolved_items(document, copy, key), node)));
    return detail::edit_object(document, *catalog,
                               [&](cos::Dictionary& d) { d.set("AcroForm", cos::Object::from_dictionary(copy)); });
}

// A field left in the calculation order would still be calculated after it is gone.
void unlink_from_calculation_order(cos::Document& document, cos::ObjectId field) {
    if (document.catalog_id()) (void)unlink_from_acroform(document, field, "CO", true);
}

std::optional<cos::ObjectId> parent_of(const cos::Document& document, cos::ObjectId node) {
    const detail::Held held = detail::fetch(document, node);
    const cos::Object* parent = held.dict() ? held.dict()->get("Parent") : nullptr;
    return parent ? parent->as_reference() : std::nullopt;
}

// Unlinks the node from its parent or the form; a parent left without kids is
// unlinked the same way, at most kMaxFieldDepth levels up, so that no emptied node
// reads back as a field without widgets.
FormResult<void> unlink_node(cos::Document& document, cos::ObjectId node) {
    unlink_from_calculation_order(document, node);
    for (std::size_t level = 0; level <= kMaxFieldDepth; ++level) {
        const std::optional<cos::ObjectId> parent = parent_of(document, node);
        if (!parent) return unlink_from_acroform(document, node, "Fields", false);
        remove_reference_from_key(document, *parent, "Kids", node);
        if (!resolved_items(document, detail::dictionary_of(document, *parent), "Kids").empty()) return {};
        node = *parent;
    }
    return {};
}

}  // namespace

void remove_reference_from_key(cos::Document& document, cos::ObjectId object, std::string_view key,
                               cos::ObjectId target) {
    cos::Dictionary dict = detail::dictionary_of(document, object);
    dict.set(std::string(key), cos::Object::array(without_references(resolved_items(document, dict, key), target)));
    document.set_object(object.number, object.generation, cos::Object::from_dictionary(std::move(dict)));
}

FormResult<void> delete_field(cos::Document& document, std::string_view name) {
    const std::vector<FormField> fields = read_form_fields(document);
    const auto field = std::ranges::find(fields, name, &FormField::name);
    if (field == fields.end()) return std::unexpected(FormError::no_such_field(std::string(name)));
    std::unordered_set<cos::ObjectId> widgets;
    for (const FieldWidget& widget : field->widgets) widgets.insert(widget.id);
    if (auto removed = remove_widgets_from_pages(document, widgets); !removed) return removed;
    return unlink_node(document, field->id);
}

}  // namespace zantorel::forms
