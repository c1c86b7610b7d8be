// Reading page content for the accessibility tools: a page's content read leniently,
// the area that marked content with given ids covers, and the checker's scan of
// untagged content, fonts, text and images.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::a11y {

// The page's decoded content: one stream's data, or each stream of an array followed
// by a line feed. A stream that fails to decode adds nothing (its line feed still
// comes in an array); decoding stays within the document's limit.
base::ByteVec page_content_bytes(const cos::Document& document, const content::PageRef& page);

using McidSet = std::unordered_set<std::int64_t>;

// The union of what is painted inside marked content whose direct property
// dictionary names an MCID of the set, in the page's default user space; none when
// nothing painted lies there. Text adds nothing; a form adds its transformed BBox.
std::optional<geom::Rect> marked_content_bounds(const cos::Document& document, const content::PageRef& page,
                                                const McidSet& mcids);
// The same for every MCID of the page at once, from one reading of its content: what is
// painted inside marked content of each MCID (nested marks count for each of theirs).
std::unordered_map<std::int64_t, geom::Rect> marked_content_bounds_by_mcid(const cos::Document& document,
                                                                           const content::PageRef& page);
// The union of the MCIDs' bounds taken from such a map; none when none of them painted.
std::optional<geom::Rect> bounds_of_mcids(const std::unordered_map<std::int64_t, geom::Rect>& page_bounds,
                                          const McidSet& mcids);

// Less ordering of ids: by number, then generation.
struct ObjectIdLess {
    bool operator()(const cos::ObjectId& a, const cos::ObjectId& b) const noexcept {
        return a.number != b.number ? a.number < b.number : a.generation < b.generation;
    }
};
using ObjectIdSet = std::set<cos::ObjectId, ObjectIdLess>;

// What the checker's scan of the selected pages found.
struct ContentScan {
    // Pages (0-based) with their count of drawing operations outside tagged or
    // artifact content; only counts above 0.
    std::map<std::uint64_t, std::uint64_t> untagged;
    // The font objects each page's content selects with Tf.
    std::map<std::uint64_t, ObjectIdSet> fonts;
    bool has_text = false;
    bool has_image = false;
};

// Nesting of Form XObjects the scan enters below a page.
inline constexpr std::size_t kMaxScanFormDepth = 12;
// Form scans that may not be taken from an earlier scan of the same form, per page.
// Reached only by forms that draw one another in loops; later forms count nothing.
inline constexpr std::uint64_t kMaxFormScansPerPage = 100'000;

// Scans the selected pages in the given order (indices past the last page are
// passed over; an index listed twice is scanned twice).
ContentScan scan_pages(const cos::Document& document, const std::vector<content::PageRef>& pages,
                       const std::vector<std::uint64_t>& selected);

// The page's annotations that are given by reference, are dictionaries and are not
// Popups, in Annots order.
std::vector<std::pair<cos::ObjectId, cos::Dictionary>> page_annotations(const cos::Document& document,
                                                                        const content::PageRef& page);

// The entry resolved to a dictionary (a copy); an empty one when it is missing or no dictionary.
cos::Dictionary resource_subdictionary(const cos::Document& document, const cos::Dictionary& resources,
                                       std::string_view key);

}  // namespace zantorel::a11y
