#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/redact/objects.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;

constexpr std::array<std::string_view, 11> kPaintingOperators = {"B", "B*", "b", "b*", "F", "f", "f*", "S", "s", "sh", "Do"};

bool non_empty_string(const Object& object) {
    const cos::PdfString* s = object.as_string();
    return s && !s->bytes.empty();
}

bool operation_paints(const content::Operation& op) {
    if (op.inline_image) return true;
    if (std::ranges::find(kPaintingOperators, op.op) != kPaintingOperators.end()) return true;
    if (op.is("Tj") || op.is("'") || op.is("\""))
        return !op.operands.empty() && non_empty_string(op.operands.back());
    if (op.is("TJ")) {
        const cos::Array* items = op.operands.empty() ? nullptr : op.operands.front().as_array();
        return items && std::ranges::any_of(*items, non_empty_string);
    }
    return false;
}

// The MCID a BDC opens, when its property list has one.
std::optional<Mcid> opened_mcid(const cos::Document& document, const content::Operation& op,
                                const Dictionary& resources) {
    if (op.operands.size() < 2) return std::nullopt;
    const Object& list = op.operands[1];
    std::optional<Dictionary> properties;
    if (const auto name = list.as_name()) {
        const Object* all = resources.get("Properties");
        const auto table = all ? document.resolved_dictionary(*all) : std::nullopt;
        const Object* entry = table ? table->get(*name) : nullptr;
        if (entry) properties = document.resolved_dictionary(*entry);
    } else {
        properties = document.resolved_dictionary(list);
    }
    if (!properties) return std::nullopt;
    return properties->get_integer("MCID");
}

std::optional<Dictionary> loaded_dictionary(const cos::Document& document, const Object& value) {
    return document.resolved_dictionary(value);
}

// The kids of an element: the items of K when it resolves to an array, else K itself.
std::vector<Object> kids_of(const cos::Document& document, const Dictionary& element, bool* was_array = nullptr) {
    if (was_array) *was_array = false;
    const Object* k = element.get("K");
    if (!k) return {};
    const cos::ObjectRef resolved = document.resolve(*k);
    if (const cos::Array* items = resolved->as_array()) {
        if (was_array) *was_array = true;
        return *items;
    }
    return {*k};
}

struct WalkItem {
    Object item;
    std::optional<cos::ObjectId> page;
};

struct ListedElement {
    cos::ObjectId id;
    Dictionary dict;
    std::optional<cos::ObjectId> page;
    bool has_changed = false;
};

// Every structure element reachable from the root through references, in walk order,
// with its dictionary and page; each referenced object is examined once, at most
// kMaxStructureReferences of them.
template <class Visit>
void walk_elements(const cos::Document& document, const Dictionary& root, Visit&& visit) {
    std::vector<WalkItem> stack;
    std::unordered_set<cos::ObjectId> visited;
    if (const Object* k = root.get("K")) stack.push_back({*k, std::nullopt});
    const auto push_items = [&](const cos::Array& items, const std::optional<cos::ObjectId>& inherited) {
        for (const Object& item : items) stack.push_back({item, inherited});
    };
    while (!stack.empty()) {
        WalkItem current = std::move(stack.back());
        stack.pop_back();
        if (const cos::Array* items = current.item.as_array()) {
            push_items(*items, current.page);
            continue;
        }
        const auto id = current.item.as_reference();
        if (!id) continue;
        if (!visited.insert(*id).second || visited.size() > kMaxStructureReferences) continue;
        const cos::ObjectRef object = document.get_object(id->number);
        if (const cos::Array* items = object->as_array()) {
            push_items(*items, current.page);
            continue;
        }
        const Dictionary* dict = object->as_dictionary();
        if (!dict || !dict->contains_key("S")) continue;
        const std::optional<cos::ObjectId> element_page =
            dict->get_reference("Pg") ? dict->get_reference("Pg") : current.page;
        const std::vector<Object> kids = kids_of(document, *dict);
        visit(*id, *dict, element_page, kids);
        for (const Object& kid : kids) stack.push_back({kid, element_page});
    }
}

