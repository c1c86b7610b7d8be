// The added text and image items of a page in the Edit mode: where they are on screen,
// which one the pointer is over, what a drag makes of a rectangle, and what a frame's
// pointer input does to the selection, the text box and the tab's pending edit. Free
// of the toolkit: the view reads the pointer into an `AddedPointer`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::content_ui {

using edits::AddedDrag;
using edits::AddedGrip;
using edits::AddedItemKey;
using edits::AddedSelection;
using edits::AddedTextDraft;

// A page as drawn: its screen rectangle, its page box in PDF points (left, top, width
// and height before any turn), and the turn it is shown with: the page's own rotation
// and the view's together (0, 90, 180, 270 clockwise).
struct Placement {
    Rect screen;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    std::uint16_t rotation = 0;
};
Placement placement_of(const canvas::DrawnPage& drawn, const canvas::PageGeometry& page);

// A page rectangle (PDF points, origin lower left) to a normalised screen rectangle,
// and a screen point back to PDF points.
Rect pdf_rect_to_screen(const Placement& at, const engine::Rect& rect);
std::array<double, 2> screen_to_pdf_point(const Placement& at, Vec2 point);

// A rectangle an item can be drawn and hit with: finite corners within 1e9 points.
bool usable_rect(const engine::Rect& rect);

// The screen rectangle a drag of `grip` by `offset` gives; images keep their aspect
// ratio and shrink to no less than 5 % of their size. A corner dragged past the
// opposite edge flips the rectangle.
Rect resize_rect(Rect rect, AddedGrip grip, Vec2 offset, bool keep_aspect);

// The document's items on one page, with their indices among that page's items.
struct PageAddedItem {
    std::uint64_t index = 0;
    const engine::ListedAddedItem* item = nullptr;
};
std::vector<PageAddedItem> page_items(std::span<const engine::ListedAddedItem> items, std::uint64_t page);

// The topmost item under the point (the last listed wins), each rectangle widened by
// `margin` px; items with unusable rectangles are never hit.
std::optional<std::uint64_t> item_at(std::span<const PageAddedItem> items, const Placement& at, Vec2 point,
                                     float margin);
// Whether the point lies on an added image painted behind the page content: the topmost
// item under it (exact rectangle) is such an image and, when it is the selected item, the
// point is more than 8 px from each of its corners. False while a drag runs.
bool added_image_behind_at(std::span<const PageAddedItem> items, std::uint64_t page, const Placement& at, Vec2 point,
                           const AddedSelection& selection);
// The corner of a selected item's screen rectangle within 6 px of the point, tried
// top-left, top-right, bottom-left, bottom-right.
std::optional<AddedGrip> handle_at(const Rect& screen, Vec2 point);
PointerShape handle_cursor(const AddedGrip& corner);

// Takes the pending selection once its page lists the item, and drops a selection
// whose item is gone.
void validate_added_selection(AddedSelection& selection, std::span<const engine::ListedAddedItem> items);

// The boxes a click opens: a new one at (x, y) with the defaults' style, or one on an
// existing text item.
AddedTextDraft new_text_box(std::uint64_t page, double x, double y, const engine::AddedText& defaults);
AddedTextDraft existing_text_box(const AddedItemKey& key, const engine::AddedText& item);

// The edit finishing the box makes: "Add text", "Edit content", "Delete content" or
// none. Adding points the pending selection at the item it will create.
std::optional<engine::Edit> finish_text_box(const AddedTextDraft& box, AddedSelection& selection,
                                            std::span<const engine::ListedAddedItem> items);

// One frame's pointer input over the page area.
struct AddedPointer {
    std::optional<Vec2> position;
    Vec2 press;                   // where the primary button went down
    bool clicked = false;         // a primary click released this frame
    bool double_clicked = false;
    bool secondary_clicked = false;
    bool drag_started = false;    // a primary drag began this frame
    bool down = false;            // the primary button is held
    bool on_pages = false;        // the pointer is over the page area, nothing above it
};

struct AddedPage {
    std::uint64_t page = 0;
    Placement at;
    std::span<const engine::ListedAddedItem> items;
    bool add_text_tool = false;
    const engine::AddedText* defaults = nullptr;
    bool menu_open = false;  // the page's context menu is open
};

struct AddedOutcome {
    bool consumed = false;
    std::optional<PointerShape> cursor;
};

// The pointer handling of one page for one frame: selection, drags, text boxes.
AddedOutcome added_items_interact(const AddedPage& page, const AddedPointer& pointer, edits::TypedInput& input,
                                  std::optional<engine::Edit>& pending_edit);

// What the selection layer draws of one page: the selected item's frame (live while
// it is dragged) and the hovered one's outline.
struct AddedPaint {
    std::optional<Rect> selected;
    std::optional<Rect> hovered;
};
AddedPaint added_paint(const AddedPage& page, const AddedPointer& pointer, const edits::TypedInput& input);

// The four corners of a rectangle, top-left, top-right, bottom-left, bottom-right.
std::array<Vec2, 4> corners(const Rect& rect);

}  // namespace zantorel::gui::content_ui
