// The small pointer tools the page drawing carries out itself: placing a standard stamp,
// dragging the marquee and snapshot rectangle, picking the link under a secondary click
// and turning selected text into pending redaction marks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "zantorel/annot/model.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

// The edit that adds a standard stamp of its natural size centred on `centre` (displayed
// page units) of `page`; dynamic stamps carry the byline.
std::optional<engine::Edit> stamp_edit(annot::StampKind stamp, std::size_t page, Vec2 centre,
                                       std::span<const PageGeometry> pages, const std::string& byline,
                                       const std::string& author);

// One frame of the marquee and snapshot drag on a page.
struct AreaDragStep {
    bool hovered = false;       // the pointer is over the page: the crosshair
    std::optional<Rect> outline;  // the rectangle being dragged
    std::optional<FinishedArea> done;  // the rectangle let go, or the point clicked
};
AreaDragStep area_drag_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                               const PageAreaResponse& area, const PagePointer& pointer);
// A rectangle on screen as the page rectangle of `FinishedArea` (the view rotation undone).
std::array<float, 4> screen_rect_to_page_rect(const DrawnPage& drawn, const Rect& rect);

// The first link of `page` whose screen rectangle, grown by `grow` points, holds `at`.
std::optional<PageLink> link_under(std::span<const engine::LinkRecord> links, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at, float grow);

// One frame of the link tool on a page: a click selects a link (a second click within
// 0.5 s or a double click asks for its properties), a secondary click picks it for the
// context menu, and a drag of at least 4 × 4 points asks for a new link on that area.
struct LinkToolStep {
    bool on_page = false;    // the crosshair
    bool over_link = false;  // the pointing hand
    std::optional<PageLink> open;      // the link whose properties were asked for
    std::optional<LinkArea> new_area;  // the area of a new link
};
LinkToolStep link_tool_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn, const PageAreaResponse& area,
                               const PagePointer& pointer, std::span<const engine::LinkRecord> links,
                               std::span<const PageGeometry> pages);

// One frame of the redaction tool's area drag on a page. Off the glyphs of the page's
// text the pointer is a crosshair and a drag spans an area (a press on a glyph is left
// to text selection); when the drag ends, the area clipped to the page becomes the step's
// pending marks in PDF user space (view rotation and /Rotate undone), unless it is under
// 3 points wide or high. `preview` is the area while the drag goes on.
struct RedactionDragStep {
    bool crosshair = false;
    bool consumed = false;  // the pointer is the drag's: text selection leaves it
    std::optional<Rect> preview;
    std::optional<PendingMarks> marks;
};
RedactionDragStep redaction_area_drag(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                                      const PageAreaResponse& area, const PagePointer& pointer,
                                      std::span<const PageGeometry> pages, const render::PageText* text);

// With Redact marking: a finished drag or a double click turns the text selection of
// `page` (read from `tab`) into pending marks and clears it.
std::optional<PendingMarks> redact_text_selection(const DocumentTab& tab, PageToolRecord& tools, std::size_t page,
                           std::span<const PageGeometry> pages, const PageAreaResponse& area);

}  // namespace zantorel::gui::canvas
