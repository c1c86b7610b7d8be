// Where the widgets lie: the page and Annots position of each annotation, and the
// tab sequence that follows from them.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms::detail {

using IdIndex = std::unordered_map<cos::ObjectId, std::size_t>;

struct WidgetPlacement {
    IdIndex page;      // annotation id to the index of the first page listing it
    IdIndex position;  // annotation id to its position in that page's Annots
};

// The first listing wins: page order, then Annots order.
WidgetPlacement place_widgets(const cos::Document& document, const std::vector<cos::ObjectId>& pages);

// Each page's index by its id (the first position when a page is listed twice).
IdIndex page_indices(const std::vector<cos::ObjectId>& pages);

// Gives every widget with a page its position in the document's tab sequence, page
// by page in page order, each page ordered by its Tabs entry (rows, columns or
// annotation order); every other widget has none.
void assign_tab_order(const cos::Document& document, const std::vector<cos::ObjectId>& pages,
                      const WidgetPlacement& placement, std::vector<FormField>& fields);

}  // namespace zantorel::forms::detail
