// The pages of a document as object ids, in page order, from the comment layer's own
// walk of the page tree; and the quadrilateral of a rectangle.
#pragma once

#include <cstddef>
#include <vector>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::annot {

// Most page-tree nodes one walk examines.
inline constexpr std::size_t kMaxPageTreeVisits = 1'000'000;

// The ids of the pages, index 0 being page 1: a depth-first walk from the catalog's
// Pages reference with an explicit stack, every node visited once. A node without
// Kids, or whose Type is Page, is a page. NoPageTree when the trailer has no Root,
// the catalog is not a dictionary or its Pages is not a reference; damage inside the
// tree is passed over.
AnnotResult<std::vector<cos::ObjectId>> annot_page_ids(const cos::Document& doc);

// The QuadPoints of a rectangle given by two corners in any order: upper left, upper
// right, lower left, lower right. A NaN coordinate gives way to the other one.
Quad rect_to_quad_points(const Rect& rect);

}  // namespace zantorel::annot
