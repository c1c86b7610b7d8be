// The page's images in the content editing tool: their outlines, the selected image
// with its corner handles, moving and scaling it by a corner, deleting it with the
// keyboard and its context menu. What the user asks for becomes the tab's pending edit
// or a page-image request that the page view carries out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zantorel/edit/images.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/image_selection.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::content_ui {

using edits::ImageSelection;

// Replacing, saving or copying an image of a page, done by the page view.
struct PageImageRequest {
    enum class Kind : std::uint8_t { Replace, Save, Copy, CopyOriginal };
    Kind kind = Kind::Replace;
    std::size_t page = 0;
    std::size_t image = 0;
    friend bool operator==(const PageImageRequest&, const PageImageRequest&) = default;
};

// A rectangle on a drawn page's screen to PDF space, x0 <= x1 and y0 <= y1.
std::array<double, 4> screen_rect_to_pdf(const canvas::DrawnPage& drawn, std::span<const render::PageGeometry> pages,
                                         std::size_t page, const Rect& r);

// The rectangle dragged by its corner at `press` to `now`, its opposite corner `anchor`
// fixed, keeping its proportions and never under 5 percent of its size.
Rect scaled_image_rect(const Rect& start, Vec2 press, Vec2 anchor, Vec2 now);

// One drawn page with its images.
struct ImagePage {
    std::size_t page = 0;
    canvas::DrawnPage drawn;
    std::span<const render::PageGeometry> pages;
    std::span<const edit::ImagePlacement> images;

    Rect image_rect(std::size_t image) const;
    // The image drawn under a screen point, the last first.
    std::optional<std::size_t> image_at(Vec2 p) const;
    // A screen rectangle in PDF space.
    engine::Rect to_pdf(const Rect& r) const;
};

// Whether a drag of the selected image runs, or the pointer lies on one of its corners.
bool image_corner_claims_pointer(const ImagePage& page, const std::optional<ImageSelection>& selection, Context& ui);

// Draws the images' outlines and runs the selection, drags, keys and context menu;
// true when the pointer was claimed.
bool image_handles(Context& ui, const ImagePage& page, std::optional<ImageSelection>& selection, bool active,
                   std::optional<engine::Edit>& pending, std::optional<PageImageRequest>& request);

// The context menu's body for the selected image; what it asks goes into `pending`
// (replacing what waited there) or `request`.
void image_context_menu(Context& ui, const ImagePage& page, std::optional<ImageSelection>& selection,
                        std::optional<engine::Edit>& pending, std::optional<PageImageRequest>& request);

}  // namespace zantorel::gui::content_ui
