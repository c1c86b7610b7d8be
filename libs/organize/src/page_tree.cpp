#include "zantorel/organize/page_tree.hpp"

#include <unordered_set>
#include <utility>

#include "zantorel/organize/object_edits.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::string_view kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// A node that is not a page: Type Pages, or Kids without Type Page.
bool is_intermediate(const Dictionary& node) {
    const auto type = node.get_name("Type");
    if (type == "Pages") return true;
    return node.contains_key("Kids") && type != "Page";
}

// Gives the document a new, empty root and points the catalog at it.
OrganizeResult<ObjectId> replace_root_object(Document& doc) {
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return std::unexpected(OrganizeError::no_page_tree());
    Dictionary root;
    root.set("Type", Object::name("Pages"));
    root.set("Kids", Object::array({}));
    root.set("Count", Object::from_i64(0));
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(root));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto set = set_entry(doc, *catalog, "Pages", Object::reference(*id)); !set)
        return std::unexpected(set.error());
    return *id;
}

// The dictionary behind a kid of an intermediate node, or nothing when the kid is
// not a reference to a dictionary.
const Dictionary* kid_dictionary(const Document& doc, const Object& kid, std::optional<ObjectId>& id,
                                 cos::ObjectRef& holder) {
    id = kid.as_reference();
    if (!id) return nullptr;
    holder = doc.get_object(id->number);
    return holder->as_dictionary();
}

// The pages a node holds as its Count says: 1 for a page, Count for an intermediate
// node; nothing when the Count is missing or negative.
std::optional<std::uint64_t> stated_count(const Dictionary& node) {
    if (!is_intermediate(node)) return 1;
    const std::optional<std::int64_t> count = node.get_integer("Count");
    if (!count || *count < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*count);
}

void inherit_from(Dictionary& attributes, const Dictionary& node) {
    for (std::string_view key : kInheritedKeys)
        if (const Object* value = node.get(key)) attributes.set(std::string(key), *value);
}

// One intermediate node's kids with the pages each holds, when every kid is a
// reference to a dictionary with a usable Count, no kid repeats a node already seen
// and the counts add up to the node's own.
struct CountedKid {
    ObjectId id;
    std::uint64_t count = 0;
};

std::optional<std::vector<CountedKid>> counted_kids(const Document& doc, const Dictionary& node,
                                                    std::unordered_set<ObjectId>& seen) {
    const std::optional<std::uint64_t> total = stated_count(node);
    const Object* kids_value = node.get("Kids");
    if (!total || !kids_value) return std::nullopt;
    const cos::ObjectRef kids = doc.resolve(*kids_value);
    const cos::Array* array = kids->as_array();
    if (!array) return std::nullopt;
    std::vector<CountedKid> out;
    out.reserve(array->size());
    std::uint64_t sum = 0;
    for (const Object& kid : *array) {
        std::optional<ObjectId> id;
        cos::ObjectRef holder;
        const Dictionary* dict = kid_dictionary(doc, kid, id, holder);
        if (!dict || !seen.insert(*id).second) return std::nullopt;
        const std::optional<std::uint64_t> count = stated_count(*dict);
        if (!count || *count > *total - sum) return std::nullopt;
        sum += *count;
        out.push_back(CountedKid{*id, *count});
    }
    if (sum != *total) return std::nullopt;
    return out;
}

// The page at the index, reached from the root by the Counts; nothing when a Count on
// the path is missing or disagrees with the kids below it.
std::optional<PageEntry> descend_to_page(const Document& doc, ObjectId root, std::uint64_t index) {
    std::unordered_set<ObjectId> seen{root};
    ObjectId id = root;
    Dictionary attributes;
    for (;;) {
        const cos::ObjectRef node = doc.get_object(id.number);
        const Dictionary* dict = node->as_dictionary();
        if (!dict) return std::nullopt;
        inherit_from(attributes, *dict);
        if (!is_intermediate(*dict)) {
            if (index != 0) return std::nullopt;
            return PageEntry{id, std::move(attributes)};
        }
        auto kids = counted_kids(doc, *dict, seen);
        if (!kids) return std::nullopt;
        const CountedKid* next = nullptr;
        for (const CountedKid& kid : *kids) {
            if (index < kid.count) {
                next = &kid;
                break;
            }
            index -= kid.count;
        }
        if (!next) return std::nullopt;
        id = next->id;
    }
}

}  // namespace

OrganizeResult<ObjectId> page_tree_root(const Document& doc) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return std::unexpected(catalog.error());
    const std::optional<ObjectId> pages = catalog->dict.get_reference("Pages");
    if (!pages) return std::unexpected(OrganizeError::no_page_tree());
    return *pages;
}

