// The organiser's view of the page tree: its root, the page list with each page's
// inherited attributes, the page count, one page's rotation, and the flat rewrite
// in a new page order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// Most page-tree nodes one walk processes.
inline constexpr std::size_t kMaxPageTreeNodes = 1'000'000;

// A page as the walk returns it.
struct PageEntry {
    cos::ObjectId id;
    // At most Resources, MediaBox, CropBox and Rotate: the page's own value, else the
    // nearest ancestor's, copied as stored (references are not followed).
    cos::Dictionary attributes;
};

// The object the catalog's Pages entry refers to.
OrganizeResult<cos::ObjectId> page_tree_root(const cos::Document& doc);
// Every page in document order (depth first, kids in order). Cycles, repeated nodes,
// non-reference kids and non-dictionary nodes are passed over; at most
// kMaxPageTreeNodes nodes are processed.
OrganizeResult<std::vector<PageEntry>> walk_page_tree(const cos::Document& doc);
// The pages of a page tree that a damaged file left incomplete (a node among its own
// ancestors cuts the walk short), found as a repair finds them: the pages the walk
// reaches, then, in object-number order, every page object it missed whose /Parent
// chain leads up to the root, with the attributes it inherits along that chain.
OrganizeResult<std::vector<PageEntry>> find_pages_of_damaged_tree(const cos::Document& doc);
// The number of pages the walk finds.
OrganizeResult<std::uint64_t> collect_pages(const cos::Document& doc);
// Binds every listed page to the root (inherited attributes copied down) and
// rewrites the root as one flat level in the given order. A root that is itself a
// page is replaced by a new root first.
OrganizeResult<void> rebuild_page_tree(cos::Document& doc, const std::vector<PageEntry>& pages);
// The page's effective rotation, 0 to 359.
OrganizeResult<std::uint16_t> get_page_rotation(const cos::Document& doc, std::uint64_t index);

// The page list, after checking the indexes against it (see validate_page_indexes).
OrganizeResult<std::vector<PageEntry>> walk_page_tree_for(const cos::Document& doc,
                                                          std::span<const std::uint64_t> indexes);
// The root's Count when every kid of the root is a page or a node with a Count and
// those add up to it; nothing otherwise (a missing or wrong Count at the top).
std::optional<std::uint64_t> counted_page_total(const cos::Document& doc);
// counted_page_total when, besides, every page-tree node the document changed and
// every node above a changed node or page (by /Parent) has kids adding up to its
// Count: after edits, the counts on every changed path still hold the pages.
// Nothing otherwise, or when a changed page or node has a /Parent that is not a reference.
std::optional<std::uint64_t> counted_page_total_after_changes(const cos::Document& doc);
// The root's Count, read without its kids, when the edits left the page tree's nodes as
// the file has them: the root is not changed and every changed object is a dictionary
// (or stream) that is not a node (a page, or anything outside the tree). Nothing otherwise.
std::optional<std::uint64_t> count_of_unchanged_tree(const cos::Document& doc);
// counted_page_total when it answers, else the number of pages the whole walk finds.
OrganizeResult<std::uint64_t> count_pages_quickly(const cos::Document& doc);
// The pages at the indexes, in the order given, each reached from the root by the
// nodes' Counts (checked against the kids on the way). When any Count on a path is
// missing or wrong, or an index is past the end, the answer is walk_page_tree_for's:
// the whole walk, which also reports the first missing index.
OrganizeResult<std::vector<PageEntry>> pages_at(const cos::Document& doc, std::span<const std::uint64_t> indexes);
// The first index, in the order given, that is not below the page count.
std::optional<OrganizeError> validate_page_indexes(std::span<const std::uint64_t> indexes, std::uint64_t page_count);
// An integer value reduced to 0..359 by the non-negative remainder.
std::int64_t normalize_rotation(std::int64_t degrees) noexcept;
// Rotate read as an integer (an Integer, or an integral finite Real), reduced to
// 0..359; nothing when absent or not integral.
std::optional<std::int64_t> rotation_of(const cos::Dictionary& dict);

}  // namespace zantorel::organize
