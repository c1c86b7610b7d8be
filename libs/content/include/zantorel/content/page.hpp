// The page tree as a flat list of pages, and page geometry: boxes, rotation, user
// unit and the matrices between a page's own space and its upright (as displayed)
// space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::content {

// Most page-tree nodes one walk visits.
inline constexpr std::size_t kMaxPageTreeNodes = 1'000'000;
// Largest user unit accepted.
inline constexpr double kMaxUserUnit = 75000;

// One page as list_pages returns it.
struct PageRef {
    cos::ObjectId id;
    // A copy of the page's own dictionary in which each of Resources, MediaBox,
    // CropBox and Rotate that the page lacks is filled in from its nearest ancestor
    // (values copied as they stand: a Reference stays a Reference). UserUnit is not
    // inherited.
    cos::Dictionary dict;
};

// Every page in document order; empty when the document has no usable page tree.
// Looping or shared kids are visited once; at most kMaxPageTreeNodes nodes are
// visited. Never fails.
std::vector<PageRef> list_pages(const cos::Document& doc);
// The entry list_pages gives at a 0-based index, found by the same walk without
// copying the pages before it; none past the last page.
std::optional<PageRef> page_at(const cos::Document& doc, std::uint64_t index);

// A box value as a normalised rectangle: an array (possibly by reference) whose
// number elements (each resolved) are exactly four finite values.
std::optional<geom::Rect> read_box(const cos::Object* value, const cos::Document& doc);

// The visible box: the MediaBox (0 0 612 792 when missing or unreadable),
// intersected with a readable CropBox when the intersection has an area.
geom::Rect page_crop_box(const cos::Dictionary& page, const cos::Document& doc);
// Rotate as 0, 90, 180 or 270 (anything that is not an integral number counts as 0).
int page_rotation(const cos::Dictionary& page, const cos::Document& doc);
// UserUnit: at least 1, at most kMaxUserUnit; 1 when missing or unusable.
double page_user_unit(const cos::Dictionary& page, const cos::Document& doc);

// The matrix from upright coordinates (origin at the lower-left corner of the page
// as displayed) into the page space of a box shown turned by the rotation.
geom::Matrix page_rotation_matrix(int rotation, const geom::Rect& box) noexcept;
// page_rotation_matrix for the page's rotation and crop box, with a, b, c and d
// divided by the user unit so that upright coordinates are true points.
geom::Matrix page_upright_matrix(const cos::Dictionary& page, const cos::Document& doc);

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
// Width and height as displayed, in points (user unit applied, swapped for 90 and 270).
Size page_display_size(const cos::Dictionary& page, const cos::Document& doc);

// The page's decoded content streams (/Contents as one stream or an array of
// streams, each possibly by reference) joined into one PageContent. Elements that
// are not streams are passed over; a page without contents gives no streams. Each
// stream is decoded strictly within the document's decode limit, because edits are
// written back through the result: a damaged stream is an error, never a silent prefix.
cos::CosResult<PageContent> load_page_content(const cos::Document& doc, const cos::Dictionary& page);

}  // namespace zantorel::content
