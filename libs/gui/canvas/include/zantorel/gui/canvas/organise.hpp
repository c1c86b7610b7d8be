// The organise view's rules without the toolkit: the grid of page cards and its rows,
// where dragged pages land, moving the chosen pages one place, the zoom that keeps a
// card in place, which card images are worth their memory, the page subsets of the
// "Select pages" menu, the typed page ranges and the view's keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

inline constexpr float kMinGridZoom = 0.5f;
inline constexpr float kMaxGridZoom = 3.0f;
inline constexpr float kGridZoomStep = 1.25f;
// Space above the first row of cards, in points.
inline constexpr float kGridTopSpace = 20;

// The cell of one card at a grid zoom.
Vec2 card_size(float grid_zoom);

// The rows and columns of the grid in a view `width` points wide, and the rows worth
// laying out for the visible part [view_top, view_bottom) of the grid's content
// (one row beyond each end).
struct GridRows {
    std::size_t columns = 1;
    std::size_t rows = 0;
    float left_margin = 0;     // centres the block of columns
    std::size_t first_row = 0;
    std::size_t end_row = 0;   // exclusive
};
GridRows grid_rows(float width, Vec2 card, std::size_t page_count, float view_top, float view_bottom);
// The card of `page` with the grid's origin (its top-left corner below the top space).
Rect card_rect(const GridRows& rows, Vec2 origin, Vec2 card, std::size_t page);
// The page image inside a card: as large as fits (card width − 60) × (card height − 88),
// centred, 16 points below the card's top.
Rect card_image_rect(const Rect& card, float page_width, float page_height);

// The move a drop of `dragged` (ascending) before page `insert_index` makes; none when
// the pages would stay where they are.
std::optional<engine::edits::MovePages> drop_move(std::span<const std::size_t> dragged, std::size_t insert_index);
// The chosen pages (ascending) one place earlier or later, kept together.
engine::edits::MovePages move_earlier(std::span<const std::size_t> pages);
engine::edits::MovePages move_later(std::span<const std::size_t> pages);

// The grid zoom a request gives: clamped to 0.5 … 3; none for a value that is not finite.
std::optional<float> clamped_grid_zoom(float requested);
// The card that stays in place across a zoom change: the card under the pointer when it
// is in the view, else the first card whose bottom lies below the view's top.
std::optional<GridScrollAnchor> grid_zoom_anchor(std::span<const CardRect> cards, std::optional<Vec2> pointer,
                                                 const Rect& view);

// The pixel width of a page's regular thumbnail at the thumbnail scale `scale`.
std::uint32_t regular_thumbnail_width(float page_width, float page_height, float scale);
// A card image `have` pixels wide still serves a card that needs `needed` pixels.
bool card_image_serves(std::uint32_t have, float needed);
// A page's thumbnail `have` pixels wide is sharp enough for `needed` pixels.
bool thumbnail_sharp(std::uint32_t have, float needed);

// What a card wanted of the raster pipeline in one frame.
struct CardDemand {
    std::size_t page = 0;
    float width = 0;  // pixels
};
// Keeps the card images a regular thumbnail can't stand in for: drops the other entries
// of `demand` and their requests, removes the view's card images of pages no longer
// asked for, and adds the remaining requests to the view's wishes.
void keep_needed_card_images(PageViewRecord& view, std::span<const PageGeometry> pages, float pixels_per_point,
                             std::vector<CardDemand>& demand, std::vector<RasterRequest>& requests);

// The request for a sharper card image of a page `page_width` points wide.
RasterRequest card_request(std::size_t page, float needed_width, float page_width);

// The organise header's status: "Page {p} of {n}", "1 page selected" or "{n} pages
// selected", translated and filled.
std::string organise_status_text(const PageViewRecord& view);

// The entries of the "Select pages" menu.
enum class PageSubsetChoice : std::uint8_t { All, Odd, Even, Landscape, Portrait, None };
// Replaces the page selection by the subset; the current page becomes its first page.
void select_page_subset(PageViewRecord& view, const std::vector<engine::PageRecord>& pages, PageSubsetChoice choice);

// The typed page-range field. Each frame starts by writing the text anew when the
// selection changed by other means.
void resync_range_field(PageRangeField& field, const std::set<std::size_t>& selection);
// Escape: the text of the selection again, without an error.
void restore_range_field(PageRangeField& field, const std::set<std::size_t>& selection);
// A confirmed text: the pages it names (and the field shows them in their shortest
// form), or none with the reason in `error`.
std::optional<std::vector<std::size_t>> confirm_range_field(PageRangeField& field, std::size_t page_count);
// What a confirmed range does to the page selection and the current page.
void apply_typed_range(PageViewRecord& view, std::span<const std::size_t> pages);

// The organise view's keys of one frame, as the toolkit reported them.
struct OrganiseKeys {
    bool copy = false;
    bool cut = false;
    bool paste = false;
    bool delete_pressed = false;  // Delete or Backspace without modifiers
    bool escape = false;
};
// Turns the keys into a command for the page-command slot `command` or an edit for the
// one-edit slot `edit`, or empties the selection on Escape; only for a document whose
// pages may be assembled.
void apply_organise_keys(PageViewRecord& view, const OrganiseKeys& keys, bool editable, std::optional<engine::Edit>& edit,
                         PageCommand& command);

// A drop of dragged pages: takes the drag out of the view's record and queues the move in the
// one-edit slot `edit`, selecting where the pages land. A drag that began elsewhere is
// left for its own view.
void drop_dragged_pages(PageViewRecord& view, std::optional<std::size_t> insert_index, std::optional<engine::Edit>& edit);

}  // namespace zantorel::gui::canvas
