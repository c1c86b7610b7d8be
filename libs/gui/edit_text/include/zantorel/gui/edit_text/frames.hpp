// The geometry of paragraph frames on the canvas: which handle of a frame a point
// hits, which paragraph lies under the pointer, a frame dragged by a handle, the
// mapping between a page's PDF space and the screen, and the colours the editing
// frame draws with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::edit_text {

using edits::FrameHandle;
using edits::PdfBox;

// The handle of the frame `r` at `p`: a corner or edge within a quarter of the side
// (at most 9 pixels) of its point, else the band from 3 pixels inside to 9 outside
// the border (Move); none inside the text area or further out.
std::optional<FrameHandle> frame_handle_at(const Rect& r, Vec2 p);
// The corners, then the edge midpoints.
std::array<Vec2, 8> handle_points(const Rect& r);
// The pointer shape over a handle.
PointerShape handle_cursor(FrameHandle handle);
// The frame `start` with the handle's sides moved by (dx, dy), never smaller than
// min_w by min_h.
Rect dragged_rect(const Rect& start, FrameHandle handle, float dx, float dy, float min_w, float min_h);

// One drawn page and the way between its PDF space and the screen.
struct PageOnScreen {
    std::size_t page = 0;
    canvas::DrawnPage drawn;
    std::span<const render::PageGeometry> pages;

    Rect to_screen(const PdfBox& box) const;
    PdfBox to_pdf(const Rect& r) const;
    // Pixels of one PDF unit (at least 0.01).
    float zoom() const;
};

// The paragraph under `p`: the only one whose frame holds it, or of several the first
// with a run under it.
std::optional<std::size_t> paragraph_at(std::span<const edit::Paragraph> paragraphs, std::span<const edit::TextRun> runs,
                                        const PageOnScreen& at, Vec2 p);
// Searching from the last paragraph to the first: the first whose frame has a handle
// at `p` or holds it.
std::optional<std::size_t> paragraph_by_frame(std::span<const edit::Paragraph> paragraphs, const PageOnScreen& at,
                                              Vec2 p);

// Opaque white or #262626, whichever stands out more from the text colour.
Color32 contrast_text_colour(Color32 text);
// The caret: over the page picture black for dark text and white for light, over a
// backdrop black when the backdrop is bright.
Color32 caret_colour(bool picture_in_use, Color32 text, Color32 backdrop);
// An sRGB colour of 0..1 channels.
Color32 colour_bytes(const std::array<double, 3>& rgb);

}  // namespace zantorel::gui::edit_text
