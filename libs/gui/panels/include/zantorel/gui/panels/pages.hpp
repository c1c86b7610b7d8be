// The Pages panel's rules without the toolkit: the thumbnail column laid out from the
// pages' known sizes (only the part near the view is visited each frame), clicks and
// keys on the selection, the drop of dragged pages and the delete request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::panels {

// Thumbnail width for the panel's available width: the smaller of (width − 40) and 150.
float thumbnail_width(float available);

// The column of thumbnails: each page's area (W + 16 by its scaled height + 16) and
// caption, followed by `gap` points. Made again only when the pages, W or the caption
// height change.
struct ThumbnailColumn {
    std::uint64_t revision = 0;
    engine::DocId doc;
    float width = 0, caption = 0, gap = 0;
    std::vector<float> tops;     // of each page's area, from the column's top
    std::vector<float> heights;  // of each page's area
    float total = 0;             // the column's height
    bool filled = false;
};
void lay_out_column(ThumbnailColumn& column, std::span<const engine::PageRecord> pages, engine::DocId doc,
                    std::uint64_t revision, float width, float caption, float gap);
// The pages whose areas lie within `margin` points of [top, bottom) of the column.
struct PageRange {
    std::size_t first = 0, end = 0;  // end exclusive
};
PageRange pages_near(const ThumbnailColumn& column, float top, float bottom, float margin);

// The drop index for a pointer at column height y: the page whose area's centre is
// nearest (the first on ties), plus 1 when y is at or below that centre.
std::optional<std::size_t> drop_index(const ThumbnailColumn& column, float y);
// Drops the dragged pages before page `p`: the move, the selection where they land and
// the current page following them. Nothing moves when they are one run already at J.
void drop_pages_at(canvas::DocumentTab& tab, std::span<const std::size_t> dragged, std::size_t p);

// A click on thumbnail i: Shift a range from the anchor, Ctrl/Command a toggle, else the
// page alone (the answer is then the page to go to).
struct ClickKeys {
    bool shift = false;
    bool command = false;
};
std::optional<std::size_t> click_thumbnail(canvas::DocumentTab& tab, std::size_t page, ClickKeys keys);
// The start of a drag on page i: the pages dragged.
std::vector<std::size_t> start_page_drag(canvas::DocumentTab& tab, std::size_t page);
// A secondary click: an unselected page becomes the selection alone.
void select_for_menu(canvas::DocumentTab& tab, std::size_t page);
// Escape: the selection is cleared and the anchor becomes the current page.
void clear_page_selection(canvas::DocumentTab& tab);

// Files a delete of the selected pages (or the current page) unless it would delete
// every page; the current page moves to the page after the deleted ones.
void request_delete_selected_pages(canvas::DocumentTab& tab, std::size_t page_count);
// Whether "Delete pages" is offered.
bool can_delete_selected_pages(const canvas::DocumentTab& tab, std::size_t page_count);

}  // namespace zantorel::gui::panels
