// Tab order edits of pages and fields, and the undrawn-character query.
#include "zantorel/forms/tab_order.hpp"

#include <algorithm>
#include <optional>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/field_lists.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

namespace {

std::optional<std::string_view> tabs_name(TabOrder order) {
    switch (order) {
        case TabOrder::Rows: return "R";
        case TabOrder::Columns: return "C";
        case TabOrder::Structure: return "S";
        case TabOrder::Unspecified: break;
    }
    return std::nullopt;
}

FormResult<void> set_page_tab_order(cos::Document& document, cos::ObjectId page, TabOrder order) {
    const std::optional<std::string_view> name = tabs_name(order);
    return detail::edit_object(document, page, [&](cos::Dictionary& dict) {
        if (name) dict.set("Tabs", cos::Object::name(std::string(*name)));
        else dict.remove("Tabs");
    });
}

FormResult<void> remove_page_tabs(cos::Document& document, cos::ObjectId page) {
    return detail::edit_object(document, page, [](cos::Dictionary& dict) { dict.remove("Tabs"); });
}

FormError not_on_a_page(std::string_view name) { return FormError::message_text(std::string(name) + " is not on a page"); }

std::optional<std::size_t> first_widget_page(const FormField& field) {
    std::optional<std::size_t> page;
    for (const FieldWidget& widget : field.widgets)
        if (widget.page) page = page ? std::min(*page, *widget.page) : *widget.page;
    return page;
}

// The page's fields in tab order: each with its smallest tab position on the page, then by name.
std::vector<PageOrderKey> page_field_order(const std::vector<FormField>& fields, std::size_t page) {
    std::vector<PageOrderKey> keys;
    for (const FormField& field : fields)
        if (std::optional<PageOrderKey> key = field_page_order_key(field, page)) keys.push_back(std::move(*key));
    std::stable_sort(keys.begin(), keys.end());
    return keys;
}

std::vector<cos::ObjectId> widget_sequence(const std::vector<FormField>& fields, const std::vector<PageOrderKey>& keys,
                                           std::size_t page) {
    std::vector<cos::ObjectId> sequence;
    for (const PageOrderKey& key : keys) {
        const FormField* field = detail::field_named(fields, key.name);
        if (!field) continue;
        for (const FieldWidget& widget : field->widgets)
            if (widget.page == page) sequence.push_back(widget.id);
    }
    return sequence;
}

// Writes the widgets of the sequence into the page's Annots slots that hold them.
FormResult<void> refill_widget_slots(cos::Document& document, std::size_t page,
                                     const std::vector<cos::ObjectId>& sequence) {
    const std::vector<cos::ObjectId> pages = form_page_ids(document);
    if (page >= pages.size()) return std::unexpected(FormError::message_text("no such page"));
    const cos::Dictionary page_dict = detail::dictionary_of(document, pages[page]);
    const std::optional<cos::Object> stored = page_annots(page_dict);
    if (!stored) return std::unexpected(FormError::message_text("the page has no annotations"));
    cos::Array items;
    const cos::ObjectRef resolved = document.resolve(*stored);
    if (const cos::Array* array = resolved->as_array()) items = *array;
    const IdSet ids(sequence.begin(), sequence.end());
    cos::Array refilled = remap_annotation_refs(items, ids, sequence);
    if (const auto id = stored->as_reference()) {
        document.set_object(id->number, id->generation, cos::Object::array(std::move(refilled)));
    } else {
        FormResult<void> set = detail::edit_object(document, pages[page], [&](cos::Dictionary& dict) {
            dict.set("Annots", cos::Object::array(std::move(refilled)));
        });
        if (!set) return set;
    }
    return remove_page_tabs(document, pages[page]);
}

}  // namespace

FormResult<void> set_tab_order(cos::Document& document, const std::vector<std::size_t>& pages, TabOrder order) {
    const std::vector<cos::ObjectId> ids = form_page_ids(document);
    for (std::size_t index : pages) {
        if (index >= ids.size())
            return std::unexpected(FormError::message_text("page " + std::to_string(index + 1) + " does not exist"));
        if (FormResult<void> set = set_page_tab_order(document, ids[index], order); !set) return set;
    }
    return {};
}

FormResult<void> move_field_in_tab_order(cos::Document& document, std::string_view name, bool earlier) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(name)));
    const std::optional<std::size_t> page = first_widget_page(*field);
    if (!page) return std::unexpected(not_on_a_page(name));
    std::vector<PageOrderKey> keys = page_field_order(fields, *page);
    const auto at = std::find_if(keys.begin(), keys.end(), [&](const PageOrderKey& key) { return key.name == name; });
    if (at == keys.end()) return std::unexpected(not_on_a_page(name));
    if (earlier ? at == keys.begin() : std::next(at) == keys.end()) return {};
    std::iter_swap(at, earlier ? std::prev(at) : std::next(at));
    return refill_widget_slots(document, *page, widget_sequence(fields, keys, *page));
}

std::vector<UndrawnFieldChar> collect_field_records(const cos::Document& document) {
    std::vector<UndrawnFieldChar> records;
    for (const FormField& field : read_form_fields(document)) {
        for (const FieldWidget& widget : field.widgets) {
            const detail::Held held = detail::fetch(document, widget.id);
            const cos::Dictionary* dict = held.dict();
            const std::optional<char32_t> character = dict ? fonts::recorded_undrawn_char(*dict) : std::nullopt;
            if (!character) continue;
            records.push_back({field.name, *character});
            break;
        }
    }
    return records;
}

}  // namespace zantorel::forms
