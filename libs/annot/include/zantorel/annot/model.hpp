// The vocabulary of comments: the kinds a user can create with the data each one
// needs, the request for a new comment, styles and the default style of each kind,
// the 22 standard stamps, note and attachment icons, line endings, the fonts of text
// comments, review states and the text style of redaction overlays.
//
// Geometry is in the page's PDF user space, in points; colours are red, green and
// blue in 0..1 (clamped when written). Every private key and name the comment layer
// writes begins with "ZT".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::annot {

using geom::Point;
using geom::Rect;

// A colour as three doubles; not clamped here.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One quadrilateral as QuadPoints holds it: x1 y1 x2 y2 x3 y3 x4 y4 (upper left,
// upper right, lower left, lower right of a marked run of text).
using Quad = std::array<double, 8>;
// A freehand stroke, a polyline of an outline, the vertices of a polygon.
using PointList = std::vector<Point>;

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// ---------------------------------------------------------------------------
// Names and small enumerations

// The annotation Subtypes that comments carry, spelled as PDF spells them.
enum class AnnotSubtype : std::uint8_t {
    Text, FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight, Underline, Squiggly,
    StrikeOut, Caret, Ink, Popup, FileAttachment, Stamp, Redact,
};
std::string_view name(AnnotSubtype subtype);
std::optional<AnnotSubtype> annot_subtype_from_name(std::string_view bytes);

// Text markup; the Subtype is the enumerator's name.
enum class MarkupKind : std::uint8_t { Highlight, Underline, StrikeOut, Squiggly };
AnnotSubtype subtype(MarkupKind kind);
// "Highlight", "Underline", "Strikethrough", "Squiggly".
std::string_view display_name(MarkupKind kind);

// The marks of fill-and-sign.
enum class SignMark : std::uint8_t { Check, Cross, Dot, Line };
// ZTCheck, ZTCross, ZTDot, ZTLine.
std::string_view name(SignMark mark);
// "Checkmark", "Cross", "Dot", "Line".
std::string_view display_name(SignMark mark);

// Sticky-note icons; name() is the PDF icon name (the enumerator's name).
enum class NoteIcon : std::uint8_t { Comment, Note, Help, Insert, Key, NewParagraph, Paragraph };
std::string_view name(NoteIcon icon);

// File-attachment icons; name() is the PDF icon name.
enum class FileIcon : std::uint8_t { PushPin, Paperclip, Graph, Tag };
std::string_view name(FileIcon icon);

// The ten PDF line endings; name() is the PDF name.
enum class LineEnding : std::uint8_t {
    None, Square, Circle, Diamond, OpenArrow, ClosedArrow, Butt, ROpenArrow, RClosedArrow, Slash,
};
inline constexpr std::size_t kLineEndings = 10;
std::string_view name(LineEnding ending);
// The ending whose name equals the bytes exactly (valid UTF-8, case-sensitive).
std::optional<LineEnding> line_ending_from_name(std::string_view bytes);
// [/start /end], the LE value of lines and connected lines.
cos::Object line_endings_array(LineEnding start, LineEnding end);

// The font family of text comments.
enum class CommentFont : std::uint8_t { Helvetica, TimesRoman, Courier };
// "Helvetica", "Times Roman", "Courier".
std::string_view label(CommentFont font);
// The resource name in DA: Helv, TiRo, Cour.
std::string_view resource_name(CommentFont font);
// TiRo, TimesRoman and Times-Roman give Times Roman; Cour and Courier give Courier;
// every other name gives Helvetica (exact, case-sensitive comparison).
CommentFont comment_font_from_resource_name(std::string_view bytes);

// The states of the Review model, written under State.
enum class ReviewState : std::uint8_t { None, Accepted, Rejected, Cancelled, Completed };
std::string_view name(ReviewState state);

// ---------------------------------------------------------------------------
// Stamps

// The 22 standard stamps, in palette order.
enum class StampKind : std::uint8_t {
    Approved, Completed, Confidential, Draft, Final, ForComment, ForPublicRelease, InformationOnly,
    NotApproved, NotForPublicRelease, PreliminaryResults, Void, Accepted, InitialHere, Rejected,
    SignHere, Witness, DynApproved, DynConfidential, DynReceived, DynReviewed, DynRevised,
};
inline constexpr std::size_t kStampKinds = 22;

// The stamp groups; the group picks the Subj of a stamp.
enum class StampGroup : std::uint8_t { Dynamic = 0, SignHere = 1, Standard = 2 };

// The text on the stamp, e.g. "NOT FOR PUBLIC RELEASE".
std::string_view label(StampKind stamp);
// The PDF icon name; those of our own stamps carry the private prefix "ZT".
std::string_view icon_name(StampKind stamp);
StampGroup group(StampKind stamp);
// "Dynamic stamp", "Sign Here", "Stamp".
std::string_view display_name(StampGroup group);
// Green, red, blue or orange.
Rgb colour(StampKind stamp);
// The natural size in points: the label's Helvetica width at 16 points times 1.12
// plus 24 (plus 14 for the sign-here group), at least 80 wide; 30 high, 42 for the
// dynamic group.
Size stamp_size(StampKind stamp);
// The stamp whose icon name equals the bytes exactly.
std::optional<StampKind> stamp_kind_from_icon_name(std::string_view bytes);

