// Finding added items on pages, and the operations that address one by its page
// and index: add, update, front or back, delete.
#include <cmath>

#include "../lib/objects.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

// The UserUnit recorded in a parameter dictionary: a finite number of at least 1,
// at most 75000; anything else counts as 1.
double recorded_user_unit(const Dictionary& params) {
    const Object* value = params.get("UserUnit");
    const std::optional<double> unit = value ? value->as_f64() : std::nullopt;
    if (!unit || !std::isfinite(*unit) || *unit < 1) return 1;
    return std::min(*unit, content::kMaxUserUnit);
}

AddedItem rescaled(AddedItem item, double factor) {
    if (factor == 1) return item;
    const geom::Rect r = item.rect();
    item = item.with_rect({r.x0 * factor, r.y0 * factor, r.x1 * factor, r.y1 * factor});
    if (AddedText* text = item.text()) text->size *= factor;
    return item;
}

void note_decoration(PageAdditions& additions, DecorationKind kind) {
    if (std::find(additions.decorations.begin(), additions.decorations.end(), kind) == additions.decorations.end())
        additions.decorations.push_back(kind);
}

EditError no_such_item(std::uint64_t page, std::uint64_t index) {
    return EditError::message_text("page " + std::to_string(base::saturating_add(page, 1)) + " has no added item " +
                                   std::to_string(base::saturating_add(index, 1)));
}

bool refers_to(const Object& entry, cos::ObjectId id) { return entry.as_reference() == id; }

EditResult<void> store_contents(cos::Document& document, const content::PageRef& page, cos::Array list) {
    return update_dictionary_object(document, page.id,
                                    [&](Dictionary& dict) { dict.set("Contents", Object::array(std::move(list))); });
}

}  // namespace

void scan_page_additions(const cos::Document& document, const content::PageRef& page, std::uint64_t index,
                         PageAdditions& additions) {
    const Object* contents = page.dict.get("Contents");
    if (!contents) return;
    cos::Array entries;
    if (const cos::Array* direct = contents->as_array()) {
        entries = *direct;
    } else if (contents->is_reference()) {
        const cos::ObjectRef target = document.get_object(contents->as_reference()->number);
        if (const cos::Array* array = target->as_array())
            entries = *array;
        else
            entries.push_back(*contents);
    } else {
        entries.push_back(*contents);
    }
    const double page_unit = content::page_user_unit(page.dict, document);
    for (const Object& entry : entries) {
        const cos::ObjectRef object = entry.is_reference() ? document.get_object(entry.as_reference()->number)
                                                           : cos::make_ref(entry);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) continue;
        const auto mark = dict->get_name(kMarkKey);
        if (!mark) continue;
        if (auto kind = decoration_of_mark(*mark)) note_decoration(additions, *kind);
        if (!entry.is_reference() || *mark != kAddedMark) continue;
        const Object* value = dict->get(kAddedKey);
        if (!value) continue;
        const cos::ObjectRef params_object = document.resolve(*value);
        const Dictionary* params = params_object->as_dictionary();
        if (!params || params_object->as_stream()) continue;
        std::optional<AddedItem> item = read_added_item(document, *params);
        if (!item) continue;
        const Object* behind = dict->get(kBehindKey);
        additions.items.push_back({rescaled(std::move(*item), page_unit / recorded_user_unit(*params)), index,
                                   *entry.as_reference(), behind && behind->as_bool() == true});
    }
}

PageAdditions collect_added_items(const cos::Document& document) {
    PageAdditions additions;
    const std::vector<content::PageRef> pages = content::list_pages(document);
    for (std::size_t i = 0; i < pages.size(); ++i) scan_page_additions(document, pages[i], i, additions);
    return additions;
}

std::vector<ListedAddedItem> list_added_items(const cos::Document& document) {
    return collect_added_items(document).items;
}

