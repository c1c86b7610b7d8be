// The measures and texts of the Combine Files views that need no toolkit: the table's
// column widths and moves, the grid's cells and drop targets, the preview's box, the
// elided file names, the zoom steps, the summary line and the toolbar's texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::combine {

// --- columns ---------------------------------------------------------------------------------

inline constexpr float kHandleColumn = 18;
inline constexpr float kHeaderHeight = 26;
inline constexpr float kRowHeight = 32;

// "File name", "Pages", "Size", "Modified", "Warnings" (English; drawn translated).
std::string_view column_label(SortKey key);
// The width the data columns share: the area less the handle column and six spacings.
float columns_available_width(float area_width, float item_spacing);
// The widths by key when the user has resized none: the two flexible columns share
// what the three fixed ones leave, 55 : 45.
std::array<float, 5> default_column_widths(float available);
// The widths handed to the table this frame; follows a change of more than a point in
// the available width by raising the table's generation while the widths are the defaults.
std::array<float, 5> column_widths_for_frame(CombineState& state, const settings::CombineColumns& columns,
                                             float available);
// The dragged column just before or after the target; true when the order changed.
bool move_column(settings::CombineColumns& columns, SortKey dragged, SortKey target, bool after);
// The default order and widths again.
void reset_columns(settings::CombineColumns& columns, CombineState& state);
// The widths the table reports, kept when one differs from what it was handed by more
// than half a point; true when they were kept.
bool remember_column_widths(settings::CombineColumns& columns, const std::array<float, 5>& handed,
                            const std::array<float, 5>& reported);

// --- grid ------------------------------------------------------------------------------------

inline constexpr float kGridTop = 12;
inline constexpr float kGridSideTaken = 16;

struct GridGeometry {
    float zoom = 1;
    float thumb_width = 0, thumb_height = 0;  // the thumbnail box given to the cards
    float cell_width = 0, cell_height = 0;
    std::size_t columns = 1;
    float inset = 0;  // left inset that centres the block
};
// The zoom clamped to 0.6 … 2.0, 1.0 when it is not finite.
float grid_zoom(float zoom);
GridGeometry grid_geometry(float zoom, float available_width);
// The rows of cells drawn for a visible band: one more above and below.
std::pair<std::size_t, std::size_t> drawn_grid_rows(const GridGeometry& g, std::size_t cell_rows, float visible_top,
                                                    float visible_bottom);

// One card of the grid: a whole row, or one taken page of an expanded row.
struct GridItem {
    bool page = false;
    std::uint64_t position = 0;
    std::uint64_t page_index = 0;
    std::uint64_t count = 0;
    std::size_t row = 0;
};

// Where a dragged page or file lands, from the card rectangles of the frame.
struct CardRect {
    std::size_t item = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The card nearest the pointer: the index before it when the pointer is left of its
// centre, after it otherwise; none without cards.
std::optional<std::size_t> drop_insert_index(const std::vector<CardRect>& cards, float x, float y);
// The row position a dropped file goes before.
std::size_t file_drop_row(const std::vector<GridItem>& items, std::size_t insert, std::size_t rows);
// The drop line of a file: x and the rectangle of the cell it is drawn in.
struct DropLine {
    float x = 0;
    CardRect cell;
};
std::optional<DropLine> file_drop_line(const std::vector<GridItem>& items, const std::vector<CardRect>& cards,
                                       const std::vector<std::size_t>& first_items, std::size_t to_row,
                                       std::size_t rows, float px, float py);
// "1 page" / "{n} pages", "1 file" / "{n} files" (translated, filled).
std::string count_label(std::size_t n, bool pages);

// --- cards, preview, names ----------------------------------------------------------------------

// The width of the hover toolbar of a card with `entries` buttons.
float card_toolbar_width(std::size_t entries);

// The name shortened to `width` with "…", keeping a short extension at the end.
using TextWidth = std::function<float(std::string_view)>;
std::string elide_file_name(std::string_view name, float width, const TextWidth& measure);

struct PreviewBox {
    float content_width = 0;
    float page_box_height = 0;
};
PreviewBox preview_box(float area_width, float area_height);
// The page fitted into a box less 8 points each way, centred: its rectangle.
struct FittedPage {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool missing = false;  // no usable size: a Letter page stands in
};
FittedPage fit_page(float box_x, float box_y, float box_width, float box_height, std::optional<PageSize> size);

// --- toolbar and summary ------------------------------------------------------------------------

inline constexpr std::array<float, 7> kZoomSteps{0.6f, 0.8f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
float zoom_step_up(float zoom);
float zoom_step_down(float zoom);

// The Remove button's hover text for k selected pages and m selected files.
std::string remove_hover_text(std::size_t pages, std::size_t files, std::string_view first_name);

// "3 files · 12 pages · 1.4 MB", and how many files need attention.
struct CombineSummary {
    std::string line;
    std::size_t attention = 0;
};
CombineSummary combine_summary(const std::vector<CombineFile>& rows, const std::vector<PageRangeResult>& pages);
// "1 file needs attention" / "{n} files need attention".
std::string attention_text(std::size_t n);

// Why Combine can't run now, or none.
std::optional<std::string> combine_blocker(const std::vector<CombineFile>& rows,
                                           const std::vector<PageRangeResult>& pages);
// Rows "Added more than once": another source with the same name, size and bytes.
std::vector<bool> duplicate_rows(const std::vector<CombineFile>& rows);
// Whether the whole contents of two sources of the same name and size are the same; none
// while that is not known yet (such rows count as apart until it is).
using SameContents = std::function<std::optional<bool>(const CombineFile&, const CombineFile&)>;
std::vector<bool> duplicate_rows(const std::vector<CombineFile>& rows, const SameContents& same);

}  // namespace zantorel::gui::combine
