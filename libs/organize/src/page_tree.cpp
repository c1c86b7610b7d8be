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

std::optional<OrganizeError> validate_page_indexes(std::span<const std::uint64_t> indexes, std::uint64_t page_count) {
    for (std::uint64_t index : indexes)
        if (index >= page_count) return OrganizeError::page_missing(index);
    return std::nullopt;
}

}  // namespace zantorel::organize
