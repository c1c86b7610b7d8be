// The geometry of comments on a drawn page: between the screen and PDF user space,
// the shapes the tools make from their points, the sizes of text boxes, callouts and
// carets, caret snapping, resizing, and which comment or handle lies under the pointer.
// All pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/render/geometry.hpp"
#include "zantorel/render/page_text.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::gui::comments {

using engine::CommentEntry;
using render::PageGeometry;

// A page as drawn this frame: its screen rectangle, its displayed size in view units
// and the display rotation (0, 90, 180 or 270).
struct PagePlacement {
    Rect rect;
    float width = 1;
    float height = 1;
    std::uint16_t rotation = 0;
};

// A screen point to the page's view units (not clamped), and to PDF user space.
std::array<double, 2> screen_to_view(const PagePlacement& placement, Vec2 screen);
PdfPoint screen_to_pdf(const PagePlacement& placement, const PageGeometry& geometry, Vec2 screen);
Vec2 pdf_to_screen(const PagePlacement& placement, const PageGeometry& geometry, PdfPoint point);
// A PDF rectangle (x0, y0, x1, y1) on screen: its corners mapped and boxed.
Rect pdf_rect_to_screen(const PagePlacement& placement, const PageGeometry& geometry, std::array<double, 4> rect);
// Interface points per view unit: the page's screen width over its displayed width (at least 1).
float page_zoom(const PagePlacement& placement);

// The comment a tool's points make, or none when they are too few or too close.
std::optional<annot::CommentKind> comment_geometry(CommentTool tool, std::span<const PdfPoint> points);

// A new text box of `text` whose top-left corner is `point`.
geom::Rect free_text_rect(PdfPoint point, std::string_view text, double font_size);
// Where a callout's line bends for an anchor and its box.
PdfPoint callout_knee(PdfPoint anchor, const geom::Rect& box);
// The caret of inserted text: h wide and high, its top edge centred on the point.
geom::Rect caret_rect(PdfPoint point, double height);

// Where Insert text puts its caret for a click: snapped to the edge of the glyph under
// it when the page's text allows, else at the click with height 8.
struct CaretPlace {
    PdfPoint point;
    double height = 8;
    friend bool operator==(const CaretPlace&, const CaretPlace&) = default;
};
// Snapping is tried only on a page whose /Rotate is a multiple of 360.
CaretPlace snap_caret(const PagePlacement& placement, const PageGeometry& geometry, const render::PageText* text,
                      Vec2 click);

// A screen rectangle resized by a handle (column and row -1, 0 or +1) moved by (dx, dy);
// a positive finite proportion keeps width over height for corner handles.
Rect resize_rect(const Rect& rect, int column, int row, Vec2 moved, std::optional<float> proportion);

// The tool whose style an existing comment takes, by subtype and intent.
std::optional<CommentTool> comment_tool_of(const CommentEntry& comment);
// Ink, stamps, rectangles, ovals and text boxes that are no callouts: resized by handles.
bool is_box_shape(const CommentEntry& comment);
bool is_text_markup(const CommentEntry& comment);
// A comment that answers no other; only those are hit, selected and erased.
bool is_top_level(const CommentEntry& comment);
// The comment's object number; comments stored inside Annots without one have none.
std::optional<std::uint64_t> comment_id(const CommentEntry& comment);
// The top-level comment of the list named by `ref`.
const CommentEntry* find_comment(std::span<const CommentEntry> comments, const CommentRef& ref);
// How the engine's edits name the comment.
engine::AnnotRef annot_ref(const CommentEntry& comment);

// The comment's rectangles on screen: one per quadrilateral of a text markup, else its rectangle.
std::vector<Rect> comment_screen_rects(const CommentEntry& comment, const PagePlacement& placement,
                                       const PageGeometry& geometry);

// One page's comments as the hover test and the hit test read them.
struct CommentLayer {
    std::size_t page = 0;
    PagePlacement placement;
    const PageGeometry* geometry = nullptr;
    std::span<const CommentEntry> comments;  // the document's list; other pages' entries are passed over
    bool handles = false;                       // resize handles may be hovered (the document can be annotated)
    bool off = false;                           // comments are hidden
    bool fill_sign_only = false;                // only Fill & Sign items respond (the Fill & Sign tool)
};
// The top-level comment of the page under the point (rectangles grown by 3 points); the
// last in list order wins.
const CommentEntry* hit_test(const CommentLayer& layer, Vec2 point);
// The eight handles of a screen rectangle: corners and side middles, from the top-left
// clockwise, with their columns and rows.
struct Handle {
    Vec2 at;
    int column = 0;
    int row = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
};
std::array<Handle, 8> handles_of(const Rect& rect);
// The handle of the selected box-shaped comment within 7 points of the point.
std::optional<Handle> handle_at(const CommentLayer& layer, const std::optional<CommentRef>& selection, Vec2 point);

// Whether the pointer belongs to the comment layer on this page this frame. `moving_on`
// is the page of a move or resize under way; `pointer` the pointer's interaction position.
bool annotation_hovered(const CommentLayer& layer, std::optional<std::size_t> moving_on,
                        const std::optional<CommentRef>& selection, std::optional<Vec2> pointer);

// The edit that adds a comment of the tool: its page, kind, saved style, text and author.
engine::Edit add_comment_edit(std::size_t page, CommentTool tool, annot::CommentKind kind, std::string contents,
                              const settings::CommentStyles& styles, std::string_view author);
annot::CommentStyle tool_style(const settings::CommentStyles& styles, CommentTool tool);
// The tool whose saved style an existing comment's look becomes ("Make Current Properties
// Default"): `comment_tool_of`, except that a line with an arrow at either end belongs to
// the Arrow tool.
std::optional<CommentTool> default_style_tool(const CommentEntry& entry, const annot::Comment& comment);
// The tool's saved style with the comment's look taken over: its colour when it has one,
// its opacity, its border width when it has one, and its fill only for rectangles, ovals,
// polygons and clouds that have one.
settings::CommentStyle style_taken_from(const annot::Comment& comment, CommentTool tool, settings::CommentStyle saved);
// The Eraser's stroke: one "Erase" batch of ink erasures of the unlocked ink comments
// the path meets, or none.
std::optional<engine::Edit> erase_edit(const CommentLayer& layer, std::span<const PdfPoint> path);
engine::Edit delete_comment_edit(const CommentEntry& comment);

}  // namespace zantorel::gui::comments
