#include "zantorel/redact/objects.hpp"

#include <algorithm>

#include "zantorel/edit/lib.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;

void set_or_remove_annots(Dictionary& dict, const cos::Array& items) {
    if (items.empty())
        dict.remove("Annots");
    else
        dict.set("Annots", Object::array(items));
}

struct Apply {
    Dictionary& dict;

    void operator()(const change::SetAnnots& c) const { dict.set("Annots", Object::array(c.items)); }
    void operator()(const change::SetResources& c) const { dict.set("Resources", c.object); }
    void operator()(const change::RemoveResources&) const { dict.remove("Resources"); }
    void operator()(const change::SetContentsAndResources& c) const {
        dict.set("Contents", Object::array(c.items));
        dict.set("Resources", Object::from_dictionary(c.resources));
    }
    void operator()(const change::SetOrRemoveAnnots& c) const { set_or_remove_annots(dict, c.items); }
    void operator()(const change::RemoveXfaEntries&) const {
        dict.remove("XFA");
        dict.remove("ZTXfaLayout");
    }
    void operator()(const change::RemoveNeedsRendering&) const { dict.remove("NeedsRendering"); }
    void operator()(const change::SetAcroForm& c) const {
        dict.set("AcroForm", Object::from_dictionary(c.acroform));
        dict.remove("NeedsRendering");
    }
    void operator()(const change::RemoveAcroForm&) const { dict.remove("AcroForm"); }
    void operator()(const change::RemoveActions&) const {
        dict.remove("AA");
        dict.remove("A");
    }
    void operator()(const change::RemoveEntry& c) const { dict.remove(c.key); }
    void operator()(const change::RemovePageRemnants&) const {
        dict.remove("Thumb");
        dict.remove("PieceInfo");
    }
    void operator()(const change::StripPageEntries& c) const {
        set_or_remove_annots(dict, c.items);
        if (c.piece_info) dict.remove("PieceInfo");
        if (c.metadata) dict.remove("Metadata");
        if (c.actions) dict.remove("AA");
    }
    void operator()(const change::RepointMarkedContentReference& c) const {
        const bool own_was_old = dict.get_reference("StmOwn") == c.old_id;
        dict.set("Stm", Object::reference(c.new_id));
        if (own_was_old) dict.set("StmOwn", Object::reference(c.new_id));
    }
    void operator()(const change::RewriteStructureElement& c) const {
        if (c.has_changed) {
            dict.remove("Alt");
            dict.remove("ActualText");
            dict.remove("E");
        }
        if (c.k_was_array)
            dict.set("K", Object::array(c.kept_kids));
        else if (!c.kept_kids.empty())
            dict.set("K", c.kept_kids.front());
        else
            dict.remove("K");
    }
};

bool contains_id(std::span<const cos::ObjectId> list, const cos::ObjectId& id) {
    return std::ranges::find(list, id) != list.end();
}

}  // namespace

cos::CosResult<void> update_dictionary(cos::Document& document, cos::ObjectId id, const DictionaryChange& change) {
    auto stored = edit::update_dictionary_object(document, id, [&](Dictionary& dict) { std::visit(Apply{dict}, change); });
    if (stored) return {};
    if (const cos::CosError* error = stored.error().cos_error()) return std::unexpected(*error);
    return std::unexpected(cos::CosError::not_dictionary(id));
}

bool keep_annotation_reference(const cos::Document& document, std::span<const cos::ObjectId> removed,
                               const cos::Object& item) {
    const auto id = item.as_reference();
    if (!id) return true;
    if (contains_id(removed, *id)) return false;
    const cos::ObjectRef annotation = document.get_object(id->number);
    const Dictionary* dict = annotation->as_dictionary();
    const auto parent = dict ? dict->get_reference("Parent") : std::nullopt;
    return !(parent && contains_id(removed, *parent));
}

bool page_inherits_resources(const cos::Document& document, const content::PageRef& page) {
    if (!page.dict.contains_key("Resources")) return false;
    const cos::ObjectRef own = document.get_object(page.id.number);
    const Dictionary* dict = own->as_dictionary();
    return dict && !dict->contains_key("Resources");
}

bool is_not_redaction_overlay(const cos::Document& document, const cos::Object& item) {
    const cos::ObjectRef object = document.resolve(item);
    const Dictionary* dict = object->as_dictionary();
    return !(dict && dict->get_name("ZTMark") == "Redaction");
}

std::optional<content::Operation> first_non_clipping_operation(std::span<const content::Operation> operations) {
    for (const content::Operation& op : operations)
        if (!op.is("W") && !op.is("W*")) return op;
    return std::nullopt;
}

std::vector<cos::ObjectId> ids_not_in(std::span<const cos::ObjectId> ids, std::span<const cos::ObjectId> list) {
    std::vector<cos::ObjectId> out;
    for (const cos::ObjectId& id : ids)
        if (!contains_id(list, id)) out.push_back(id);
    return out;
}

std::vector<cos::ObjectId> ids_in(std::span<const cos::ObjectId> ids, std::span<const cos::ObjectId> list) {
    std::vector<cos::ObjectId> out;
    for (const cos::ObjectId& id : ids)
        if (contains_id(list, id)) out.push_back(id);
    return out;
}

std::uint64_t count_name_tree(const cos::Document& document, const cos::Dictionary& node, std::uint64_t depth) {
    if (depth > kMaxNameTreeDepth) return 0;
    std::uint64_t count = 0;
    if (const Object* names = node.get("Names")) {
        const cos::ObjectRef array = document.resolve(*names);
        if (const cos::Array* items = array->as_array()) count += items->size() / 2;
    }
    if (const Object* kids = node.get("Kids")) {
        const cos::ObjectRef array = document.resolve(*kids);
        if (const cos::Array* items = array->as_array()) count += sum_name_tree_kids(document, *items, depth);
    }
    return count;
}

std::uint64_t sum_name_tree_kids(const cos::Document& document, const cos::Array& kids, std::uint64_t depth) {
    std::uint64_t sum = 0;
    for (const Object& kid : kids) {
        const cos::ObjectRef node = document.resolve(kid);
        if (const Dictionary* dict = node->as_dictionary()) sum += count_name_tree(document, *dict, depth + 1);
    }
    return sum;
}

std::unordered_map<cos::ObjectId, std::uint64_t> index_by_object_id(std::span<const content::PageRef> pages,
                                                                     std::uint64_t first) {
    std::unordered_map<cos::ObjectId, std::uint64_t> index;
    for (std::size_t i = 0; i < pages.size(); ++i) index[pages[i].id] = first + i;
    return index;
}

}  // namespace zantorel::redact
