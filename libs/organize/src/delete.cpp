#include "zantorel/organize/delete.hpp"

#include <algorithm>
#include <unordered_set>

#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/outline.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

// The elements of an array value, following one reference.
Array array_of(const Document& doc, const Object* value) {
    if (!value) return {};
    const cos::ObjectRef resolved = doc.resolve(*value);
    if (const Array* array = resolved->as_array()) return *array;
    return {};
}

std::vector<ObjectId> reference_elements(const Document& doc, const Dictionary& dict, std::string_view key) {
    std::vector<ObjectId> out;
    for (const Object& element : array_of(doc, dict.get(key)))
        if (auto id = element.as_reference()) out.push_back(*id);
    return out;
}

Array without_reference(const Array& array, ObjectId id) {
    Array out;
    const Object self = Object::reference(id);
    for (const Object& element : array)
        if (element != self) out.push_back(element);
    return out;
}

bool holds(const Array& array, ObjectId id) {
    return std::find(array.begin(), array.end(), Object::reference(id)) != array.end();
}

std::optional<Dictionary> dictionary_of(const Document& doc, ObjectId id) {
    const cos::ObjectRef object = doc.get_object(id.number);
    if (const Dictionary* dict = object->as_dictionary()) return *dict;
    return std::nullopt;
}

// Takes a field object out of the catalog's AcroForm Fields.
OrganizeResult<void> detach_from_fields(Document& doc, ObjectId id) {
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return {};
    const std::optional<Dictionary> cat = dictionary_of(doc, *catalog);
    if (!cat) return {};
    const Object* acroform = cat->get("AcroForm");
    if (!acroform) return {};
    if (acroform->kind() == cos::ObjectKind::Dictionary) {
        Dictionary form = *acroform->as_dictionary();
        const Array fields = array_of(doc, form.get("Fields"));
        if (!holds(fields, id)) return {};
        form.set("Fields", Object::array(without_reference(fields, id)));
        if (auto set = set_acroform(doc, *catalog, std::move(form)); !set) return std::unexpected(set.error());
        return {};
    }
    const std::optional<ObjectId> form_id = acroform->as_reference();
    if (!form_id) return {};
    const std::optional<Dictionary> form = dictionary_of(doc, *form_id);
    if (!form) return {};
    const Array fields = array_of(doc, form->get("Fields"));
    if (!holds(fields, id)) return {};
    if (auto set = set_fields(doc, *form_id, without_reference(fields, id)); !set) return std::unexpected(set.error());
    return {};
}

// Detaches the widgets (and the fields they leave empty) from the form.
OrganizeResult<void> detach_widgets(Document& doc, std::vector<ObjectId> work, const std::unordered_set<ObjectId>& still_listed) {
    std::unordered_set<ObjectId> done;
    while (!work.empty()) {
        const ObjectId id = work.back();
        work.pop_back();
        if (still_listed.contains(id) || !done.insert(id).second) continue;
        const std::optional<Dictionary> dict = dictionary_of(doc, id);
        const std::optional<ObjectId> parent = dict ? dict->get_reference("Parent") : std::nullopt;
        if (!parent) {
            if (auto detached = detach_from_fields(doc, id); !detached) return detached;
            continue;
        }
        const std::optional<Dictionary> parent_dict = dictionary_of(doc, *parent);
        if (!parent_dict) continue;
        const Array kids = array_of(doc, parent_dict->get("Kids"));
        if (!holds(kids, id)) continue;
        Array remaining = without_reference(kids, id);
        if (remaining.empty()) work.push_back(*parent);
        if (auto set = set_kids(doc, *parent, std::move(remaining)); !set) return std::unexpected(set.error());
    }
    return {};
}

// The explicit destination array behind a destination (one reference followed, a D
// dictionary unwrapped).
std::optional<Array> explicit_destination(const Document& doc, const Object& destination) {
    const cos::ObjectRef resolved = doc.resolve(destination);
    if (const Array* array = resolved->as_array()) return *array;
    if (resolved->kind() != cos::ObjectKind::Dictionary) return std::nullopt;
    const Object* d = resolved->as_dictionary()->get("D");
    if (!d) return std::nullopt;
    const cos::ObjectRef inner = doc.resolve(*d);
    if (const Array* array = inner->as_array()) return *array;
    return std::nullopt;
}

struct NodeDictionary {
    Dictionary dict;
    bool changed = false;
};

// Drops the pairs of a node's own Names that lead to deleted pages.
NodeDictionary prune_node_names(const Document& doc, Dictionary dict, const IdSet& deleted,
                                NameSet& removed_names) {
    const Array names = array_of(doc, dict.get("Names"));
    Array kept;
    std::size_t i = 0;
    for (; i + 1 < names.size(); i += 2) {
        if (destination_targets_pages(doc, names[i + 1], deleted)) {
            const cos::ObjectRef key = doc.resolve(names[i]);
            if (const cos::PdfString* s = key->as_string()) removed_names.insert(s->bytes);
            continue;
        }
        kept.push_back(names[i]);
        kept.push_back(names[i + 1]);
    }
    if (i < names.size()) kept.push_back(names[i]);
    const bool changed = kept.size() < names.size();
    if (changed) dict.set("Names", Object::array(std::move(kept)));
    return {std::move(dict), changed};
}