// The element listed for rewriting, when it is.
std::optional<ListedElement> listed(const cos::Document& document, cos::ObjectId id, const Dictionary& dict,
                                    const std::optional<cos::ObjectId>& element_page, const std::vector<Object>& kids,
                                    cos::ObjectId page, const ContentOwner& owner,
                                    const MarkedContentChanges& changes) {
    bool has_changed = false, names_any = false;
    for (const Object& kid : kids) {
        const auto mcid = marked_content_id_of_kid(document, kid, element_page, page, owner);
        if (!mcid) continue;
        names_any = true;
        if (changes.changed.contains(*mcid)) has_changed = true;
    }
    const bool form = owner.kind == ContentOwner::Kind::FormXObject;
    if (!has_changed && !(form && names_any)) return std::nullopt;
    return ListedElement{id, dict, element_page, has_changed};
}

std::vector<ListedElement> listed_elements(const cos::Document& document, const Dictionary& root, cos::ObjectId page,
                                           const ContentOwner& owner, const MarkedContentChanges& changes) {
    std::vector<ListedElement> out;
    walk_elements(document, root, [&](cos::ObjectId id, const Dictionary& dict,
                                      const std::optional<cos::ObjectId>& element_page, const std::vector<Object>& kids) {
        if (auto element = listed(document, id, dict, element_page, kids, page, owner, changes))
            out.push_back(std::move(*element));
    });
    return out;
}

std::vector<ListedElement> listed_from_index(const cos::Document& document, const StructureIndex& index,
                                             cos::ObjectId page, const ContentOwner& owner,
                                             const MarkedContentChanges& changes) {
    std::vector<ListedElement> out;
    for (const StructureIndex::Element& e : index.on_page(page)) {
        const cos::ObjectRef object = document.get_object(e.id.number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict || !dict->contains_key("S")) continue;
        if (auto element = listed(document, e.id, *dict, e.page, kids_of(document, *dict), page, owner, changes))
            out.push_back(std::move(*element));
    }
    return out;
}

std::optional<Dictionary> structure_root(const cos::Document& document) {
    const auto catalog_id = document.catalog_id();
    if (!catalog_id) return std::nullopt;
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const Dictionary* catalog_dict = catalog->as_dictionary();
    const Object* root_value = catalog_dict ? catalog_dict->get("StructTreeRoot") : nullptr;
    return root_value ? loaded_dictionary(document, *root_value) : std::nullopt;
}

// Stm (and StmOwn when it named the old stream) pointed at the copy, in a direct reference dictionary.
void repoint_direct(Dictionary& mcr, const ContentOwner& owner) {
    const bool own_was_old = mcr.get_reference("StmOwn") == owner.old_id;
    mcr.set("Stm", Object::reference(owner.new_id));
    if (own_was_old) mcr.set("StmOwn", Object::reference(owner.new_id));
}

cos::CosResult<bool> rewrite_listed(cos::Document& document, const ListedElement& element, cos::ObjectId page,
                                    const ContentOwner& owner, const MarkedContentChanges& changes) {
    bool k_was_array = false;
    const std::vector<Object> kids = kids_of(document, element.dict, &k_was_array);
    cos::Array kept;
    const bool form = owner.kind == ContentOwner::Kind::FormXObject;
    for (const Object& kid : kids) {
        const auto mcid = marked_content_id_of_kid(document, kid, element.page, page, owner);
        if (mcid && changes.emptied.contains(*mcid)) continue;
        Object copy = kid;
        if (form && mcid) {
            if (const auto ref = kid.as_reference()) {
                auto stored = update_dictionary(document, *ref,
                                                change::RepointMarkedContentReference{owner.new_id, owner.old_id});
                if (!stored) return std::unexpected(stored.error());
            } else if (Dictionary* mcr = copy.as_dictionary_mut()) {
                repoint_direct(*mcr, owner);
            }
        }
        kept.push_back(std::move(copy));
    }
    auto stored = update_dictionary(document, element.id,
                                    change::RewriteStructureElement{std::move(kept), element.has_changed, k_was_array});
    if (!stored) return std::unexpected(stored.error());
    if (!element.has_changed) return false;
    const cos::ObjectRef now = document.get_object(element.id.number);
    const Dictionary* dict = now->as_dictionary();
    return !dict || !(*dict == element.dict);
}

}  // namespace