OrganizeResult<std::vector<PageEntry>> walk_page_tree(const Document& doc) {
    auto root = page_tree_root(doc);
    if (!root) return std::unexpected(root.error());
    std::vector<PageEntry> pages;
    std::vector<std::pair<ObjectId, Dictionary>> stack;
    std::unordered_set<ObjectId> visited;
    stack.emplace_back(*root, Dictionary());
    while (!stack.empty()) {
        auto [id, inherited] = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(id).second || visited.size() > kMaxPageTreeNodes) continue;
        const cos::ObjectRef node = doc.get_object(id.number);
        const Dictionary* dict = node->as_dictionary();
        if (!dict) continue;
        Dictionary attributes = std::move(inherited);
        for (std::string_view key : kInheritedKeys)
            if (const Object* value = dict->get(key)) attributes.set(std::string(key), *value);
        if (!is_intermediate(*dict)) {
            pages.push_back(PageEntry{id, std::move(attributes)});
            continue;
        }
        const Object* kids_value = dict->get("Kids");
        if (!kids_value) continue;
        const cos::ObjectRef kids = doc.resolve(*kids_value);
        const cos::Array* array = kids->as_array();
        if (!array) continue;
        for (auto it = array->rbegin(); it != array->rend(); ++it)
            if (auto kid = it->as_reference()) stack.emplace_back(*kid, attributes);
    }
    return pages;
}

namespace {

// Most /Parent links followed up from one page.
constexpr std::size_t kMaxParentSteps = 256;

// The attributes a page inherits along its /Parent chain, when the chain reaches the
// root; nothing when it ends elsewhere, loops or runs too long.
std::optional<Dictionary> attributes_up_to_root(const Document& doc, ObjectId page, const Dictionary& page_dict,
                                                ObjectId root) {
    std::vector<cos::ObjectRef> chain;
    std::unordered_set<ObjectId> seen{page};
    std::optional<ObjectId> parent = page_dict.get_reference("Parent");
    while (parent && chain.size() < kMaxParentSteps && seen.insert(*parent).second) {
        cos::ObjectRef node = doc.get_object(parent->number);
        const Dictionary* dict = node->as_dictionary();
        if (!dict || !is_intermediate(*dict)) return std::nullopt;
        const bool at_root = *parent == root;
        parent = dict->get_reference("Parent");
        chain.push_back(std::move(node));
        if (at_root) {
            Dictionary attributes;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) inherit_from(attributes, *(*it)->as_dictionary());
            inherit_from(attributes, page_dict);
            return attributes;
        }
    }
    return std::nullopt;
}

}  // namespace

OrganizeResult<std::vector<PageEntry>> find_pages_of_damaged_tree(const Document& doc) {
    auto root = page_tree_root(doc);
    if (!root) return std::unexpected(root.error());
    auto pages = walk_page_tree(doc);
    if (!pages) return pages;
    std::unordered_set<ObjectId> listed;
    for (const PageEntry& page : *pages) listed.insert(page.id);
    for (const auto& [number, generation] : doc.object_generations()) {
        const ObjectId id{number, generation};
        if (listed.contains(id) || id == *root) continue;
        const cos::ObjectRef object = doc.get_object(number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict || dict->get_name("Type") != "Page") continue;
        if (auto attributes = attributes_up_to_root(doc, id, *dict, *root))
            pages->push_back(PageEntry{id, std::move(*attributes)});
    }
    return pages;
}

OrganizeResult<std::uint64_t> collect_pages(const Document& doc) {
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    return pages->size();
}

OrganizeResult<void> rebuild_page_tree(Document& doc, const std::vector<PageEntry>& pages) {
    auto root = page_tree_root(doc);
    if (!root) return std::unexpected(root.error());
    const Dictionary* root_dict = doc.get_object(root->number)->as_dictionary();
    if (root_dict && !is_intermediate(*root_dict)) {
        // The catalog names a page directly: that page cannot be its own parent.
        root = replace_root_object(doc);
        if (!root) return std::unexpected(root.error());
    }
    std::vector<ObjectId> ids;
    ids.reserve(pages.size());
    for (const PageEntry& page : pages) {
        if (auto bound = bind_page_to_root(doc, page.id, page.attributes, *root); !bound)
            return std::unexpected(bound.error());
        ids.push_back(page.id);
    }
    if (auto written = write_root_kids(doc, *root, ids); !written) return std::unexpected(written.error());
    return {};
}

