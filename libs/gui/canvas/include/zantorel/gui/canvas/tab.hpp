// The interface state of one open document's page view: where the user is, how the
// user got there, what is selected and found, and the page images and texts already
// obtained for the document. Plain C++; everything runs on the interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/render/search_text.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/camera_corners.hpp"
#include "zantorel/gui/canvas/field_selection.hpp"
#include "zantorel/gui/canvas/gestures.hpp"
#include "zantorel/gui/canvas/linked_map.hpp"
#include "zantorel/gui/links/links.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"
#include "zantorel/gui/canvas/picked_image.hpp"
#include "zantorel/gui/canvas/raster_source.hpp"
#include "zantorel/gui/canvas/requests.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/settings/raster_memory.hpp"
#include "zantorel/render/page_text.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::canvas {

using engine::DocId;
using render::PageText;

// `None` leaves the zoom factor as set; the others make the page view fit it to the
// viewport every frame.
enum class FitMode : std::uint8_t { Width = 0, Page = 1, Height = 2, None = 3 };
enum class PageLayout : std::uint8_t { Single = 0, TwoUp = 1 };

// A position in the page view's scroll content, or a scroll offset, in points. Kept in
// double: a long document at a high zoom is tens of millions of points tall, where a
// float can no longer tell neighbouring device pixels apart.
struct ContentPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ContentPoint&, const ContentPoint&) = default;
};

// The initial view of a tab.
struct ViewOptions {
    float zoom = 1.0f;
    FitMode fit = FitMode::Width;
    PageLayout layout = PageLayout::Single;
    bool continuous = true;
    bool highlight_fields = false;
    friend bool operator==(const ViewOptions&, const ViewOptions&) = default;
};

inline constexpr float kMinZoom = 0.08f;
inline constexpr float kMaxZoom = 64.0f;

// Scroll so that a point of a page is at the top of the viewport (0 top edge, 1 bottom).
struct ScrollTarget {
    std::size_t page = 0;
    float fraction = 0;
    friend bool operator==(const ScrollTarget&, const ScrollTarget&) = default;
};

// The view of a PDF destination: a point of the page as fractions, placed `margin`
// points from the viewport's top-left corner.
struct DestinationTarget {
    bool has_x = false;
    float x = 0;
    bool has_y = false;
    float y = 0;
    std::size_t page = 0;
    float margin_x = 0;
    float margin_y = 0;
    friend bool operator==(const DestinationTarget&, const DestinationTarget&) = default;
};

// The point a zoom change keeps in place: fractions of the page's drawn rectangle and
// where the point must appear, from the viewport's top-left corner.
struct ZoomAnchor {
    std::size_t page = 0;
    float fx = 0;
    float fy = 0;
    float sx = 0;
    float sy = 0;
    friend bool operator==(const ZoomAnchor&, const ZoomAnchor&) = default;
};

// A region to draw attention to, faded out by the page drawing.
struct FlashHighlight {
    std::array<float, 4> rect{};  // PDF user space
    std::size_t page = 0;
    double started = 0;           // 0 until first shown
};

// Selected text on one page: a glyph range (both ends included, in either order) or
// the glyphs inside a rectangle of displayed-page units.
struct GlyphRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const GlyphRange&, const GlyphRange&) = default;
};
struct GlyphBox {
    std::array<float, 4> rect{};
    friend bool operator==(const GlyphBox&, const GlyphBox&) = default;
};
using TextSelection = std::variant<GlyphRange, GlyphBox>;
struct PageTextSelection {
    std::size_t page = 0;
    TextSelection selection;
    friend bool operator==(const PageTextSelection&, const PageTextSelection&) = default;
};

