// The page view of one tab as the control channel's state reports it: document, page,
// zoom and arrangement, the selection, where the view and its pages lie on the screen,
// the pages that failed to render and the tab's raster memory.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/control/json.hpp"

namespace zantorel::gui::app {

using control::Json;

// The tab's canvas state; it only reads the tab. Under a fit mode the zoom is the one the
// fit gives the document's `pages` in the view the tab was last drawn in, also before the
// page view has drawn again since the fit or the window changed.
Json report_canvas_state(const canvas::DocumentTab& tab, std::span<const canvas::PageGeometry> pages = {});
// The tab's selected comment as {index, page}, both counted from 1 (the index is its place
// in the page's Annots), found in the document's comment list; null without one.
Json selected_comment_json(const canvas::DocumentTab& tab, std::span<const engine::CommentEntry> comments);
// The selected pages counted from 1, ascending.
std::vector<std::size_t> selected_page_numbers(const canvas::DocumentTab& tab);
Json page_error_json(std::size_t page, const std::string& message);
Json page_on_screen_json(std::size_t page, const Rect& rect);

}  // namespace zantorel::gui::app
