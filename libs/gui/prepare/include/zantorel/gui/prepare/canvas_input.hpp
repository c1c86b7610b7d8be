// The pointer on the drawn pages while a form is prepared: selecting widgets (a click,
// Shift or Ctrl to toggle, a secondary click, a marquee that Escape cancels), placing new
// fields with a field tool, and moving or resizing the primary widget by a corner. A
// finished gesture leaves one engine edit in the page view's pending-edit slot; nothing
// here changes the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <optional>
#include <span>

#include "zantorel/engine/edit.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/gui/canvas/field_selection.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/prepare/field_tools.hpp"

namespace zantorel::gui::prepare {

using canvas::DrawnPage;
using canvas::FieldKey;
using canvas::FieldSelection;
using canvas::PageGeometry;

// The pointer gesture of form preparation in progress.
enum class FormDrag : std::uint8_t { None, ToolRect, Marquee, Move, Resize };

// What form preparation keeps beside the tab's selected widgets (the `FieldSelection`
// the Fields panel and the menus read): the gesture in progress and the marker that
// selects a field just created.
struct FormGesture {
    // From the frame a field tool queued a new field until `reconcile` after the edit: the
    // number of fields then, and the document's revision then (the edit is in once it moved).
    std::optional<std::size_t> pending_creation;
    std::uint64_t creation_revision = 0;
    // The selection as a marquee found it (the primary first); only while it runs.
    std::optional<std::vector<FieldKey>> marquee_base;
    FormDrag drag = FormDrag::None;
    std::size_t drag_page = 0;
    bool left_edge = false;  // the corner a resize holds
    bool top_edge = false;
    Vec2 start;  // where a tool rectangle or a marquee began
    Vec2 press;  // where the press that started the drag went down
    // After a cancelled marquee the pointer counts again once no button is down.
    bool ignore_until_release = false;
    // The last primary press on a widget, for telling a double click.
    std::optional<double> last_press_time;
    Vec2 last_press_at;
    // A widget asked for by its object number; the frame selects its field once the tab
    // is the active one.
    std::optional<std::uint64_t> requested_widget;
};

// Once a frame with the current fields: a field just created is selected (the last field
// of the form, or the last widget of the primary's field when a button joined its group),
// and a primary whose field or widget is gone is dropped. Further keys stay.
void reconcile(FieldSelection& selection, FormGesture& gesture, std::span<const forms::FormField> fields);

// Selects the field of the first widget whose object number is `key`, the later widgets
// with that number as further keys; nothing is selected when no widget has it.
void select_field_by_widget_key(FieldSelection& selection, std::span<const forms::FormField> fields, std::uint64_t key);

// A corner of the primary widget's screen rectangle within reach of the pointer.
struct CornerHandle {
    bool left = false;
    bool top = false;
    friend bool operator==(const CornerHandle&, const CornerHandle&) = default;
};
inline constexpr float kHandleReach = 6;  // points from the corner, inclusive
inline constexpr float kSmallestMove = 1;  // a move or resize under this is none
inline constexpr float kSmallestToolRect = 4;  // a tool rectangle narrower or lower is a click

// The handles tested top-left, top-right, bottom-left, bottom-right.
std::optional<CornerHandle> corner_handle_at(const Rect& widget, Vec2 pointer);

// A widget's PDF rectangle on the screen, and screen points and rectangles back to PDF
// page space through the view rotation and the page's own rotation. `page` must index
// `pages`.
Rect widget_screen_rect(const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
                        const geom::Rect& rect);
std::pair<double, double> screen_to_pdf_point(const DrawnPage& drawn, std::span<const PageGeometry> pages,
                                              std::size_t page, Vec2 at);
geom::Rect screen_to_pdf_rect(const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
                              const Rect& rect);

// A pointer movement applied to a screen rectangle: a move shifts it; a resize moves the
// held corner's two sides and normalises the result (a corner dragged past the opposite
// side flips it).
Rect drag_rect(const Rect& rect, FormDrag kind, bool left_edge, bool top_edge, float dx, float dy);

// The first widget of the page, in form order then widget order, whose screen rectangle
// holds the point (edges included).
std::optional<FieldKey> widget_at(std::span<const forms::FormField> fields, std::size_t page,
                                  const DrawnPage& drawn, std::span<const PageGeometry> pages, Vec2 at);

// The field named `name`, the first of that name.
const forms::FormField* find_field_by_name(std::span<const forms::FormField> fields, std::string_view name);

struct CanvasAnswer {
    bool handled = false;          // the pointer belongs to form editing in this frame
    bool open_properties = false;  // a widget was double-clicked
    bool created = false;          // a new field's edit was queued
    std::optional<PointerShape> cursor;
};

// One frame of one drawn page. `pointer_free`: no window lies over the pages at the
// pointer. `can_modify` false ignores presses and only ends a drag already running.
// Escape, when it cancels a marquee, is taken from `input`.
CanvasAnswer form_canvas_input(FrameInput& input, bool pointer_free, const DrawnPage& drawn, std::size_t page,
                               std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                               std::optional<FieldTool> tool, bool can_modify, FieldSelection& selection,
                               FormGesture& gesture, std::optional<engine::Edit>& pending);

// The outline a running gesture shows on its page: the tool rectangle or marquee being
// dragged, or the primary widget as the move or resize would leave it.
std::optional<Rect> gesture_outline(const FieldSelection& selection, const FormGesture& gesture, std::size_t page, const DrawnPage& drawn,
                                    std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                                    std::optional<Vec2> pointer);

}  // namespace zantorel::gui::prepare