// One match: glyphs [start, end) of the page's text.
struct FindHit {
    FindHit() = default;
    FindHit(std::size_t page, std::size_t start, std::size_t end, float top = 0)
        : page(page), start(start), end(end), top(top) {}
    std::size_t page = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    float top = 0;  // the first glyph's top, so that the view can scroll to a hit whose text was let go
    friend bool operator==(const FindHit& a, const FindHit& b) {
        return a.page == b.page && a.start == b.start && a.end == b.end;
    }
};

struct FindState {
    std::optional<std::size_t> current;  // index into `hits`
    std::string query;
    std::vector<FindHit> hits;           // by page, then position
    std::string searched_query;          // the query of the last search
    std::vector<bool> searched_pages;    // pages searched for it; their texts may have been let go
    bool focus = false;                  // the find field takes the keyboard next frame
    bool case_sensitive = false;
    bool whole_words = false;
    bool in_search_panel = false;        // the search panel owns it; the find bar hides
};

// A tile of a zoomed page in the caches.
struct TileKey {
    std::uint64_t page = 0;
    std::uint64_t key = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    friend bool operator==(const TileKey&, const TileKey&) = default;
};
struct TileKeyHash {
    std::size_t operator()(const TileKey& k) const noexcept;
};

// A rectangle being dragged on a page: the page it started on and the press point.
struct PageDrag {
    bool active = false;
    std::size_t page = 0;
    Vec2 start;
};

// A rectangle finished by the marquee or snapshot drag, on screen and on the page (origin
// at the top-left corner of the page drawn without the view rotation, y downward).
struct FinishedArea {
    std::array<float, 4> screen_rect{};
    std::size_t page = 0;
    std::array<float, 4> page_rect{};
    friend bool operator==(const FinishedArea&, const FinishedArea&) = default;
};

// A link annotation of a page: the page and the link's index among the page's links.
struct PageLink {
    std::size_t page = 0;
    std::uint64_t link = 0;
    friend bool operator==(const PageLink&, const PageLink&) = default;
};

// An area the link tool drew for a new link: its page and the rectangle in PDF user space.
struct LinkArea {
    std::size_t page = 0;
    engine::Rect rect;
    friend bool operator==(const LinkArea&, const LinkArea&) = default;
};

// Where a secondary click on a page was: the page and the point in PDF user space.
struct MenuAnchor {
    std::size_t page = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const MenuAnchor&, const MenuAnchor&) = default;
};
// The picture found under a context menu's anchor.
struct ImageUnderMenu {
    MenuAnchor anchor;
    std::optional<std::size_t> image;
};

// Rectangles in PDF user space waiting to become redaction marks or a highlight.
struct PendingMarks {
    std::size_t page = 0;
    std::vector<std::array<float, 4>> rects;
};

// A region another panel points at, painted over its page.
struct RegionMark {
    std::array<float, 4> rect{};  // PDF user space
    std::size_t page = 0;
    Color32 colour;
};

// A rectangle marked over a page in its own colour (the differences a comparison found).
struct PageMark {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // PDF user space
    std::size_t page = 0;
    Color32 colour;  // opaque
    friend bool operator==(const PageMark&, const PageMark&) = default;
};

// A cached image with the key of the request it was made for.
struct CachedRaster {
    TextureHandle texture;
    std::uint64_t key = 0;
};
struct GridCard {
    std::uint32_t width = 0;
    TextureHandle texture;
};

// Page commands that the application carries out after the frame. The first eight
// are the page actions of the organise view, by their number.
enum class PageCommandCode : std::uint8_t {
    InsertFiles = 0,        // after the chosen pages
    InsertFilesBefore = 1,  // before `page` (the page count: at the end)
    ReplacePages = 2,
    Save = 3,
    Extract = 4,
    Split = 5,
    CopyOrCut = 6,  // `cut`: cut
    Paste = 7,
    EnhancePhoto = 8,     // the camera bar's "Enhance page"
    CancelOperation = 9,  // also the camera bar's "Cancel" and "Done"
    RotatePhoto = 10,     // `cut`: clockwise
    RedoPhoto = 11,       // process again with the chosen mode and strength
    CloseCameraAndRun = 12,  // `command`: page.crop or page.organize
    None = 255,
};
struct PageCommand {
    PageCommandCode command = PageCommandCode::None;
    bool cut = false;
    std::size_t page = 0;
    std::string command_id{};
    friend bool operator==(const PageCommand&, const PageCommand&) = default;
};

