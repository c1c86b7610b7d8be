// The crop tool: a rectangle dragged over a page becomes that page's CropBox as one edit
// ("Crop page"); a double-click on a page asks for "Set Page Boxes" on it. The drag lives
// only while the button is held; nothing of it outlives the release.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::pagetools {

struct CropDrag {
    bool active = false;
    std::size_t page = 0;
    Vec2 start;  // the press, inside the page's screen rectangle when recorded
};

// The pointer over one drawn page in this frame.
struct CropPointer {
    std::optional<Vec2> hover;
    std::optional<Vec2> press_origin;
    bool drag_started = false;
    bool drag_stopped = false;
    bool down = false;            // the primary button is held
    bool double_clicked = false;  // with the primary button
};

enum class CropCursor : std::uint8_t { Unchanged, Crosshair, NotAllowed };

// What one page shows and asks for in this frame.
struct CropFrame {
    CropCursor cursor = CropCursor::Unchanged;
    std::optional<Rect> selection;  // the dragged rectangle on screen, while the button is down
    bool open_dialog = false;       // the page was double-clicked
};

struct CropPage {
    std::size_t index = 0;
    canvas::DrawnPage drawn;
    const render::PageGeometry* geometry = nullptr;
};

// Selections smaller than this (screen points, each side) crop nothing.
inline constexpr float kMinimumCrop = 4;

// A screen rectangle on a drawn page to PDF user space (x0, y0, x1, y1, normalised).
std::array<double, 4> crop_rect_in_pdf(const CropPage& page, const Rect& selection);
// The crop tool on one drawn page: records the drag, queues the crop at its release
// (replacing whatever edit was pending) and reports the cursor, what to paint and a
// double-click. With `allowed` false (no page assembly) only the cursor changes.
CropFrame crop_page_step(CropDrag& drag, std::optional<edits::QueuedEdit>& pending, const CropPage& page,
                         const CropPointer& pointer, bool allowed);

// The crop tool on one drawn page this frame: reads the pointer (nothing when another
// layer holds the input), runs the step, sets the pointer shape and paints the dimming and
// the outline of the drag; true when the page was double-clicked.
bool crop_page_ui(Context& ctx, CropDrag& drag, std::optional<edits::QueuedEdit>& pending, const CropPage& page,
                  bool input_allowed, bool allowed, const Rect& clip);

}  // namespace zantorel::gui::pagetools
