// Several objects of one page selected at once with the text-and-image editing tool:
// add-modifier clicks, a marquee dragged over empty space, the selection kept in step
// with the document, and the selected objects moved together by a drag or the arrow
// keys as one edit. Plain C++: each page tile hands its frame's pointer facts to
// `object_selection_input`, and `selection_overlay` says what to paint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/image_selection.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui::pagetools {

using render::PageGeometry;

enum class ObjectKind : std::uint8_t { AddedItem = 0, Text = 1, Image = 2 };

// One selectable object of a page. (kind, id) is its identity on the page; label and
// name identify its content when it is looked for again after a move.
struct PageObject {
    ObjectKind kind = ObjectKind::AddedItem;
    std::uint64_t id = 0;
    std::string label;
    std::optional<std::string> name;
    std::array<double, 4> bbox{};  // x0, y0, x1, y1 in PDF user space

    friend bool operator==(const PageObject&, const PageObject&) = default;
};
using PageObjects = std::expected<std::vector<PageObject>, std::string>;

// The same object found again: kind, label and name equal, each corner coordinate less
// than 0.01 apart.
bool same_page_object(const PageObject& expected, const PageObject& candidate);
bool same_identity(const PageObject& a, const PageObject& b);

// The objects whose screen rectangle overlaps the marquee (touching counts, NaN never),
// in their order.
std::vector<PageObject> filter_objects_in_marquee(std::vector<PageObject> objects, const Rect& marquee,
                                                  const Rect& drawn, std::uint16_t view_rotation,
                                                  std::span<const PageGeometry> pages, std::size_t page);

// What the selection asks of the document.
class PageObjectSource {
public:
    virtual ~PageObjectSource() = default;
    virtual std::uint64_t revision() const = 0;
    virtual PageObjects page_objects(std::size_t page) const = 0;
    // A move in page view units as a move in the page's own space, or why not.
    virtual std::expected<measure::Point, std::string> page_move_delta(std::size_t page, double dx,
                                                                       double dy) const = 0;
    // The boxes of the page's images in PDF user space, by image index.
    virtual std::expected<std::vector<std::array<double, 4>>, std::string> page_images(std::size_t page) const = 0;
};

// The engine as the source.
class EnginePageObjects final : public PageObjectSource {
public:
    explicit EnginePageObjects(const engine::OpenDocument& doc) : doc_(doc) {}
    std::uint64_t revision() const override { return doc_.revision(); }
    PageObjects page_objects(std::size_t page) const override;
    std::expected<measure::Point, std::string> page_move_delta(std::size_t page, double dx,
                                                               double dy) const override;
    std::expected<std::vector<std::array<double, 4>>, std::string> page_images(std::size_t page) const override;

private:
    const engine::OpenDocument& doc_;
};

enum class DragKind : std::uint8_t { Move, Marquee };
enum class DragMode : std::uint8_t { Replace, Add, None };  // None: no drag under way
struct SelectionDrag {
    Vec2 start;
    Vec2 last;
    DragKind kind = DragKind::Move;
    DragMode mode = DragMode::None;
};

inline constexpr std::size_t kMaxSelectedObjects = 1000;
inline constexpr std::size_t kCachedObjectPages = 8;
inline constexpr float kMoveThreshold = 3;

struct ObjectSelection {
    std::optional<std::uint64_t> revision;  // the document revision last seen
    bool present = false;
    std::size_t page = 0;
    std::vector<PageObject> objects;  // in the order they were added
    // The selected objects as the tool's own pending move will leave them.
    std::optional<std::vector<PageObject>> expected;
    bool blocked = false;  // a press refused while text is edited, still held
    std::size_t blocked_page = 0;
    std::optional<std::string> notice;  // shown once as a toast
    std::map<std::size_t, PageObjects> cache;  // at most 8 pages
    SelectionDrag drag;
    bool taken_this_frame = false;

    void clear();
    // The page's objects, from the cache or the source.
    PageObjects cached_page_objects(std::size_t page, const PageObjectSource& source);
    // Once a frame before the tiles: follows the document's revision, keeps the moved
    // objects selected after the tool's own move, and clears on Escape (consumed).
    void sync(const PageObjectSource& source, bool active, FrameInput& input);
    // The move of the selected objects by the offset (PDF units of the page); records
    // where they will be.
    engine::Edit move_edit(std::size_t page, measure::Point offset);
    bool on_page(std::size_t p) const { return present && page == p; }
};

// The image selected on its own, and whether it is being dragged.
using edits::ImageSelection;

// What the single-object tools of the tab hold: the typed input (the added text box
// being placed or edited, the open paragraph) and the selected image.
struct SingleSelections {
    edits::TypedInput* typed = nullptr;
    std::optional<ImageSelection>* image = nullptr;

    // No added item or image selected; the paragraph edit closed without committing.
    void clear() const;
};

// One page tile in this frame.
struct ObjectTile {
    std::size_t page = 0;
    canvas::DrawnPage drawn;
    std::span<const PageGeometry> pages;
    Rect clip;      // the tile's clip rectangle
    Rect response;  // the tile's interaction rectangle
};
// The pointer over the tile in this frame.
struct TilePointer {
    std::optional<Vec2> position;
    bool pressed = false;      // the primary button went down in this frame
    bool down = false;         // it is held
    bool clicked = false;      // a primary click on the tile completed in this frame
    bool add_modifier = false; // Shift, Ctrl or Command at the press (or now)
};
enum class SelectionCursor : std::uint8_t { Default, Grab, Grabbing, Crosshair };
struct SelectionAnswer {
    bool taken = false;  // the tile gives the pointer to no other tool
    SelectionCursor cursor = SelectionCursor::Default;
};
// What the selection may change of the tab besides itself.
struct SelectionTab {
    ObjectSelection& selection;
    SingleSelections singles;
    std::size_t& current_page;
    std::optional<edits::QueuedEdit>& pending;
};

// A tile's pointer input, offered to the selection before the tile's own tools.
SelectionAnswer object_selection_input(const ObjectTile& tile, const TilePointer& pointer,
                                       const PageObjectSource& source, SelectionTab tab);

// The screen rectangle of an object, and the union of several (empty: +inf/-inf).
Rect object_screen_rect(const PageObject& object, const ObjectTile& tile);
Rect selection_screen_bounds(std::span<const PageObject> objects, const ObjectTile& tile);
// Inside the rectangle grown by 8 points but not inside it grown by 2.
bool frame_band_hit(const Rect& rect, Vec2 point);

// What to paint of the selection over a tile.
struct SelectionOverlay {
    std::vector<Rect> objects;
    std::optional<Rect> group;
    std::optional<Rect> marquee;
};
SelectionOverlay selection_overlay(const ObjectSelection& selection, const ObjectTile& tile);

// The hint of the editing tool's panel: the count and how to move a selection that holds
// objects, else how to make one.
std::vector<std::string> selection_panel_text(const ObjectSelection& selection);

// The multi-object selection, or else the idle selected image, moved by this frame's
// arrow keys (1 point, 10 with Shift, in the arrow's direction on screen). `laid_out`
// is where the tab's pages are drawn this frame.
void nudge_selection(FrameInput& input, bool widget_focus, ObjectSelection& selection,
                     const std::optional<ImageSelection>& image, const PageObjectSource& source,
                     std::span<const std::pair<std::size_t, canvas::DrawnPage>> laid_out,
                     std::optional<edits::QueuedEdit>& pending);

}  // namespace zantorel::gui::pagetools