// Where a drag of pages began: the organise grid or the Pages panel beside it. Each
// drops only what it started itself.
enum class PageDragOrigin : std::uint8_t { Grid, PagesPanel };
// A pointer gesture on form fields in progress: drawing a new field, moving or resizing.
enum class FieldGesture : std::uint8_t { Draw, Move, Resize };

// The organise view's field of typed page ranges.
struct PageRangeField {
    std::string text;
    std::optional<std::string> error;      // the message of the last failed reading
    std::set<std::size_t> shown_selection;  // the selection `text` was written from or read into
};

// Keep the card of `page` `offset` points below the top of the organise grid's view.
struct GridScrollAnchor {
    std::size_t page = 0;
    float offset = 0;
    friend bool operator==(const GridScrollAnchor&, const GridScrollAnchor&) = default;
};

// A raster the intake had to turn away for lack of room in its cache, and the bytes
// the cache held then. It is not asked for again until the cache holds less.
struct RefusedRaster {
    RasterRequest request;
    std::uint64_t cache_bytes = 0;
};

// What the page view keeps of its own for one tab from frame to frame: the page list
// as it lays it out, where the user is and how the user got there, the zoom and the
// layout, the scroll area's state and the navigation its next frame takes in, the
// gestures on the view, what the last frame drew and the rasters it asked for, the
// selected pages and the organise grid. The page view gets this part to change and
// reads the rest of the tab; the tab's own operations (moving, zooming, laying out,
// selecting pages) change it too.
struct PageViewRecord {
    // --- moving through the pages ---------------------------------------------------
    void go_to_page(std::size_t page);
    bool go_back_or_forward(bool forward);
    void step_page(bool forward);
    // The next or previous page or spread from the current page.
    std::size_t step_target(bool forward) const;
    // In page-by-page layouts, turns a page when the scroll classifier says so;
    // whether the current page changed.
    bool turn_page_on_scroll(WheelUnit unit, float delta, TouchPhase phase, double time, bool at_edge);

    // --- zoom and layout ----------------------------------------------------------
    void zoom_to(float zoom, float anchor_x, float anchor_y);
    void set_zoom(float zoom);
    void zoom_step(bool zoom_in);
    void zoom_to_rect(const Rect& rect);
    void set_layout(PageLayout layout, bool continuous);

    // Asks for the page's thumbnail in this frame (at most 256 pages; visible ones displace).
    void flag_page(std::size_t page, bool visible);
    // A move, scroll or zoom was asked for that the next frame's page view applies.
    bool view_change_waiting() const;

    // --- the page selection ---------------------------------------------------------------
    void click_page(std::size_t page, Modifiers modifiers, bool add_current);
    void select_pages(std::span<const std::size_t> pages);
    std::vector<std::size_t> selected_or_current_pages() const;

    // --- position, history and the navigation waiting for the next frame -------------
    std::size_t page_count = 0;
    std::size_t current_page = 0;
    std::string page_field = "1";
    std::vector<std::size_t> back;
    std::vector<std::size_t> forward;
    std::optional<ScrollTarget> scroll_target;
    std::optional<DestinationTarget> destination_target;
    std::optional<ZoomAnchor> zoom_anchor;
    std::optional<FlashHighlight> flash_highlight;
    float scroll_delta = 0;
    std::size_t edge_page = 0;
    std::optional<bool> at_top;
    bool at_bottom = false;
    PageTurnState page_turn;

