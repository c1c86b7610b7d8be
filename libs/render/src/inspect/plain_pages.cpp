// Plain page geometry from the structure source: the regular-tree check and the
// interpreter's box, rotation and size rules for plain entries.
#include "inspect/plain_pages.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace zantorel::render {

namespace {

constexpr int kMaxTreeDepth = 64;
constexpr std::size_t kMaxParentChain = 32;
// Coordinates and rotations beyond these are left to the interpreter, whose
// single-precision and integer arithmetic they could strain.
constexpr float kMaxCoordinate = 1.0e7f;
constexpr std::int64_t kMaxRotate = 1'000'000;
// A visible box narrower than this is left to the interpreter's own fallbacks.
constexpr float kMinPlainSide = 2.0f;

struct Box {
    float x0, y0, x1, y1;
};

// Whether a node's /Count is a direct integer equal to its pages.
bool counted(const SDict& node, std::uint64_t pages) {
    SObjectPtr count = node.get("Count");
    auto value = count ? count->as_integer() : std::nullopt;
    return value && *value >= 0 && static_cast<std::uint64_t>(*value) == pages;
}

// A kid of a regular node: a /Type /Page leaf without /Kids, or a /Type /Pages node.
struct TreeKid {
    ObjectId id;
    SObjectPtr node;  // none for a leaf
};

// The node's kids, when it has at least one and each is a reference to such a dictionary.
std::optional<std::vector<TreeKid>> regular_kids(StructureSource& source, const SDict& node) {
    SObjectPtr kids_entry = node.get("Kids");
    if (!kids_entry) return std::nullopt;
    auto kids = source.resolve(kids_entry);
    if (!kids || !kids->object->as_array() || kids->object->as_array()->empty()) return std::nullopt;
    std::vector<TreeKid> out;
    for (const SObjectPtr& kid : *kids->object->as_array()) {
        auto kid_id = kid->as_reference();
        if (!kid_id) return std::nullopt;
        auto kid_object = source.get_dictionary(*kid_id);
        if (!kid_object) return std::nullopt;
        const SDict& kid_dict = *(*kid_object)->as_dict();
        SObjectPtr type = kid_dict.get("Type");
        const std::string* type_name = type ? type->as_name() : nullptr;
        if (!type_name) return std::nullopt;
        if (*type_name == "Page" && !kid_dict.has("Kids"))
            out.push_back(TreeKid{*kid_id, nullptr});
        else if (*type_name == "Pages")
            out.push_back(TreeKid{*kid_id, *kid_object});
        else
            return std::nullopt;
    }
    return out;
}

// The page tree in the interpreter's lookup order, when it is regular.
class TreeCheck {
public:
    explicit TreeCheck(StructureSource& source) : source_(source) {}

    // The pages below the node (which is a /Type /Pages dictionary), or nothing.
    std::optional<std::uint64_t> pages_below(ObjectId id, const SDict& node, int depth) {
        if (depth > kMaxTreeDepth || !path_.insert(id).second) return std::nullopt;
        std::optional<std::uint64_t> total = kids_pages(node, depth);
        path_.erase(id);
        return total;
    }

    std::vector<ObjectId>& leaves() { return leaves_; }

private:
    std::optional<std::uint64_t> kids_pages(const SDict& node, int depth) {
        auto kids = regular_kids(source_, node);
        if (!kids) return std::nullopt;
        std::uint64_t total = 0;
        for (const TreeKid& kid : *kids) {
            if (!kid.node) {
                leaves_.push_back(kid.id);
                ++total;
                continue;
            }
            const SDict& kid_dict = *kid.node->as_dict();
            auto below = pages_below(kid.id, kid_dict, depth + 1);
            if (!below || !counted(kid_dict, *below)) return std::nullopt;
            total += *below;
        }
        return total;
    }

