// The side panel drawn in the Inspector: its header row, the bookmark search row and the
// body of the chosen panel; and two small pieces other panels share, the empty state and
// the Tools panel's header row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/panels/bookmarks.hpp"
#include "zantorel/gui/panels/fields.hpp"
#include "zantorel/gui/panels/pages.hpp"
#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/gui/panels/summary_reader.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::panels {

// One row the bookmark list shows: its bookmark, its id (the tree's id with its path's
// indices) and its place from the list's top.
struct BookmarkRow {
    BookmarkPath path;
    const render::OutlineItem* item = nullptr;
    WidgetId id = 0;
    std::size_t siblings = 0;
    bool expanded = false;
    float top = 0;
    float height = 0;
    bool one_line = false;  // the title fits beside its page label without wrapping
};
// The rows the bookmark list shows, laid out once for a document revision, panel width,
// query, set of expanded rows and row being renamed: a frame draws only the rows in view.
struct BookmarkLayout {
    bool built = false;
    engine::DocId doc;
    std::uint64_t revision = 0;
    const void* outline = nullptr;
    float width = 0;
    float spacing = 0;
    WidgetId tree = 0;
    std::string folded_query;
    std::uint64_t expansion = 0;
    std::optional<BookmarkPath> renaming;
    std::uint64_t font_changes = 0;  // the fonts' count of changes the titles were measured with
    std::vector<BookmarkRow> rows;
    float total = 0;
    // The title sizes measured for this revision, width and fonts, by row id, kept while
    // only the query or the expanded rows change.
    std::unordered_map<WidgetId, Vec2> title_sizes;
};

// What the panels keep between frames beside the toolkit's memory: the document facts
// being read, the folded bookmark titles, the thumbnail column and the options menu's
// expand request (applied to the rows in the next frame).
struct PanelMemory {
    SummaryReader summaries;
    FoldedOutline folded;
    FilterCache filter;
    FieldRowsCache field_rows;
    BookmarkLayout bookmark_rows;
    // Counts changes of the rows' expanded flags: the bookmark rows are laid out again.
    std::uint64_t expansion = 0;
    ThumbnailColumn column;
    ExpandRequest expand;
    // The thumbnails the Pages panel asked for in its last frame (page, on screen): the
    // page view hands them to the raster planner before it plans.
    std::vector<std::pair<std::size_t, bool>> thumbnail_flags;
    // The Signatures panel's expanded rows, by field name: they stay open over a new
    // validation of the document.
    std::vector<std::string> expanded_signatures;
    // The row whose certificate the panel asks the user to confirm before trusting it.
    std::optional<std::string> trust_asked;
};

// The side panel's heading: its title, count and buttons, with 6 points below.
void side_panel_header(Context& ctx, InspectorContext& inspector, PanelMemory& memory);

// The whole content of the side panel for one frame.
void side_panel_frame(Context& ctx, InspectorContext& inspector, PanelMemory& memory);

// The empty state of a panel or list: 40 points of space, then centred the icon at 36
// points and the translated message.
void empty_state(Context& ctx, std::string_view icon, std::string_view message, const ThemePalette& palette);

// The header row of the Tools panel: back (when a tool page is open), the title, close.
struct HeaderRowAnswer {
    bool back_clicked = false;
    bool close_clicked = false;
};
HeaderRowAnswer tools_panel_header_row(Context& ctx, bool show_back, std::string_view title, const ThemePalette& palette);

}  // namespace zantorel::gui::panels
