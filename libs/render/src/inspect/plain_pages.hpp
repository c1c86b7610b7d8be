// Page geometry read from a structure source's objects by the page interpreter's
// own rules, for pages whose entries leave no room for interpretation: the
// layout loader then need not ask the interpreter for those pages.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "inspect/structure_source.hpp"
#include "zantorel/render/layout_load.hpp"

namespace zantorel::render {

// One entry per page in document order: the page's geometry, or nothing for a
// page the interpreter must read itself.
using PlainPages = std::vector<std::optional<LayoutPage>>;

// The geometry of the plain pages among `page_ids` (the source's page list),
// when the page tree is regular: every node a /Type /Pages dictionary with a
// non-empty /Kids array of references and a direct /Count equal to its pages,
// every leaf a /Type /Page dictionary without /Kids, no node met twice on a path,
// the leaves in order are `page_ids` and the root's /Count is `count`. Then the
// interpreter's page i is page_ids[i]. Empty when the tree is not regular.
//
// A page is plain when, following /Parent as the interpreter does for inherited
// entries, its MediaBox is a four-number array (direct or by one reference) of
// positive width and height, its CropBox is missing or such an array, its Rotate
// is missing or an integral multiple of 90, no node on the chain has a UserUnit,
// and the visible box (MediaBox clipped to the CropBox) is at least 2 by 2.
// Objects are read through peek_object, so the source's failure flag is never
// set here.
PlainPages plain_pages(StructureSource& source, const std::vector<ObjectId>& page_ids, std::uint64_t count);

// The geometry of page `index` (0-based) alone, found as the interpreter looks a
// page up: down from the root by the kids' counts. Only the nodes on the way are
// read, and each must be regular as above with its kids' pages (a leaf counts 1, a
// node its direct /Count) adding up to its own /Count; the root's /Count must be
// `count` and the page plain. Nothing otherwise.
std::optional<LayoutPage> plain_page_at(StructureSource& source, std::uint64_t index, std::uint64_t count);

}  // namespace zantorel::render
