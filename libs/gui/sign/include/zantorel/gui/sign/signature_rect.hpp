// The signature-rectangle tool: the user drags the area where a visible signature goes
// on a page, and the finished area opens the signing dialog for it.
#pragma once

#include <cstddef>
#include <optional>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/sign/sign_dialog.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::gui::sign {

// A drag under way: its page and where it started on the screen.
struct RectDrag {
    std::size_t page = 0;
    Vec2 start;
};

// A finished area: its page and the rectangle in PDF user space, normalised.
struct DrawnSignatureRect {
    std::size_t page = 0;
    PdfRect rect{};
    friend bool operator==(const DrawnSignatureRect&, const DrawnSignatureRect&) = default;
};

// Areas narrower or lower than this (screen points) are dropped.
inline constexpr float kMinimumSignatureSide = 8;

struct RectPointer {
    std::optional<Vec2> hover;
    std::optional<Vec2> press_origin;
    bool down = false;
    bool released = false;
};

struct RectFrame {
    bool crosshair = false;
    std::optional<Rect> painting;  // the area on the screen while the drag goes on
    std::optional<DrawnSignatureRect> finished;
};

// A screen rectangle of a drawn page in PDF user space, through the view's rotation.
PdfRect signature_rect_in_pdf(const canvas::DrawnPage& drawn, const render::PageGeometry* geometry, const Rect& screen);

// One drawn page of one frame: starts a drag that begins inside the page, clamps its
// moving corner to the page and ends it at the release.
RectFrame signature_rect_step(std::optional<RectDrag>& drag, std::size_t page, const canvas::DrawnPage& drawn,
                              const render::PageGeometry* geometry, const RectPointer& pointer);

// The tool over one drawn page this frame: reads the pointer, sets the crosshair and
// paints the area; the finished area, if any.
std::optional<DrawnSignatureRect> signature_rect_view(Context& ctx, std::optional<RectDrag>& drag, std::size_t page,
                                                      const canvas::DrawnPage& drawn,
                                                      const render::PageGeometry* geometry, bool input_allowed);

}  // namespace zantorel::gui::sign