std::vector<ListedAddedItem> items_on_page(std::span<const ListedAddedItem> items, std::uint64_t page) {
    std::vector<ListedAddedItem> out;
    for (const ListedAddedItem& item : items)
        if (item.page == page) out.push_back(item);
    return out;
}

EditResult<ListedAddedItem> find_added_item(const cos::Document& document, std::uint64_t page, std::uint64_t index) {
    const auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(no_such_item(page, index));
    PageAdditions additions;
    scan_page_additions(document, *entry, page, additions);
    if (index >= additions.items.size()) return std::unexpected(no_such_item(page, index));
    return std::move(additions.items[static_cast<std::size_t>(index)]);
}

EditResult<std::uint64_t> add_added_item(cos::Document& document, std::uint64_t page, const AddedItem& item,
                                         const ScriptFaces& faces) {
    if (auto written = write_added_item(document, page, item, std::nullopt, faces); !written)
        return std::unexpected(written.error());
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    PageAdditions additions;
    scan_page_additions(document, *entry, page, additions);
    return additions.items.empty() ? 0 : additions.items.size() - 1;
}

EditResult<void> update_added_item(cos::Document& document, std::uint64_t page, std::uint64_t index,
                                   const AddedItem& item, const ScriptFaces& faces) {
    auto found = find_added_item(document, page, index);
    if (!found) return std::unexpected(found.error());
    if (found->item.is_text() != item.is_text()) return edit_failure("an item can't change between text and image");
    auto written = write_added_item(document, page, item, found->stream, faces);
    if (!written) return std::unexpected(written.error());
    return {};
}

EditResult<void> set_added_item_behind(cos::Document& document, std::uint64_t page, std::uint64_t index, bool behind) {
    auto found = find_added_item(document, page, index);
    if (!found) return std::unexpected(found.error());
    auto entry = page_entry_at(document, page);
    if (!entry) return edit_failure("the page no longer exists");
    auto listed = page_content_list(document, *entry);
    if (!listed) return std::unexpected(listed.error());
    cos::Array list = std::move(*listed);
    const auto at = std::find_if(list.begin(), list.end(), [&](const Object& e) { return refers_to(e, found->stream); });
    if (at == list.end()) return edit_failure("the content stream is missing");
    list.erase(at);
    const cos::ObjectRef stored = document.get_object(found->stream.number);
    if (!stored->as_stream()) return edit_failure("the added content is not a stream");
    Object moved = *stored;
    moved.as_dictionary_mut()->set(std::string(kBehindKey), Object::boolean(behind));
    auto id = detail::add_new_object(document, std::move(moved));
    if (!id) return std::unexpected(id.error());
    if (behind)
        list.insert(list.begin(), Object::reference(*id));
    else
        list.push_back(Object::reference(*id));
    return store_contents(document, *entry, std::move(list));
}

EditResult<void> delete_added_item(cos::Document& document, std::uint64_t page, std::uint64_t index) {
    auto found = find_added_item(document, page, index);
    if (!found) return std::unexpected(found.error());
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    auto listed = page_content_list(document, *entry);
    if (!listed) return std::unexpected(listed.error());
    cos::Array kept;
    for (Object& e : *listed)
        if (!refers_to(e, found->stream)) kept.push_back(std::move(e));
    const std::vector<std::string> names = shaped_font_names_in(document, found->stream);
    std::optional<Dictionary> pruned;
    const Object* resources = entry->dict.get("Resources");
    if (resources && !names.empty())
        if (const Dictionary* direct = resources->as_dictionary(); direct && !resources->as_stream()) {
            pruned = *direct;
            prune_font_resources(document, *pruned, names);
        }
    return update_dictionary_object(document, entry->id, [&](Dictionary& dict) {
        dict.set("Contents", Object::array(std::move(kept)));
        if (pruned) dict.set("Resources", Object::from_dictionary(std::move(*pruned)));
    });
}

}  // namespace zantorel::edit