// The references of the removal list: (object, key).
using Removal = std::pair<ObjectId, std::string>;

void check_candidate(const Document& doc, ObjectId id, const NameSet& removed_names,
                     const IdSet& deleted, std::vector<Removal>& removals) {
    const std::optional<Dictionary> dict = dictionary_of(doc, id);
    if (!dict) return;
    if (const Object* dest = dict->get("Dest"); dest && destination_targets_removed(doc, *dest, removed_names, deleted))
        removals.emplace_back(id, "Dest");
    if (const Object* a = dict->get("A")) {
        const cos::ObjectRef action = doc.resolve(*a);
        const Dictionary* action_dict = action->as_dictionary();
        if (action_dict && action_dict->get_name("S") == "GoTo") {
            const Object* d = action_dict->get("D");
            if (d && destination_targets_removed(doc, *d, removed_names, deleted)) removals.emplace_back(id, "A");
        }
    }
}

}  // namespace

bool destination_targets_pages(const Document& doc, const Object& destination, const IdSet& deleted) {
    const std::optional<Array> array = explicit_destination(doc, destination);
    if (!array || array->empty()) return false;
    const std::optional<ObjectId> page = array->front().as_reference();
    return page && deleted.contains(*page);
}

bool destination_targets_removed(const Document& doc, const Object& destination,
                                 const NameSet& removed_names, const IdSet& deleted) {
    const cos::ObjectRef resolved = doc.resolve(destination);
    std::optional<std::string_view> name;
    if (const cos::PdfString* s = resolved->as_string()) name = s->bytes;
    else name = resolved->as_name();
    if (name) return removed_names.contains(std::string(*name));
    return destination_targets_pages(doc, destination, deleted);
}

bool prune_dests_dictionary(const Document& doc, Dictionary& dests, const IdSet& deleted,
                            NameSet& removed_names) {
    std::vector<std::string> selected;
    for (const auto& [key, value] : dests) {
        const cos::ObjectRef resolved = doc.resolve(value);
        if (resolved->kind() == cos::ObjectKind::String || resolved->kind() == cos::ObjectKind::Name) continue;
        if (destination_targets_pages(doc, value, deleted)) selected.push_back(key);
    }
    for (const std::string& key : selected) dests.remove(key);
    removed_names.insert(selected.begin(), selected.end());
    return !selected.empty();
}

OrganizeResult<std::optional<Dictionary>> prune_name_tree(Document& doc, const Object& root,
                                                          const IdSet& deleted,
                                                          NameSet& removed_names) {
    std::optional<Dictionary> inline_result;
    std::vector<ObjectId> work;
    std::unordered_set<ObjectId> visited;
    auto queue_kids = [&](const Dictionary& node) {
        const std::vector<ObjectId> kids = reference_elements(doc, node, "Kids");
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back(*it);
    };
    if (root.kind() == cos::ObjectKind::Dictionary) {
        NodeDictionary node = prune_node_names(doc, *root.as_dictionary(), deleted, removed_names);
        queue_kids(node.dict);
        if (node.changed) inline_result = std::move(node.dict);
    } else if (auto id = root.as_reference()) {
        work.push_back(*id);
    } else {
        return std::optional<Dictionary>();
    }
    while (!work.empty()) {
        const ObjectId id = work.back();
        work.pop_back();
        if (!visited.insert(id).second) continue;
        std::optional<Dictionary> dict = dictionary_of(doc, id);
        if (!dict) continue;
        NodeDictionary node = prune_node_names(doc, std::move(*dict), deleted, removed_names);
        queue_kids(node.dict);
        if (node.changed)
            if (auto stored = replace_dictionary(doc, id, std::move(node.dict)); !stored)
                return std::unexpected(stored.error());
    }
    return inline_result;
}

