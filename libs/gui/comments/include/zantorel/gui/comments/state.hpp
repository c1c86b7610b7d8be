// What a document tab remembers of the comments on its pages between frames: the
// gesture under way, the composer to show, the selected comment and the notes the
// pages and the application leave each other. Plain records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"

namespace zantorel::gui::comments {

using settings::CommentTool;

// A point in PDF user space.
struct PdfPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PdfPoint&, const PdfPoint&) = default;
};

// A comment of a page: the page and the comment's object number.
struct CommentRef {
    std::size_t page = 0;
    std::uint64_t id = 0;
    friend bool operator==(const CommentRef&, const CommentRef&) = default;
};

// A point of a page, as the attach-file request and the context point give it.
struct PagePoint {
    std::size_t page = 0;
    PdfPoint point;
    friend bool operator==(const PagePoint&, const PagePoint&) = default;
};

// The points of a drawing, shape or vertex tool's gesture on one page.
struct PointsGesture {
    CommentTool tool = CommentTool::Ink;
    std::size_t page = 0;
    std::vector<PdfPoint> points;
};
// Moving a comment: the press on screen.
struct MoveGesture {
    std::size_t page = 0;
    std::uint64_t id = 0;
    Vec2 start;
};
// Resizing a box-shaped comment by a handle (column and row each -1, 0 or +1 in
// screen axes), with its kept proportion (width over height) when asked.
struct ResizeGesture {
    int column = 0;
    int row = 0;
    std::size_t page = 0;
    std::uint64_t id = 0;
    Vec2 start;
    bool keep_proportions = false;
    float proportion = 1;
};
using CommentGesture = std::variant<std::monostate, PointsGesture, MoveGesture, ResizeGesture>;

enum class ComposerKind : std::uint8_t { StickyNote, TextBox, Callout, InsertedText, ReplacementText, EditExisting };

// The composer to show: its kind, page and point, and what the kind needs besides.
struct ComposerRequest {
    ComposerKind kind = ComposerKind::StickyNote;
    std::size_t page = 0;
    PdfPoint point{};
    PdfPoint anchor{};           // a callout's anchor
    double caret_height = 8;   // inserted text
    std::uint64_t comment = 0; // the comment whose text is edited
    std::string text{};
    bool focus_request = true;
};

// The text the Replace text tool strikes out, kept until its composer posts.
struct ReplacementSelection {
    std::size_t page = 0;
    std::vector<std::array<PdfPoint, 4>> quads;  // top-left, top-right, bottom-left, bottom-right
};

// The Properties dialog's facts the resize reads: which comment, and its proportions.
struct PropertiesFacts {
    CommentRef comment;
    bool keep_proportions = false;
    float proportion = 1;
};

// The comment moved or resized on the page. Its picture is cut from the page's image
// where it was and drawn where it goes, until the page's new image shows it there.
struct DragPreview {
    std::size_t page = 0;
    std::uint64_t id = 0;
    std::array<double, 4> from{};           // where the page's image shows it (PDF: x0, y0, x1, y1)
    std::optional<std::uint64_t> revision{};  // the document revision the edit made
    bool waiting = false;                   // the edit is applied; the page's new image is on its way
};

// A freehand stroke let go: drawn as it was drawn while its comment is added, until the
// page's new image shows the comment or the engine refuses it.
struct LandingStroke {
    PointsGesture stroke;
    bool waiting = false;  // the edit is applied; the page's new image is on its way
};

struct TabComments {
    CommentGesture gesture;
    std::vector<LandingStroke> landing_strokes;
    bool gesture_cancelled = false;  // Escape dropped a gesture; input waits for the button to go up
    std::optional<ComposerRequest> composer;
    std::optional<PagePoint> context_point;
    std::optional<CommentRef> selection;
    bool scroll_to_selection = false;
    std::optional<ReplacementSelection> replacement;
    std::optional<DragPreview> drag_preview;
    bool made_with_composer = false;
    // A highlight made without a note: its note editor is to open, so that the note can
    // be typed at once (unless a note is being typed already).
    std::optional<CommentRef> note_editor_request;
    std::optional<PropertiesFacts> properties;
    bool show_panel_request = false;
    bool tool_to_selection = false;  // Escape with nothing to drop or deselect
    bool swallow_click = false;      // the release that ends a double click finishing a shape
};

// The pointer tool as the comment layer tells them apart.
enum class PointerMode : std::uint8_t { Selection, CommentTool, FillSign, Other };

}  // namespace zantorel::gui::comments
