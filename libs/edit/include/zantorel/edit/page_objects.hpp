// The objects of a page that can be selected and moved together: the page's added
// items, its text paragraphs, its images and its form artwork, each with a small
// identity, a label and its bounds on the page. The content is read under fixed
// limits first, so that a hostile or huge page is refused with a message before any
// work is done. Everything here only reads the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

inline constexpr std::size_t kMaxGroupStreams = 10'000;
inline constexpr std::uint64_t kGroupContentBudget = 134'217'728;  // 128 MiB for the page
inline constexpr std::uint64_t kGroupStreamLimit = 67'108'864;     // 64 MiB for one stream
inline constexpr std::size_t kMaxGroupOperations = 100'000;
inline constexpr std::size_t kMaxGroupNesting = 1'024;
inline constexpr std::size_t kMaxGroupObjects = 10'000;
inline constexpr double kMaxObjectCoordinate = 1e9;
inline constexpr double kMaxPlacementValue = 1e12;

// One content stream of a page: its /Contents element as the page holds it, and its
// decoded bytes.
struct PageStream {
    cos::Object object;
    base::ByteVec bytes;
};

// The page's content streams in /Contents order, within the limits above.
EditResult<std::vector<PageStream>> load_page_streams(const cos::Document& document, std::uint64_t page);

// Where an added item sits: its parameters, its bounds on the page, the rectangle
// and matrices they come from, and where its placing cm is.
struct AddedPlacement {
    cos::Dictionary params;
    geom::Rect bounds;
    geom::Rect rect;
    geom::Matrix move_origin;  // the params' MoveOrigin, else the cm
    geom::Matrix parent_ctm;   // in force at the item's opening q
    geom::Matrix cm;
    std::size_t stream_index = 0;
    std::size_t op_index = 0;  // among the operations of the joined page content
};
struct AddedPlacements {
    content::PageContent content;
    std::vector<AddedPlacement> placements;  // placement k is the page's added item k
};
EditResult<AddedPlacements> find_added_item_placements(const cos::Document& document, std::uint64_t page);

// A paragraph of the page's detected paragraphs (styled, as every edit numbers them)
// with its index in the page's full list.
struct SelectableParagraph {
    std::size_t index = 0;
    Paragraph paragraph;
};
// The paragraphs, leaving out those with a run drawn by one of the given content
// streams; the indices of the others stay those of the full list.
EditResult<std::vector<SelectableParagraph>> selectable_paragraphs(const cos::Document& document, std::uint64_t page,
                                                                   const std::unordered_set<cos::ObjectId>& excluded);

enum class PageObjectKind : std::uint8_t { Added = 0, Text = 1, Image = 2 };

struct ListedObject {
    std::optional<std::string> text;
    std::uint64_t id = 0;
    PageObjectKind kind = PageObjectKind::Added;
    std::string label;  // "text", "image" or "form"
    geom::Rect bounds;
};
// Added items first, then paragraphs, then images and artwork.
EditResult<std::vector<ListedObject>> list_page_objects(const cos::Document& document, std::uint64_t page);

}  // namespace zantorel::edit