    // --- zoom, layout and the scroll area ---------------------------------------------
    float zoom = 1.0f;
    FitMode fit = FitMode::Width;
    PageLayout layout = PageLayout::Single;
    bool continuous = true;
    bool cover = false;
    std::uint16_t rotation = 0;
    bool laid_out = false;
    Rect viewport{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
                  {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};
    Vec2 viewport_size{800, 600};
    float raster_scale = 0;
    double zoom_settle_until = 0;
    double wheel_scroll_until = 0;
    ContentPoint last_scroll_offset;  // the page view's scroll offset at the end of the last frame
    double scrolled_until = 0;
    GestureState gesture;
    bool page_area_dragged = false;  // the page area was dragged in the last frame
    bool page_area_hovered = false;  // the pointer is over the pages, no window above them

    // --- what the last frame drew and the rasters it asked for ------------------------------
    std::unordered_set<std::size_t> visible_pages;
    std::vector<std::pair<std::size_t, Rect>> drawn_pages;
    std::vector<std::pair<std::size_t, DrawnPage>> pages_on_screen;
    std::vector<RasterRequest> wanted;
    std::uint64_t tile_key = 0;
    std::map<std::size_t, double> awaiting_rasters;  // when each page was first drawn without its raster
    LinkedMap<std::size_t, bool> thumbnail_demand;   // page -> shown on screen

    // --- the selected pages and the organise grid ------------------------------------------
    std::set<std::size_t> selected_pages;
    std::optional<std::size_t> selection_anchor;
    // The pages being dragged (ascending) and where the drag began; a change of the
    // page list ends the drag, since the indices would name other pages.
    std::optional<std::vector<std::size_t>> dragged_pages;
    PageDragOrigin dragged_from = PageDragOrigin::Grid;
    float grid_zoom = 1.0f;
    std::optional<float> grid_zoom_request;
    std::optional<GridScrollAnchor> grid_scroll_anchor;
    // Where files dragged over the organise grid would go, as the grid saw it last.
    std::optional<std::size_t> file_drop_index;
    PageRangeField range_field;
    LinkedMap<std::size_t, GridCard> grid_cards;  // the grid's own card images

protected:
    void set_current(std::size_t page);
    std::size_t last_page() const { return page_count == 0 ? 0 : page_count - 1; }
};

// What the pointer tools on the pages keep from frame to frame: their gestures and what
// they selected or picked. What they ask of the application (a finished area, a link to
// edit or to make, pending marks) is no part of it: it comes back from the page view.
// The page view hands this part to the tools to change; they read the rest of the tab.
struct PageToolRecord {
    ClickCounter click_counter;
    bool text_selection_drag = false;
    std::optional<PageTextSelection> text_selection;
    bool ignore_pointer_until_release = false;
    PageDrag area_drag;                         // marquee zoom and snapshot
    PageDrag link_drag;                         // a new link's rectangle
    std::optional<PageLink> selected_link;      // the link tool's selection (Delete removes it)
    std::optional<PageLink> link_target;        // the link under the last secondary click
    std::optional<links::LinkClick> link_last_click;  // the link tool's last primary click
    std::optional<MenuAnchor> menu_anchor;      // the context menu's place on the page
    std::optional<ImageUnderMenu> image_under_menu;  // the picture there, looked up once
    PickedImage picked_image;                   // the picture a click of the default tool picked
    // The comment layer: its gesture, composer, selection and requests.
    comments::TabComments comments;
    // The form-preparation selection (by field and widget), the selection a field gesture
    // started from, and the gesture in progress.
    FieldSelection field_selection;
    std::optional<FieldSelection> saved_field_selection;
    std::optional<FieldGesture> field_gesture;
    // The camera tool's corners.
    std::optional<CameraCapture> camera_capture;
};

class DocumentTab : public PageViewRecord, public PageToolRecord {
public:
    DocumentTab(DocId doc, std::span<const PageGeometry> pages, const ViewOptions& options);
    DocumentTab(DocumentTab&&) noexcept = default;
    DocumentTab& operator=(DocumentTab&&) noexcept = default;

