// The page selection text lives with the page view, which reads typed ranges too; the
// chrome keeps its names for it.
#pragma once

#include "zantorel/gui/canvas/page_selection.hpp"

namespace zantorel::gui::chrome {

using canvas::format_page_ranges;
using canvas::kMaxPagesListed;
using canvas::kMaxPageSelectionBytes;
using canvas::PageRangeError;
using canvas::parse_page_number;
using canvas::parse_page_selection;

}  // namespace zantorel::gui::chrome
