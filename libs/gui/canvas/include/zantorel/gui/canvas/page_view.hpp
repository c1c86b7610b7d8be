// The page view: one document tab drawn in the area the central panel or the dock
// gives it, once per frame. It shows the bars above the pages, decides whether input
// reaches the pages, fits and lays the pages out, draws them in its scroll area with
// their rasters, and afterwards records the raster demand. What the pointer does on the
// drawn pages (`DocumentTab::pages_on_screen`) is for its host to read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/layout.hpp"
#include "zantorel/gui/canvas/notices.hpp"
#include "zantorel/gui/canvas/page_requests.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::canvas {

// What the application tells the page view about itself in one frame.
struct PageViewState {
    // The input gate and the wheel zoom read these.
    bool modal_dialog_open = false;
    bool print_dialog_open = false;       // the open dialog is Print (its previews stay)
    bool save_prompt_waiting = false;
    bool prompt_open = false;             // the password, unlock, link or remote-link prompt
    bool update_installing = false;
    bool command_palette_open = false;
    bool search_panel_shown = false;      // the right side panel shows the search panel
    // The active canvas tool, as far as the frame itself looks at it.
    bool hand_tool = false;
    bool text_tool = false;               // Select or Column select: text can be selected
    bool camera_corners_tool = false;
    bool form_preparation = false;        // form-preparation mode
    bool content_editing = false;         // content-editing mode
    // The selected added item while it is not dragged: the one the context menu arranges.
    std::optional<ArrangeTarget> arrange_target{};
    PageTool tool = PageTool::Select;
    std::uint8_t tool_kind = 0;           // the comment tool, stamp, ... of tools with kinds
    bool text_markup_comment = false;     // Comment with highlight, underline, strikeout, squiggly or replace
    std::string author{};                   // the comment author's name
    settings::CommentStyles comment_styles{};  // the comment tools' styles
    std::string stamp_byline{};             // the text line of dynamic stamps
    // The Custom stamp tool's stamp: its artwork, name and author; a click gives it its
    // page and centre.
    std::optional<engine::edits::AddStamp> custom_stamp{};
    // The renderer's largest texture side in pixels.
    std::uint32_t max_texture_side = 0;
    // The quick tool bar over the pages, when the App shows it.
    std::optional<QuickBarState> quick_bar{};
};

// Input may reach the pages: no dialog, save prompt, prompt, update or command palette.
bool input_allowed(const PageViewState& state);
// The wheel and pinches may zoom: prompts and updates do not stop it.
bool wheel_zoom_allowed(const PageViewState& state, bool ui_enabled, bool window_focused);

// The parts of a tab the page view changes while it draws the tab: its own record and
// the pointer tools' state.
struct ViewParts {
    PageViewRecord* view = nullptr;
    PageToolRecord* tools = nullptr;
};
inline ViewParts view_parts_of(DocumentTab* tab) { return {tab, tab}; }

// The application as the page view uses it.
class PageViewApp {
public:
    virtual ~PageViewApp() = default;
    // The tab of index `index`, or null.
    virtual const DocumentTab* tab(std::size_t index) = 0;
    // What of that tab the view changes while drawing it; nulls without the tab.
    virtual ViewParts view_parts(std::size_t index) = 0;
    // The open document of `id`, or null when it is no longer open.
    virtual const engine::OpenDocument* document(engine::DocId id) = 0;
    // The page list of an open document as the canvas reads it.
    virtual std::span<const PageGeometry> page_geometry(engine::DocId id) = 0;
    virtual PageViewState state() = 0;
};

// Where a frame of the page view lays the pages out, settled before they are drawn.
struct PreparedView {
    Rect view_rect;
    Vec2 view_size;
    PageViewLayout layout;
    Vec2 pan;
    Vec2 wheel_delta;
    float pixels_per_point = 1;
    float raster_scale = 0;
};

// The first part of a page view's frame: the bars above the pages, the fitting and the
// layout. What it asks comes back; when the pages follow, the App may take the current
// page's raster ahead (`first_layout`) before it draws them with `draw_view_pages`.
struct PageViewStart {
    PageViewRequests requests;
    bool pages_follow = false;  // else the frame is done (no document, no pages, the organise view)
    // The tab is laid out for the first time in this frame and its raster scale is known.
    bool first_layout = false;
    PageViewState state;
    float scroll_delta = 0;
    PreparedView prepared;
};

// Draws tab `tab_index` into the current toolkit window's remaining area, in two parts
// between which the App carries out what the first asked. The view changes only the
// tab's parts the App hands it; what the pages, the bars above them and the organise
// view ask of the rest of the tab comes back in the requests.
PageViewStart begin_page_view(PageViewApp& app, std::size_t tab_index, Context& ui);
PageViewRequests draw_view_pages(PageViewApp& app, std::size_t tab_index, Context& ui, PageViewStart start);
// Both parts, with nothing carried out between them.
PageViewRequests page_view(PageViewApp& app, std::size_t tab_index, Context& ui);
// Carries out what the page view asked of the tab it drew: the one-edit slot as the view
// left it (taken out of `requests`), the page command and the end of the organise view,
// the unused print previews let go, the find's return
// to the find bar, the camera bar's treatment and command, what the find bar asked for,
// then the search of a changed query.
// The App calls it right after the page view, before anything else reads the tab.
void apply_view_requests(DocumentTab& tab, PageViewRequests& requests);

// The message the page view shows for a document without pages.
void no_pages_message(Context& ui);

}  // namespace zantorel::gui::canvas