    // --- life of the tab ----------------------------------------------------
    // Rebuilds the tab for a replaced document of the same id, keeping the view, the
    // history, the find state and the page images (which become stale).
    void reload(std::span<const PageGeometry> pages);
    // After any change of the page list or page contents.
    void refresh_pages(std::span<const PageGeometry> pages);
    // After a change that kept the page list and redrew only `redrawn` (page
    // indices): their sizes are taken again and only their images go stale.
    void refresh_redrawn_pages(std::span<const PageGeometry> pages, std::span<const std::uint64_t> redrawn);
    // After a change of what pages look like: images go stale, texts and errors go.
    void reset_page_caches();
    // After an edit that changed one page.
    void invalidate_page(std::size_t page);
    // For a tab that is not the active one: drops its images and cancels its work.
    void discard_rasters(RasterSource& source);
    // Clears the per-frame sets and the wish list.
    void begin_frame();
    void request_print_previews(std::span<const std::pair<std::size_t, float>> previews);

    // --- read-outs ------------------------------------------------------------
    settings::RasterMemory raster_memory() const;
    // Pages whose last raster failed, ascending, with the renderer's message.
    std::vector<std::pair<std::size_t, std::string>> page_error_list() const;

    // --- navigation -------------------------------------------------------------
    void go_to_destination(std::size_t page, const render::DestinationView& view, std::span<const PageGeometry> pages);
    bool go_to_typed_page(std::string_view text, std::span<const std::string> labels);
    // The page view's keys, once per frame for the active tab.
    void handle_view_keys(FrameInput& input, bool widget_has_focus);

    // --- selection and find ---------------------------------------------------------
    bool select_all();
    std::optional<std::string> selected_text() const;
    // The text selection as quadrilaterals in PDF user space (top-left, top-right,
    // bottom-left, bottom-right corners each), with its page.
    using Quad = std::array<std::pair<double, double>, 4>;
    std::optional<std::pair<std::size_t, std::vector<Quad>>> text_selection_quads(
        std::span<const PageGeometry> pages) const;
    void run_find();
    void step_find_hit(bool forward);
    // Scrolls to the current hit on `page`.
    void show_current_hit(std::size_t page);
    // After a page's text arrived during a search: that page's hits anew, with the
    // current hit kept where it still exists. Scrolls when a first current hit appears.
    void refresh_find_hits(std::size_t page);
    // After a page's text extraction failed: that page's hits go, without scrolling.
    void forget_find_hits(std::size_t page);
    // Whether the search of the current query has been over the page, and over how many.
    bool page_searched(std::size_t page) const;
    std::size_t searched_page_count() const;
    // A held page text was used now: the least recently used ones are let go first.
    void note_text_use(std::size_t page);

    // --- view and position -------------------------------------------------------
    DocId doc_id;
    std::vector<float> page_heights;
    bool organize = false;
    bool highlight_fields = false;
    bool notices_dismissed = false;
    bool file_changed = false;

    // --- selection and find -------------------------------------------------------
    std::optional<FindState> find;

    // --- page images, texts and request lists ---------------------------------------
    LinkedMap<std::size_t, CachedRaster> page_rasters;
    LinkedMap<TileKey, TextureHandle, TileKeyHash> tiles;
    LinkedMap<std::size_t, CachedRaster> thumbnails;
    LinkedMap<std::size_t, CachedRaster> print_previews;
    std::map<std::size_t, std::shared_ptr<const PageText>> page_texts;
    // What a search needs of each page whose text it read, kept after the text is let
    // go so that the next search goes over the page without reading it again.
    std::map<std::size_t, std::shared_ptr<const render::SearchText>> search_texts;
    std::uint64_t search_text_bytes = 0;
    std::map<std::size_t, std::uint64_t> page_text_uses;  // when each held text was last used
    std::uint64_t page_text_clock = 0;
    std::map<std::size_t, std::string> page_errors;
    std::set<std::size_t> image_placeholder_pages;  // drawn with an image shown as a grey box
    std::unordered_set<std::size_t> stale_thumbnails;
    std::unordered_set<TileKey, TileKeyHash> stale_tiles;
    std::unordered_set<std::size_t> text_failed;
    std::unordered_set<std::size_t> slow_pages;
    std::unordered_set<std::size_t> asked_previews;  // refilled per request, its buckets kept
    std::vector<RasterRequest> submitted;
    std::vector<RefusedRaster> refused;