std::optional<MarkedContentMap> marked_content_by_id(const cos::Document& document, base::ByteView content,
                                                     const cos::Dictionary& resources) {
    MarkedContentMap map;
    std::vector<std::optional<Mcid>> stack;
    const content::ParsedContent parsed = content::parse_content(content);
    for (const content::Operation& op : parsed.operations) {
        if (op.is("EMC")) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (op.is("BMC") || op.is("BDC")) {
            if (stack.size() == kMaxMarkedContentNesting) return std::nullopt;
            const auto mcid = op.is("BDC") ? opened_mcid(document, op, resources) : std::nullopt;
            if (mcid) map.try_emplace(*mcid);
            stack.push_back(mcid);
            continue;
        }
        if (std::ranges::none_of(stack, [](const auto& m) { return m.has_value(); })) continue;
        const base::ByteVec bytes = content::write_content(std::span(&op, 1));
        const bool paints = operation_paints(op);
        for (const auto& mcid : stack) {
            if (!mcid) continue;
            MarkedContentRecord& record = map[*mcid];
            record.length += bytes.size();
            record.digest = crypt::sha256({base::ByteView(record.digest), base::ByteView(bytes)});
            record.paints = record.paints || paints;
        }
    }
    return map;
}

std::optional<MarkedContentChanges> compare_marked_content(const cos::Document& document,
                                                           const cos::Dictionary& resources, base::ByteView before,
                                                           base::ByteView after) {
    const auto old_map = marked_content_by_id(document, before, resources);
    const auto new_map = marked_content_by_id(document, after, resources);
    if (!old_map || !new_map) return std::nullopt;
    MarkedContentChanges changes;
    for (const auto& [mcid, record] : *old_map) {
        const auto now = new_map->find(mcid);
        if (now == new_map->end()) {
            changes.changed.insert(mcid);
            changes.emptied.insert(mcid);
            continue;
        }
        if (now->second.length != record.length || now->second.digest != record.digest) changes.changed.insert(mcid);
        if (!now->second.paints) changes.emptied.insert(mcid);
    }
    return changes;
}

std::optional<Mcid> marked_content_id_of_kid(const cos::Document& document, const cos::Object& kid,
                                             const std::optional<cos::ObjectId>& element_page, cos::ObjectId page,
                                             const ContentOwner& owner) {
    const cos::ObjectRef resolved = document.resolve(kid);
    if (const auto number = resolved->as_integer(); number && resolved->kind() == cos::ObjectKind::Integer) {
        if (element_page == page && owner.kind == ContentOwner::Kind::PageContent) return *number;
        return std::nullopt;
    }
    const Dictionary* dict = resolved->kind() == cos::ObjectKind::Dictionary ? resolved->as_dictionary() : nullptr;
    if (!dict || dict->get_name("Type") != "MCR") return std::nullopt;
    const std::optional<cos::ObjectId> own_page = dict->get_reference("Pg") ? dict->get_reference("Pg") : element_page;
    if (own_page != page) return std::nullopt;
    if (const Object* stm = dict->get("Stm")) {
        if (owner.kind != ContentOwner::Kind::FormXObject || stm->as_reference() != owner.old_id) return std::nullopt;
    } else if (owner.kind != ContentOwner::Kind::PageContent) {
        return std::nullopt;
    }
    return dict->get_integer("MCID");
}

const std::vector<StructureIndex::Element>& StructureIndex::on_page(cos::ObjectId page) const {
    static const std::vector<Element> none;
    const auto found = by_page_.find(page);
    return found == by_page_.end() ? none : found->second;
}

