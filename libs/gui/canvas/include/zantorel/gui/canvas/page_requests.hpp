// What the pages of the page view ask the application for in one frame, and the tool
// values the page drawing acts on. Plain records, carried out after the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/find_bar.hpp"
#include "zantorel/gui/canvas/link_actions.hpp"
#include "zantorel/gui/canvas/notices.hpp"
#include "zantorel/gui/canvas/object_menu.hpp"
#include "zantorel/gui/canvas/overlays.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"

#include "zantorel/gui/canvas/quick_bar.hpp"

namespace zantorel::gui::canvas {

// The application's active pointer tool, in the order of its tool values.
enum class PageTool : std::uint8_t {
    Select, Hand, Comment, Measure, Crop, CameraCorners, FillSign, FormField, RedactMarking, AddText, EditContent,
    Stamp, CustomStamp, Link, SignatureField, MarqueeZoom, Snapshot, ColumnSelect,
};
inline constexpr std::size_t kPageTools = 18;

// The codes of the text-selection row's actions.
enum class SelectionAction : std::uint8_t {
    Highlight = 2, Underline = 3, Strikethrough = 4, AddComment = 19, ReplaceText = 21, Copy = 22,
};

// The note beside the pointer while it rests on a link or a field.
struct HoverNote {
    Vec2 at;
    std::string text;
};

// What the comment layer asks of the application besides the tab's slots.
struct CommentRequests {
    bool show_panel = false;                 // the comments panel
    std::optional<std::string> copy_text;    // a comment's text for the clipboard
    std::optional<comments::PagePoint> attach;        // Attach file clicked there: the file is asked for
    std::optional<comments::CommentRef> properties;   // the menu's "Properties…" of a comment
    std::optional<comments::CommentRef> make_default;  // the menu's "Make Current Properties Default"
};

// What the page tools ask of the application: the marquee or snapshot area let go (or
// clicked), the link whose properties were asked for, a new link's area, and the pending
// marks a redaction drag or a selected text made. Within a frame a later one replaces an
// earlier one of its kind.
struct PageToolRequests {
    std::optional<FinishedArea> area_done;
    std::optional<PageLink> link_to_edit;
    std::optional<LinkArea> new_link_area;
    std::optional<PendingMarks> marks;
};

// What the camera bar asked for: the treatment chosen in it and its command.
struct CameraBarRequests {
    std::optional<CameraResult> result;  // the enhanced result with the mode or strength the bar set
    std::optional<PageCommand> command;
};

// What the pages asked for in one frame, carried out by the application after drawing.
struct PageViewRequests {
    std::optional<LinkAction> link_to_follow;
    std::optional<HoverNote> hover_note;
    std::optional<SelectionAction> selection_action;
    bool edit_queued = false;  // a page tool queued `edit`
    // The tab's one-edit slot as the view leaves it: it starts as the tab's `pending_edit`
    // and each tool that queues an edit replaces what an earlier one left, in the order
    // the view runs them (the pages' tools, the context menu, the tool keys, the comment
    // keys and composer). It goes back into the tab right after drawing.
    std::optional<engine::Edit> edit;
    std::optional<FieldWidgetHit> field_properties;  // a widget double-clicked in form preparation
    PageToolRequests tools;                          // what the pointer tools on the pages left
    ObjectMenuRequests menu;                         // the page area's context menu
    QuickBarRequests quick_bar;
    CommentRequests comments;
    NoticeAnswer notices;  // what the bars above the pages left
    // The find goes back to the find bar: the search panel that owned it is not shown.
    bool find_to_bar = false;
    // What the find bar asked for, in a frame that drew the pages (whose end also
    // searches a changed query).
    std::optional<FindBarRequests> find;
    CameraBarRequests camera;
    // The print dialog is not open: the page previews it drew from can go.
    bool print_previews_unused = false;
    // The tab's page-command slot as the organise view leaves it: it starts as the tab's
    // `page_command`, and goes back into the tab right after drawing.
    std::optional<PageCommand> page_command;
    bool leave_organise = false;  // the organise view closed, back to the pages
    std::vector<TileKey> dropped_tiles;  // the tiles the raster demand let go
};

}  // namespace zantorel::gui::canvas