    StructureSource& source_;
    std::unordered_set<ObjectId> path_;
    std::vector<ObjectId> leaves_;
};

struct TreeRoot {
    ObjectId id;
    SObjectPtr node;
};

// The catalog's /Pages node when it is a /Type /Pages dictionary.
std::optional<TreeRoot> tree_root(StructureSource& source) {
    auto catalog = source.catalog();
    if (!catalog) return std::nullopt;
    SObjectPtr pages = (*catalog)->as_dict()->get("Pages");
    auto root_id = pages ? pages->as_reference() : std::nullopt;
    if (!root_id) return std::nullopt;
    auto root = source.get_dictionary(*root_id);
    if (!root) return std::nullopt;
    SObjectPtr type = (*root)->as_dict()->get("Type");
    if (!type || !type->as_name() || *type->as_name() != "Pages") return std::nullopt;
    return TreeRoot{*root_id, *root};
}

bool regular_tree(StructureSource& source, const std::vector<ObjectId>& page_ids, std::uint64_t count) {
    auto root = tree_root(source);
    if (!root) return false;
    const SDict& root_dict = *root->node->as_dict();
    TreeCheck check(source);
    auto total = check.pages_below(root->id, root_dict, 0);
    return total && *total == count && counted(root_dict, count) && check.leaves() == page_ids;
}

// A kid of a node on the way down to a page: a leaf, or a node with its stated pages.
struct CountedKid {
    ObjectId id;
    SObjectPtr node;  // none for a leaf
    std::uint64_t pages = 1;
};

// The node's kids when each is a leaf or a counted node and their pages add up to
// `pages`; nothing otherwise.
std::optional<std::vector<CountedKid>> counted_kids(StructureSource& source, const SDict& node, std::uint64_t pages) {
    auto kids = regular_kids(source, node);
    if (!kids) return std::nullopt;
    std::vector<CountedKid> out;
    std::uint64_t total = 0;
    for (TreeKid& kid : *kids) {
        std::uint64_t held = 1;
        if (kid.node) {
            SObjectPtr count = kid.node->as_dict()->get("Count");
            auto stated = count ? count->as_integer() : std::nullopt;
            if (!stated || *stated < 0) return std::nullopt;
            held = static_cast<std::uint64_t>(*stated);
        }
        out.push_back(CountedKid{kid.id, std::move(kid.node), held});
        total += held;
    }
    if (total != pages) return std::nullopt;
    return out;
}

// The page the counts lead to, with every node on the way regular.
std::optional<ObjectId> counted_page(StructureSource& source, std::uint64_t index, std::uint64_t count) {
    auto root = tree_root(source);
    if (!root || index >= count || !counted(*root->node->as_dict(), count)) return std::nullopt;
    std::unordered_set<ObjectId> path{root->id};
    SObjectPtr node = root->node;
    std::uint64_t pages = count;
    std::uint64_t skip = index;
    for (int depth = 0; depth <= kMaxTreeDepth; ++depth) {
        auto kids = counted_kids(source, *node->as_dict(), pages);
        if (!kids) return std::nullopt;
        const CountedKid* next = nullptr;
        for (const CountedKid& kid : *kids) {
            if (skip < kid.pages) {
                next = &kid;
                break;
            }
            skip -= kid.pages;
        }
        if (!next) return std::nullopt;
        if (!next->node) return next->id;
        if (!path.insert(next->id).second) return std::nullopt;
        node = next->node;
        pages = next->pages;
    }
    return std::nullopt;
}

// The page's dictionary and its ancestors along /Parent, as the interpreter
// climbs them for inherited entries; nothing when the chain is not plain.
std::optional<std::vector<SObjectPtr>> parent_chain(StructureSource& source, ObjectId page) {
    std::vector<SObjectPtr> chain;
    std::unordered_set<ObjectId> met;
    std::optional<ObjectId> next = page;
    while (next) {
        if (chain.size() >= kMaxParentChain || !met.insert(*next).second) return std::nullopt;
        auto node = source.get_dictionary(*next);
        if (!node) return std::nullopt;
        const SDict& dict = *(*node)->as_dict();
        if (dict.has("UserUnit")) return std::nullopt;
        chain.push_back(*node);
        next.reset();
        if (SObjectPtr parent = dict.get("Parent")) {
            next = parent->as_reference();
            if (!next) return std::nullopt;
        }
    }
    return chain;
}

// The nearest value of an inherited entry: null when no node has it, nothing
// when the value found is a null object.
std::optional<SObjectPtr> inherited(const std::vector<SObjectPtr>& chain, std::string_view key) {
    for (const SObjectPtr& node : chain)
        if (SObjectPtr value = node->as_dict()->get(key)) {
            if (value->is_null()) return std::nullopt;
            return value;
        }
    return SObjectPtr();
}

// A value as stored or behind one reference.
SObjectPtr dereferenced(StructureSource& source, const SObjectPtr& value) {
    auto id = value->as_reference();
    if (!id) return value;
    auto target = source.get_object(*id);
    if (!target || (*target)->as_reference()) return nullptr;
    return *target;
}

// A box entry of four plain numbers with positive width and height, normalised.
std::optional<Box> plain_box(StructureSource& source, const SObjectPtr& value) {
    SObjectPtr object = dereferenced(source, value);
    const SArray* array = object ? object->as_array() : nullptr;
    if (!array || array->size() != 4) return std::nullopt;
    std::array<float, 4> n{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto number = (*array)[i]->as_number();
        if (!number || !std::isfinite(*number) || std::fabs(*number) > kMaxCoordinate) return std::nullopt;
        n[i] = *number;
    }
    const Box box{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
    if (!(box.x0 < box.x1) || !(box.y0 < box.y1)) return std::nullopt;
    return box;
}

// Quarter turns of a plain Rotate entry (missing: none).
std::optional<int> plain_quarter_turns(StructureSource& source, const SObjectPtr& value) {
    if (!value) return 0;
    SObjectPtr object = dereferenced(source, value);
    auto degrees = object ? object->as_integer() : std::nullopt;
    if (!degrees || *degrees % 90 != 0 || *degrees > kMaxRotate || *degrees < -kMaxRotate) return std::nullopt;
    return static_cast<int>(((*degrees % 360) + 360) % 360 / 90);
}

std::optional<LayoutPage> plain_page(StructureSource& source, ObjectId page) {
    auto chain = parent_chain(source, page);
    if (!chain) return std::nullopt;
    auto media_entry = inherited(*chain, "MediaBox");
    auto crop_entry = inherited(*chain, "CropBox");
    auto rotate_entry = inherited(*chain, "Rotate");
    if (!media_entry || !*media_entry || !crop_entry || !rotate_entry) return std::nullopt;
    auto visible = plain_box(source, *media_entry);
    if (!visible) return std::nullopt;
    if (*crop_entry) {
        auto crop = plain_box(source, *crop_entry);
        if (!crop) return std::nullopt;
        visible->x0 = std::max(visible->x0, crop->x0);
        visible->y0 = std::max(visible->y0, crop->y0);
        visible->x1 = std::min(visible->x1, crop->x1);
        visible->y1 = std::min(visible->y1, crop->y1);
    }
    const float width = visible->x1 - visible->x0;
    const float height = visible->y1 - visible->y0;
    if (!(width >= kMinPlainSide) || !(height >= kMinPlainSide)) return std::nullopt;
    auto turns = plain_quarter_turns(source, *rotate_entry);
    if (!turns) return std::nullopt;
    LayoutPage out;
    out.size = *turns % 2 ? std::array<float, 2>{height, width} : std::array<float, 2>{width, height};
    out.box = {visible->x0, visible->y0, visible->x1, visible->y1};
    out.quarter_turns = *turns;
    return out;
}

}  // namespace

std::optional<LayoutPage> plain_page_at(StructureSource& source, std::uint64_t index, std::uint64_t count) {
    auto page = counted_page(source, index, count);
    if (!page) return std::nullopt;
    return plain_page(source, *page);
}

PlainPages plain_pages(StructureSource& walked, const std::vector<ObjectId>& page_ids, std::uint64_t count) {
    // Peeking: an object the structure walk itself would never read cannot void
    // the walk by failing here.
    PeekingSource source(walked);
    if (page_ids.size() != count || !regular_tree(source, page_ids, count)) return {};
    PlainPages pages;
    pages.reserve(page_ids.size());
    for (ObjectId id : page_ids) pages.push_back(plain_page(source, id));
    return pages;
}

}  // namespace zantorel::render
