// The side panel drawn in the Inspector: its header row, the bookmark search row and the
// body of the chosen panel; and two small pieces other panels share, the empty state and
// the Tools panel's header row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/panels/bookmarks.hpp"
#include "zantorel/gui/panels/pages.hpp"
#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/gui/panels/summary_reader.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::panels {

// The heights of the bookmark rows drawn so far, by row id, for one document revision and
// panel width: a row out of view takes its known height without laying its title out.
struct RowHeights {
    engine::DocId doc;
    std::uint64_t revision = 0;
    float width = 0;
    std::unordered_map<WidgetId, float> heights;
};

// What the panels keep between frames beside the toolkit's memory: the document facts
// being read, the folded bookmark titles, the thumbnail column and the options menu's
// expand request (applied to the rows in the next frame).
struct PanelMemory {
    SummaryReader summaries;
    FoldedOutline folded;
    FilterCache filter;
    RowHeights row_heights;
    ThumbnailColumn column;
    ExpandRequest expand;
    // The thumbnails the Pages panel asked for in its last frame (page, on screen): the
    // page view hands them to the raster planner before it plans.
    std::vector<std::pair<std::size_t, bool>> thumbnail_flags;
};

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