void StructureIndex::build_once(const cos::Document& document) {
    if (built_) return;
    built_ = true;
    const auto root = structure_root(document);
    if (!root) return;
    walk_elements(document, *root, [&](cos::ObjectId id, const Dictionary&,
                                       const std::optional<cos::ObjectId>& element_page, const std::vector<Object>& kids) {
        std::vector<cos::ObjectId> pages;
        if (element_page) pages.push_back(*element_page);
        for (const Object& kid : kids) {
            const cos::ObjectRef resolved = document.resolve(kid);
            const Dictionary* mcr = resolved->kind() == cos::ObjectKind::Dictionary ? resolved->as_dictionary() : nullptr;
            const auto own = mcr && mcr->get_name("Type") == "MCR" ? mcr->get_reference("Pg") : std::nullopt;
            if (own && std::ranges::find(pages, *own) == pages.end()) pages.push_back(*own);
        }
        for (const cos::ObjectId& page : pages) by_page_[page].push_back({id, element_page});
    });
}

cos::CosResult<std::uint64_t> clean_structure_tree(cos::Document& document, cos::ObjectId page,
                                                   const ContentOwner& owner, const MarkedContentChanges& changes,
                                                   StructureIndex* index) {
    if (owner.kind == ContentOwner::Kind::PageContent && changes.changed.empty()) return 0;
    std::vector<ListedElement> elements;
    if (index) {
        index->build_once(document);
        elements = listed_from_index(document, *index, page, owner, changes);
    } else {
        const auto root = structure_root(document);
        if (!root) return 0;
        elements = listed_elements(document, *root, page, owner, changes);
    }
    std::uint64_t count = 0;
    for (const ListedElement& element : elements) {
        auto differs = rewrite_listed(document, element, page, owner, changes);
        if (!differs) return std::unexpected(differs.error());
        count += *differs;
    }
    return count;
}

}  // namespace zantorel::redact

namespace zantorel::redact {

namespace {

// An OBJR kid (by reference or direct) whose Obj names a removed annotation.
bool names_removed_annotation(const cos::Document& document, const cos::Object& kid,
                              std::span<const cos::ObjectId> removed) {
    const cos::ObjectRef followed = document.resolve(kid);
    const cos::Dictionary* dict = followed->as_dictionary();
    if (!dict || dict->get_name("Type") != "OBJR") return false;
    const auto target = dict->get_reference("Obj");
    return target && std::ranges::find(removed, *target) != removed.end();
}

}  // namespace

cos::CosResult<std::uint64_t> drop_annotation_references(cos::Document& document,
                                                         std::span<const cos::ObjectId> removed) {
    if (removed.empty()) return 0;
    const auto catalog = document.catalog_id();
    if (!catalog) return 0;
    const cos::ObjectRef root_object = document.get_object(catalog->number);
    const cos::Dictionary* root = root_object->as_dictionary();
    const auto tree = root ? root->get_reference("StructTreeRoot") : std::nullopt;
    if (!tree) return 0;
    std::uint64_t changed = 0, looked_at = 0;
    std::unordered_set<cos::ObjectId> seen;
    std::vector<cos::ObjectId> stack{*tree};
    while (!stack.empty() && looked_at < kMaxStructureReferences) {
        const cos::ObjectId id = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second) continue;
        const cos::ObjectRef object = document.get_object(id.number);
        const cos::Dictionary* element = object->as_dictionary();
        const cos::Object* k = element ? element->get("K") : nullptr;
        if (!k) continue;
        const cos::ObjectRef kids_object = document.resolve(*k);
        const cos::Array* array = kids_object->as_array();
        const cos::Array kids = array ? *array : cos::Array{*k};
        cos::Array kept;
        for (const cos::Object& kid : kids) {
            ++looked_at;
            if (names_removed_annotation(document, kid, removed)) continue;
            kept.push_back(kid);
            if (const auto child = kid.as_reference()) stack.push_back(*child);
        }
        if (kept.size() == kids.size()) continue;
        change::RewriteStructureElement rewrite{std::move(kept), false, array != nullptr};
        if (auto stored = update_dictionary(document, id, rewrite); !stored) return std::unexpected(stored.error());
        ++changed;
    }
    return changed;
}

}  // namespace zantorel::redact
