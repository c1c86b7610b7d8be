// The comment tools and the selection on a drawn page, frame by frame: what the
// pointer and the keys did becomes a gesture, a composer request, a selection or the
// one edit the tab's pending-edit slot takes. Plain records in, plain records out.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/comments/geometry.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"

namespace zantorel::gui::comments {

// What the canvas hands over for one drawn page and one frame.
struct PageContext {
    PointerMode mode = PointerMode::Selection;
    CommentTool tool = CommentTool::Note;
    CommentLayer layer;                          // page, placement, geometry, comments, hidden
    const render::PageText* text = nullptr;      // the page's text, when extracted
    std::span<const Rect> link_rects;            // the page's links on screen
    const settings::CommentStyles* styles = nullptr;
    std::string_view author;
    bool can_annotate = false;
};

// The pointer on the page area in this frame.
struct PageInput {
    std::optional<Vec2> hover;         // where the pointer is
    std::optional<Vec2> press_origin{};  // where the held (or just released) primary press began
    bool clicked = false;
    bool double_clicked = false;
    bool secondary_clicked = false;
    bool long_touched = false;
    bool drag_started = false;
    bool drag_stopped = false;
    bool escape = false;   // Escape went down in this frame
    bool enter = false;    // Enter went down in this frame
};

// Where the tab's edits and text selection are, for the tools to write.
struct TabSlots {
    TabComments& comments;
    std::optional<engine::Edit>& pending_edit;
};

struct ToolAnswer {
    bool handled = false;                // the canvas leaves this input alone
    std::optional<PointerShape> shape;
    bool edit_placed = false;
    std::optional<PagePoint> attach;     // Attach file clicked here: the file to attach is asked for
};

// The per-page routine of the comment tools, which hands the selection tool's pointer
// to the selection handling.
ToolAnswer comment_tool_input(const PageContext& page, const PageInput& input, TabSlots tab);

// The text-markup tools and Replace text: a finished text selection of this page, given
// as quadrilaterals in PDF space, becomes a markup comment or the replacement's
// composer. Whether the selection was used (the caller then clears it).
bool markup_from_selection(const PageContext& page, const PageInput& input,
                           std::span<const std::array<PdfPoint, 4>> selection, TabSlots tab);

// The keys of the active tab, once a frame. `primary_held` is the primary button held
// without modifiers; `widget_focus` whether a widget has the keyboard.
struct KeyInput {
    bool escape = false;
    bool delete_key = false;  // Delete or Backspace
    bool primary_held = false;
    bool widget_focus = false;
};
void comment_keys(const KeyInput& keys, PointerMode mode, bool can_annotate,
                  std::span<const CommentEntry> comments, TabSlots tab);

// What the overlays paint on a page, as shapes.
struct OverlayPaint {
    std::vector<Rect> hover;             // grown by 2, stroked outside, 70 % blue
    std::vector<Rect> selected;          // grown by 2, stroked in opaque blue
    std::vector<Vec2> handles;           // white discs with a blue edge
};
OverlayPaint comment_overlays(const PageContext& page, std::optional<Vec2> pointer, const TabComments& comments,
                              const std::optional<engine::Edit>& pending);

// The selected comment's rectangle on screen as it will be once the pending edit or
// the gesture under way has been applied.
Rect comment_drag_rect(const PageContext& page, const CommentEntry& comment, std::optional<Vec2> pointer,
                       const TabComments& comments, const std::optional<engine::Edit>& pending);

// The picture of a comment being moved or resized, or whose move waits for the page's
// new image: the part of the page's image it comes from (PDF) and where it goes on screen.
struct DragPicture {
    std::array<double, 4> from{};
    Rect to;
};
std::optional<DragPicture> drag_picture(const PageContext& page, std::optional<Vec2> pointer,
                                        const TabComments& comments, const std::optional<engine::Edit>& pending);
// Once the engine has applied an edit: the preview of the move or resize that made it
// waits for the page's new image (`revision` is the document's new one); any other edit drops it.
void keep_drag_preview(TabComments& comments, const engine::Edit& edit, std::uint64_t revision);
// Once the engine has applied an edit: the oldest stroke let go whose edit was pending
// waits for the page's new image when the edit adds its comment; any other edit drops the
// strokes.
void keep_landing_stroke(TabComments& comments, const engine::Edit& edit);
// Once the engine has refused an edit: the oldest stroke let go is drawn no longer when the
// edit would have added its comment.
void drop_refused_stroke(TabComments& comments, const engine::Edit& edit);

// The gesture preview: segments, outlines and paths in interface points.
struct PreviewPaint {
    Color32 colour;
    float width = 1;
    std::vector<std::vector<Vec2>> paths;  // open paths
    std::optional<Rect> box;               // a rectangle outline
    std::optional<Rect> ellipse;           // an ellipse inside this box
    std::optional<Vec2> close_marker;      // where a click closes the polygon
};
std::optional<PreviewPaint> gesture_preview(const PageContext& page, std::optional<Vec2> pointer,
                                            const TabComments& comments);
// The freehand strokes of the page let go whose comments are on their way (placed, waiting
// for the strokes before them, on the edit job) or wait for the page's new image, drawn as
// they were drawn.
std::optional<PreviewPaint> landing_strokes_preview(const PageContext& page, const TabComments& comments);

// ---- the composer and the context menu ----

// The window title and the text field's hint of a composer kind (English).
std::string_view composer_title(ComposerKind kind);
std::string_view composer_hint(ComposerKind kind);
// Whether "Post" is enabled: a text that is not blank, always when editing.
bool can_post(const ComposerRequest& request);
// The edit a posted composer makes; the composer's request is taken out of the tab.
std::optional<engine::Edit> post_composer(TabComments& comments, std::span<const CommentEntry> list,
                                          const settings::CommentStyles& styles, std::string_view author);

// The composer opened on an existing comment's text, at its rectangle's top-right corner.
ComposerRequest edit_text_request(const CommentEntry& comment);

enum class MenuItem : std::uint8_t {
    EditText, Reply, SetStatus, Colour, Checkmark, CopyText, Delete, Properties, MakeDefault, AddNoteHere,
    CommentsPanel,
};
struct MenuRow {
    std::optional<MenuItem> item;  // none: a separator
    std::string_view label;
    bool enabled = true;
};
// The rows of the page's context menu for the tab's selected comment, or for an empty spot.
std::vector<MenuRow> comment_menu_rows(const CommentEntry* selected, std::span<const CommentEntry> comments,
                                       bool can_annotate, bool has_context_point);
// Whether a comment counts as checked: its last reply with a Marked-model state says "Marked".
bool is_checked(const CommentEntry& comment, std::span<const CommentEntry> comments);

// The review states in the order the Set status submenu lists them.
inline constexpr std::array<annot::ReviewState, 5> kStatusOrder{
    annot::ReviewState::None, annot::ReviewState::Accepted, annot::ReviewState::Cancelled,
    annot::ReviewState::Completed, annot::ReviewState::Rejected};
std::string_view status_label(annot::ReviewState state);

// What choosing a row leaves: an edit, the comments panel, the Properties dialog, the
// comment whose look becomes its tool's default, a text to copy; the tab's composer and
// selection are written directly.
struct MenuOutcome {
    std::optional<engine::Edit> edit;
    bool show_panel = false;
    std::optional<CommentRef> properties;
    std::optional<CommentRef> make_default;
    std::optional<std::string> copy_text;
};
void choose_menu_item(MenuItem item, const CommentEntry* selected, std::span<const CommentEntry> comments,
                      std::string_view author, TabComments& comments_state, MenuOutcome& out);
engine::Edit status_edit(const CommentEntry& comment, annot::ReviewState state, std::string_view author);
engine::Edit colour_edit(const CommentEntry& comment, std::array<double, 3> colour);

}  // namespace zantorel::gui::comments