OrganizeResult<void> remove_page_references(Document& doc, const IdSet& deleted,
                                            const std::vector<PageEntry>& kept) {
    NameSet removed_names;
    const std::optional<ObjectId> catalog = doc.catalog_id();
    std::optional<Dictionary> cat = catalog ? dictionary_of(doc, *catalog) : std::nullopt;
    if (cat) {
        if (const Object* dests = cat->get("Dests")) {
            if (dests->kind() == cos::ObjectKind::Dictionary) {
                Dictionary copy = *dests->as_dictionary();
                if (prune_dests_dictionary(doc, copy, deleted, removed_names))
                    if (auto set = set_dests(doc, *catalog, std::move(copy)); !set) return std::unexpected(set.error());
            } else if (auto id = dests->as_reference()) {
                if (std::optional<Dictionary> copy = dictionary_of(doc, *id);
                    copy && prune_dests_dictionary(doc, *copy, deleted, removed_names))
                    if (auto set = replace_dictionary(doc, *id, std::move(*copy)); !set)
                        return std::unexpected(set.error());
            }
        }
        cat = dictionary_of(doc, *catalog);
        if (const Object* names = cat ? cat->get("Names") : nullptr) {
            if (names->kind() == cos::ObjectKind::Dictionary) {
                Dictionary names_dict = *names->as_dictionary();
                if (const Object* tree = names_dict.get("Dests")) {
                    auto pruned = prune_name_tree(doc, Object(*tree), deleted, removed_names);
                    if (!pruned) return std::unexpected(pruned.error());
                    if (*pruned) {
                        names_dict.set("Dests", Object::from_dictionary(std::move(**pruned)));
                        if (auto set = set_names(doc, *catalog, std::move(names_dict)); !set)
                            return std::unexpected(set.error());
                    }
                }
            } else if (auto id = names->as_reference()) {
                const std::optional<Dictionary> names_dict = dictionary_of(doc, *id);
                if (const Object* tree = names_dict ? names_dict->get("Dests") : nullptr) {
                    auto pruned = prune_name_tree(doc, Object(*tree), deleted, removed_names);
                    if (!pruned) return std::unexpected(pruned.error());
                    if (*pruned)
                        if (auto set = set_dests(doc, *id, std::move(**pruned)); !set) return std::unexpected(set.error());
                }
            }
        }
    }

    std::vector<ObjectId> candidates = outline_item_ids(doc);
    for (const PageEntry& page : kept)
        if (std::optional<Dictionary> dict = dictionary_of(doc, page.id))
            for (ObjectId id : reference_elements(doc, *dict, "Annots")) candidates.push_back(id);
    std::vector<Removal> removals;
    for (ObjectId id : candidates) check_candidate(doc, id, removed_names, deleted, removals);

    if (catalog && (cat = dictionary_of(doc, *catalog))) {
        if (const Object* open = cat->get("OpenAction")) {
            const cos::ObjectRef action = doc.resolve(*open);
            std::optional<Object> tested;
            if (action->kind() == cos::ObjectKind::Dictionary) {
                const Dictionary& dict = *action->as_dictionary();
                if (dict.get_name("S") == "GoTo" && dict.get("D")) tested = *dict.get("D");
            } else {
                tested = *open;
            }
            if (tested && destination_targets_removed(doc, *tested, removed_names, deleted))
                removals.emplace_back(*catalog, "OpenAction");
        }
    }
    for (const auto& [id, key] : removals)
        if (auto removed = remove_entry(doc, id, key); !removed) return std::unexpected(removed.error());
    return {};
}

OrganizeResult<void> delete_pages(Document& doc, std::span<const std::uint64_t> indexes) {
    auto pages = walk_page_tree_for(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    std::vector<bool> drop(pages->size(), false);
    for (std::uint64_t index : indexes) drop[index] = true;
    std::vector<PageEntry> kept;
    std::vector<ObjectId> deleted_order;
    IdSet deleted;
    for (std::size_t i = 0; i < pages->size(); ++i) {
        if (!drop[i]) {
            kept.push_back((*pages)[i]);
        } else if (deleted.insert((*pages)[i].id).second) {
            deleted_order.push_back((*pages)[i].id);
        }
    }
    if (kept.empty()) return std::unexpected(OrganizeError::last_page());
    if (auto rebuilt = rebuild_page_tree(doc, kept); !rebuilt) return rebuilt;

    // Widgets a kept page still lists (a further copy of a page shares them) stay.
    std::unordered_set<ObjectId> still_listed;
    for (const PageEntry& page : kept)
        if (std::optional<Dictionary> dict = dictionary_of(doc, page.id))
            for (ObjectId id : reference_elements(doc, *dict, "Annots")) still_listed.insert(id);
    std::vector<ObjectId> widgets;
    for (ObjectId page : deleted_order) {
        const std::optional<Dictionary> dict = dictionary_of(doc, page);
        if (!dict) continue;
        for (ObjectId id : reference_elements(doc, *dict, "Annots")) {
            const std::optional<Dictionary> annot = dictionary_of(doc, id);
            if (annot && annot->get_name("Subtype") == "Widget") widgets.push_back(id);
        }
    }
    if (auto detached = detach_widgets(doc, std::move(widgets), still_listed); !detached) return detached;
    if (auto cleaned = remove_page_references(doc, deleted, kept); !cleaned) return cleaned;
    for (ObjectId page : deleted_order) doc.remove_object(page.number, page.generation);
    return {};
}

}  // namespace zantorel::organize