    // --- per-frame sets ---------------------------------------------------------------

    // --- requests of the tools for after the frame ----------------------------------------
    // One edit a tool or menu asked for in this frame; the application applies it after
    // the frame as one undoable step. A later writer replaces an earlier one.
    std::optional<engine::Edit> pending_edit;
    std::vector<RegionMark> region_marks;
    // Form fields (full name, page) whose value changed since that page's raster was
    // drawn: their new values are painted over it until the page's next raster arrives.
    std::set<std::pair<std::string, std::size_t>> changed_field_marks;

    // --- tool states the tab's own operations touch ------------------------------------
    PageCommand page_command;
    // The camera tool's enhanced result until "Done".
    std::optional<CameraResult> camera_result;
    // A comment to bring into view and select: its page and its position in the page's Annots.
    std::optional<std::pair<std::size_t, std::size_t>> annotation_focus;
    // A camera capture or a page operation is running; Escape cancels it.
    bool page_operation_running = false;
    // Marks over the pages, drawn at every zoom and rotation until replaced or cleared.
    std::vector<PageMark> page_marks;

private:
    void take_page_list(std::span<const PageGeometry> pages);
    void open_find_on_key(FrameInput& in);
    void rotate_on_keys(FrameInput& in);
    void zoom_on_keys(FrameInput& in);
    void step_hits_on_keys(FrameInput& in);
    void escape();
    bool turn_pages_on_keys(const FrameInput& in);  // whether Ctrl was held
    void scroll_on_keys(const FrameInput& in);
    void arrow_in_page_layout(bool down, float amount);
    void scroll_to_hit(const FindHit& hit);
    void replace_page_hits(std::size_t page, std::vector<FindHit> fresh, bool may_scroll);
};

inline constexpr std::size_t kHistoryLimit = 200;
inline constexpr std::size_t kThumbnailDemandLimit = 256;

// The pages (start + i) mod page_count for i from 0, that have neither a text (during a
// search: that were not searched yet) nor a failed extraction and are not among `chosen`.
std::vector<std::size_t> pages_lacking_text(const DocumentTab& tab, std::size_t start, std::size_t page_count,
                                            std::span<const std::size_t> chosen);

// The text and the rectangles (displayed-page units) of a selection on a page.
std::string selection_text(const PageText& text, const TextSelection& selection);
std::vector<render::TextRect> selection_rects(const PageText& text, const TextSelection& selection);

// Zoom presets; stepping never goes past the largest.
inline constexpr std::array<float, 17> kZoomPresets{0.1f, 0.25f, 0.33f, 0.5f, 0.66f, 0.75f, 1.0f, 1.25f, 1.5f,
                                                    2.0f, 3.0f, 4.0f,  6.0f,  8.0f, 12.0f, 16.0f, 32.0f};

// Zoom and layout words of the settings and the start options.
std::optional<ViewOptions> parse_zoom(const ViewOptions& current, std::string_view text);
std::string zoom_word(const ViewOptions& options);
std::optional<std::pair<PageLayout, bool>> parse_page_layout(std::string_view text);
// "single", "continuous", "two-up" or "two-page".
std::string_view page_layout_word(PageLayout layout, bool continuous);
std::optional<PageLayout> parse_layout_command(std::string_view command);

}  // namespace zantorel::gui::canvas