// ---------------------------------------------------------------------------
// Styles and requests

// The text style of a redaction mark's overlay text.
struct OverlayTextStyle {
    double size = 0;                // points; 0 means automatic
    Rgb colour{1, 0, 0};
    std::uint8_t align = 1;         // written as Q: 0 left, 1 centre, 2 right
    CommentFont font = CommentFont::Helvetica;
    bool repeat = false;            // repeat the text to fill the marked area

    friend bool operator==(const OverlayTextStyle&, const OverlayTextStyle&) = default;
};

// A comment's kind with the data that kind needs; index() is the kind's code (0 to 18).
struct CommentKind {
    struct Note {
        NoteIcon icon = NoteIcon::Comment;
        Point position;
    };
    struct TextMarkup {
        MarkupKind markup = MarkupKind::Highlight;
        std::vector<Quad> quads;
    };
    struct Rectangle {
        Rect rect;
    };
    struct Oval {
        Rect rect;
    };
    struct Line {
        LineEnding start = LineEnding::None;
        LineEnding end = LineEnding::None;
        Point from;
        Point to;
    };
    struct Pencil {
        std::vector<PointList> strokes;
    };
    struct TextBox {
        double font_size = 12;
        Rect rect;
    };
    struct Typewriter {
        double font_size = 12;
        Rect rect;
    };
    struct FillSignMark {
        SignMark mark = SignMark::Check;
        Rect rect;
    };
    struct InkSignature {
        std::vector<PointList> strokes;
    };
    struct Stamp {
        StampKind stamp = StampKind::Approved;
        Rect rect;
        std::optional<std::string> by_line{};
    };
    struct TypedSignature {
        Rect rect;
        std::vector<PointList> outline;  // closed polylines
    };
    struct Picture {
        bool from_image = false;
        Rect rect;
        cos::ObjectId picture;  // the picture's Form XObject
        Size picture_size;
        std::string name;
    };
    struct Redact {
        OverlayTextStyle overlay;
        std::vector<Quad> quads;
        std::string overlay_text;
    };
    struct Polygon {
        bool cloud = false;
        PointList vertices;
    };
    struct PolyLine {
        LineEnding start = LineEnding::None;
        LineEnding end = LineEnding::None;
        PointList vertices;
    };
    struct Callout {
        LineEnding ending = LineEnding::None;  // at the arrow tip
        Rect text_rect;
        Point knee;
        Point tip;
        double font_size = 12;
    };
    struct Caret {
        Rect rect;
    };
    struct FileAttachment {
        FileIcon icon = FileIcon::PushPin;
        Point position;
        std::string file_name;
        base::ByteVec bytes;
    };

    using Value = std::variant<Note, TextMarkup, Rectangle, Oval, Line, Pencil, TextBox, Typewriter, FillSignMark,
                               InkSignature, Stamp, TypedSignature, Picture, Redact, Polygon, PolyLine, Callout, Caret,
                               FileAttachment>;
    Value value;

    CommentKind();  // a sticky note
    template <class T>
        requires std::is_constructible_v<Value, T&&>
    CommentKind(T&& kind) : value(std::forward<T>(kind)) {}  // NOLINT: a kind converts implicitly

    std::uint8_t code() const noexcept { return static_cast<std::uint8_t>(value.index()); }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value);
    }
};

// Defined outside the class: the kinds' default members are complete only here.
inline CommentKind::CommentKind() : value(Note{}) {}

// The Subtype a new comment of the kind is written with.
AnnotSubtype subtype(const CommentKind& kind);
// The display name written as Subj: "Sticky Note", "Arrow", "Cloud", "Sign Here" ...
std::string display_name(const CommentKind& kind);

// The style of a new comment.
struct CommentStyle {
    std::optional<Rgb> fill;
    Rgb colour{1, 0.82, 0};
    double opacity = 1;
    double width = 1;

    // The default style of each kind (the default-constructed style is the general default).
    static CommentStyle for_kind(const CommentKind& kind);

    friend bool operator==(const CommentStyle&, const CommentStyle&) = default;
};

// The request to create a comment.
struct NewComment {
    CommentStyle style{};
    std::string contents{};  // may be empty
    std::string author{};    // written as T when not empty
    CommentKind kind{};
    std::size_t page = 0;  // 0-based
};

// What the engine supplies with every edit that writes a comment.
struct CommentMeta {
    std::string nm;                   // the new annotation's unique name; empty for none
    std::optional<std::string> date;  // a PDF date string: the edit's creation and modification date
};

}  // namespace zantorel::annot