std::int64_t normalize_rotation(std::int64_t degrees) noexcept {
    const std::int64_t r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

std::optional<std::int64_t> rotation_of(const Dictionary& dict) {
    const std::optional<std::int64_t> value = dict.get_integer("Rotate");
    if (!value) return std::nullopt;
    return normalize_rotation(*value);
}

OrganizeResult<std::uint16_t> get_page_rotation(const Document& doc, std::uint64_t index) {
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    if (index >= pages->size()) return std::unexpected(OrganizeError::page_missing(index));
    return static_cast<std::uint16_t>(rotation_of((*pages)[index].attributes).value_or(0));
}

OrganizeResult<std::vector<PageEntry>> walk_page_tree_for(const Document& doc, std::span<const std::uint64_t> indexes) {
    auto pages = walk_page_tree(doc);
    if (!pages) return pages;
    if (auto missing = validate_page_indexes(indexes, pages->size())) return std::unexpected(*missing);
    return pages;
}

std::optional<std::uint64_t> counted_page_total(const Document& doc) {
    auto root = page_tree_root(doc);
    if (!root) return std::nullopt;
    const cos::ObjectRef node = doc.get_object(root->number);
    const Dictionary* dict = node->as_dictionary();
    if (!dict || !is_intermediate(*dict)) return std::nullopt;
    std::unordered_set<ObjectId> seen{*root};
    if (!counted_kids(doc, *dict, seen)) return std::nullopt;
    return stated_count(*dict);
}

namespace {

constexpr int kMaxClimb = 64;

// Whether an object of the document is a page or a node of a page tree.
bool is_page_tree_object(const Dictionary& dict) {
    const auto type = dict.get_name("Type");
    return type == "Page" || type == "Pages" || dict.contains_key("Kids");
}

// Whether the node at `start` and every node above it by /Parent has kids adding up
// to its Count. Nodes in `checked` are passed over (they and their ancestors held).
bool counts_hold_upwards(const Document& doc, std::optional<ObjectId> start, std::unordered_set<std::uint32_t>& checked) {
    std::optional<ObjectId> at = start;
    for (int depth = 0; at && depth < kMaxClimb; ++depth) {
        if (!checked.insert(at->number).second) return true;
        const cos::ObjectRef node = doc.get_object(at->number);
        const Dictionary* dict = node->as_dictionary();
        if (!dict || !is_intermediate(*dict)) return false;
        std::unordered_set<ObjectId> seen{*at};
        if (!counted_kids(doc, *dict, seen)) return false;
        const Object* parent = dict->get("Parent");
        at = parent ? parent->as_reference() : std::nullopt;
    }
    return !at;
}

}  // namespace

std::optional<std::uint64_t> count_of_unchanged_tree(const Document& doc) {
    auto root = page_tree_root(doc);
    if (!root || doc.is_object_changed(root->number)) return std::nullopt;
    for (std::uint32_t number : doc.iter_changes()) {
        const cos::ObjectRef changed = doc.get_object(number);
        const Dictionary* dict = changed->as_dictionary();
        // A removed object, or one that could be a kids array held apart, may be part of the tree.
        if (!dict || is_intermediate(*dict)) return std::nullopt;
    }
    const cos::ObjectRef node = doc.get_object(root->number);
    const Dictionary* dict = node->as_dictionary();
    if (!dict || !is_intermediate(*dict)) return std::nullopt;
    return stated_count(*dict);
}

std::optional<std::uint64_t> counted_page_total_after_changes(const Document& doc) {
    const std::optional<std::uint64_t> total = counted_page_total(doc);
    if (!total) return std::nullopt;
    std::unordered_set<std::uint32_t> checked;
    for (std::uint32_t number : doc.iter_changes()) {
        const cos::ObjectRef changed = doc.get_object(number);
        const Dictionary* dict = changed->as_dictionary();
        if (!dict || !is_page_tree_object(*dict)) continue;
        std::optional<ObjectId> start;
        if (is_intermediate(*dict)) {
            start = ObjectId{number, doc.generation(number)};
        } else if (const Object* parent = dict->get("Parent")) {
            start = parent->as_reference();
            if (!start) return std::nullopt;
        }
        if (!counts_hold_upwards(doc, start, checked)) return std::nullopt;
    }
    return total;
}

OrganizeResult<std::uint64_t> count_pages_quickly(const Document& doc) {
    if (auto counted = counted_page_total(doc)) return *counted;
    return collect_pages(doc);
}

OrganizeResult<std::vector<PageEntry>> pages_at(const Document& doc, std::span<const std::uint64_t> indexes) {
    auto root = page_tree_root(doc);
    if (!root) return std::unexpected(root.error());
    std::vector<PageEntry> out;
    out.reserve(indexes.size());
    for (std::uint64_t index : indexes) {
        std::optional<PageEntry> page = descend_to_page(doc, *root, index);
        if (!page) break;
        out.push_back(std::move(*page));
    }
    if (out.size() == indexes.size()) return out;
    auto pages = walk_page_tree_for(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    out.clear();
    for (std::uint64_t index : indexes) out.push_back((*pages)[index]);
    return out;
}

std::optional<OrganizeError> validate_page_indexes(std::span<const std::uint64_t> indexes, std::uint64_t page_count) {
    for (std::uint64_t index : indexes)
        if (index >= page_count) return OrganizeError::page_missing(index);
    return std::nullopt;
}

}  // namespace zantorel::organize
