// Bookmarks of combined documents: a source's outline read with its destinations
// translated to the copied pages, and the combined outline with one closed
// top-level bookmark per source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// Items read from one source (one budget for its whole tree).
inline constexpr std::uint64_t kMaxOutlineItemsPerSource = 100'000;
inline constexpr std::uint32_t kMaxOutlineDepth = 32;

struct OutlineItem {
    std::vector<OutlineItem> children;
    std::optional<cos::Object> title;
    std::optional<cos::Object> item_color;
    std::optional<cos::Object> item_flags;
    // Already translated into the target document.
    std::optional<cos::Object> destination;
    bool open = false;
};

struct OutlineEntry {
    std::string title;
    std::vector<OutlineItem> items;
    cos::ObjectId target;  // the first page copied from the source
};

struct WrittenItems {
    bool any = false;
    cos::ObjectId first;
    cos::ObjectId last;
    std::uint64_t count = 0;
};

// The source's top-level bookmarks with destinations translated through the page
// map of the copy just made into `target`. Never fails.
std::vector<OutlineItem> read_outline(cos::Document& target, const cos::Document& source, const IdMap& page_map);
// One sibling chain from `first`, depth first, taking one unit of the budget per item.
std::vector<OutlineItem> read_outline_items(CopyContext& ctx, cos::Document& target, const cos::Object& first,
                                            std::uint32_t depth, std::uint64_t& budget);
// Writes the items below `parent`; Count of each item is its visible descendants
// (negative when closed).
OrganizeResult<WrittenItems> write_outline_items(cos::Document& target, cos::ObjectId parent,
                                                 const std::vector<OutlineItem>& items);
// One closed top-level bookmark per entry, its items beneath; the catalog's Outlines
// and PageMode UseOutlines. Nothing with no entries.
OrganizeResult<void> write_combined_outline(cos::Document& target, const std::vector<OutlineEntry>& entries);

// The number of items shown below an item of these children when it is open.
std::uint64_t visible_descendants(const std::vector<OutlineItem>& children);

}  // namespace zantorel::organize
