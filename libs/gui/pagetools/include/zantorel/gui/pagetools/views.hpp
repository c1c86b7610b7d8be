// The page tools on screen: the measuring tool's routine for a drawn page, the Measure
// panel of the Tools panel, and the object selection's pointer facts and overlay. The
// views read input and state and return what the user asked for; the App carries it
// out after drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zantorel/gui/pagetools/measure.hpp"
#include "zantorel/gui/pagetools/objects.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::pagetools {

// One drawn page handed to the measuring tool while the canvas tool is Measure.
struct MeasureCall {
    const engine::OpenDocument& doc;
    MeasurePage page;
    MeasureKind kind = MeasureKind::Distance;
    settings::Unit units{};  // inches
    std::string_view author;
    bool input_allowed = true;  // no dialog, prompt or palette holds the input
    Rect clip;                  // the page view's visible area
};
// The measuring tool over one drawn page: reads the pointer and keys, runs the tool's
// frame and paints the measurement in progress into the current window.
void measure_on_page(Context& ui, MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                     const MeasureCall& call);
// The pointer and keys of this frame over a page rectangle, as the measuring tool takes them.
MeasurePointer measure_pointer(Context& ui, const Rect& page_rect, bool input_allowed);

// A saved measurement the user chose in the panel.
struct SavedChoice {
    std::size_t page = 0;
    std::size_t index = 0;
    measure::Measurement value;
    measure::MeasureScale scale;
};
// What the user asked for in the panel this frame, carried out after it in this order:
// apply the scale, show a saved measurement, choose a kind, export.
struct MeasurePanelActions {
    bool apply_scale = false;
    std::optional<SavedChoice> saved;
    std::optional<MeasureKind> kind;
    bool export_csv = false;
};
// What the panel shows: the active tab's state and document (none without a tab), the
// kind being measured (none when the canvas tool is not Measure), the current page.
struct MeasurePanelView {
    MeasureState* state = nullptr;
    const engine::OpenDocument* doc = nullptr;
    std::optional<MeasureKind> active;
    std::size_t current_page = 0;
    settings::Unit units{};  // inches
};
// The "measure" page of the Tools panel: the "measure-panel" scroll area.
MeasurePanelActions measure_tool_page(Context& ui, const MeasurePanelView& view);

// The pointer over a page tile in this frame, as the object selection takes it.
TilePointer tile_pointer(Context& ui, const Rect& response, bool input_allowed);
// The selection's boxes, group outline and marquee over a tile.
void paint_object_selection(Context& ui, const SelectionOverlay& overlay, const Rect& clip);
// The pointer shape the selection asks for.
void show_selection_cursor(SelectionCursor cursor);

}  // namespace zantorel::gui::pagetools
