// Finding a comment in a document and reading it back. Every comment operation names
// a comment by its 0-based page index and its 0-based position in that page's Annots
// (the position counts every entry: links, widgets and pop-ups too), so an address
// holds only until the array changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// The annotation flags the comment layer tests.
inline constexpr std::int64_t kHiddenFlag = 2;
inline constexpr std::int64_t kNoViewFlag = 32;
inline constexpr std::int64_t kLockedFlag = 128;

// The page's object id; PageMissing past the last page.
AnnotResult<cos::ObjectId> page_id(const cos::Document& doc, std::size_t page);
// A copy of the entries of the page's Annots (resolved when it is a reference) as
// they stand; empty when the page has none or it is not an array.
cos::Array page_annots(const cos::Document& doc, std::uint32_t page_number);
// Stores the list as the page's Annots: an Annots that references an array has that
// object replaced (the page is left alone); otherwise the page's own key is set, or
// removed for an empty list.
AnnotResult<void> write_page_annots(cos::Document& doc, cos::ObjectId page, cos::Array items);

// Appends a reference to the annotation to the page's Annots; its position there.
AnnotResult<std::size_t> append_to_annots(cos::Document& doc, cos::ObjectId page, cos::ObjectId annot);

struct CommentLocation {
    cos::ObjectId page;
    cos::ObjectId comment;

    friend bool operator==(const CommentLocation&, const CommentLocation&) = default;
};
// The page and the comment of an address. A dictionary stored directly inside Annots
// becomes an object of its own first, with a reference in its place, so that every
// later edit works on that object.
AnnotResult<CommentLocation> locate_comment(cos::Document& doc, std::size_t page, std::size_t position);

// F resolved and read as an integer (an integral Real counts); 0 otherwise.
std::int64_t annot_flags(const cos::Document& doc, const cos::Dictionary& dict);
std::int64_t object_flags(const cos::Document& doc, std::uint32_t number);
// "the comment is locked" when the Locked flag is set.
AnnotResult<void> ensure_unlocked(const cos::Document& doc, cos::ObjectId comment);

// One comment as the properties panel shows and edits it.
struct Comment {
    std::string subtype;
    // FreeText: the text colour of DA (always present); others: a direct C of exactly
    // three numbers, unclamped.
    std::optional<Rgb> colour;
    // IC by its count (gray, RGB, CMYK), finite and small, clamped to 0..1.
    std::optional<Rgb> fill;
    double opacity = 1;             // CA, unclamped
    std::optional<double> width;    // drawn kinds only: BS's W, 1 without one
    std::string author;
    std::string subject;
    std::optional<std::string> modified;  // M as stored
    std::optional<NoteIcon> icon;         // sticky notes only
    std::optional<std::vector<LineEnding>> line_endings;
    bool locked = false;
    bool fillable = false;       // rectangles, ovals and polygons
    bool can_restyle = false;    // the generator can draw it again

    friend bool operator==(const Comment&, const Comment&) = default;
};
// The comment at the address, read in place (nothing is written); none for any
// problem of the address or the entry.
std::optional<Comment> read_comment(const cos::Document& doc, std::size_t page, std::size_t position);

// Callouts: one ending; lines and connected lines: two ([None None] without LE);
// none for every other comment and for an LE that can't be read.
std::optional<std::vector<LineEnding>> comment_line_endings(const cos::Dictionary& dict);

// False for the annotations that are not comments: Link, Widget, Popup, Screen, Movie,
// RichMedia, 3D, TrapNet, PrinterMark and Watermark.
bool is_comment_subtype(std::string_view subtype);

// Whether some page holds a fill-and-sign item that is neither hidden nor NoView.
bool has_visible_fill_sign_items(const cos::Document& doc);

// ZTPictureRotate of a picture stamp as 0, 90, 180 or 270 (0 for an entry that is not
// a dictionary).
AnnotResult<std::int64_t> comment_picture_rotation(const cos::Document& doc, std::size_t page, std::size_t position);
// The image of a signature or initials picture made from an image, which the user can
// place again; none for every other comment.
AnnotResult<std::optional<cos::ObjectId>> signature_picture(const cos::Document& doc, std::size_t page,
                                                            std::size_t position);

}  // namespace zantorel::annot
