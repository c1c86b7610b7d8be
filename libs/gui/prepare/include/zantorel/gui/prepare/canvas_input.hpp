// The pointer on the drawn pages while a form is prepared: selecting widgets (a click,
// Shift or Ctrl to toggle, a secondary click, a marquee that Escape cancels), placing new
// fields with a field tool, and moving or resizing the primary widget by a corner. A
// finished gesture leaves one engine edit in the page view's pending-edit slot; nothing
// here changes the document.
#pragma once

#include <cstddef>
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
using canvas::FormDrag;
using canvas::FormSelection;
using canvas::PageGeometry;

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
                               std::optional<FieldTool> tool, bool can_modify, FormSelection& selection,
                               std::optional<engine::Edit>& pending);

// The outline a running gesture shows on its page: the tool rectangle or marquee being
// dragged, or the primary widget as the move or resize would leave it.
std::optional<Rect> gesture_outline(const FormSelection& selection, std::size_t page, const DrawnPage& drawn,
                                    std::span<const PageGeometry> pages, std::span<const forms::FormField> fields,
                                    std::optional<Vec2> pointer);

}  // namespace zantorel::gui::prepare
