// Marked content streams: everything this program draws onto an existing page goes
// into a content stream of its own, appended to the page's Contents and marked in
// its stream dictionary with ZTMark, so that it can be found, counted and removed
// by its dictionary alone. The page's own content is wrapped once in a save and a
// restore (two streams marked Wrap) the first time a stream is appended after it.
// Also here: the resources decorations use, the number form of generated content,
// and two error texts several writers share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"

namespace zantorel::edit {

// The private key of the stream marks and the marks written.
inline constexpr std::string_view kMarkKey = "ZTMark";
inline constexpr std::string_view kWrapMark = "Wrap";
inline constexpr std::string_view kAddedMark = "Added";

enum class DecorationKind : std::uint8_t { HeaderFooter = 0, Watermark = 1, Background = 2 };
// "HeaderFooter", "Watermark", "Background".
std::string_view decoration_mark_name(DecorationKind kind) noexcept;
// The kind a mark names; none for every other mark.
std::optional<DecorationKind> decoration_of_mark(std::string_view mark) noexcept;

// An XObject already in the document that a watermark or background draws.
struct PageArtwork {
    cos::ObjectId id;
    double width = 0;   // the image's size, or the form's size in points
    double height = 0;
    bool is_form = false;
    friend bool operator==(const PageArtwork&, const PageArtwork&) = default;
};

// The entries of the page's Contents: an array's elements, the elements of an array
// it refers to, a single reference, or nothing. A stream written directly into the
// page is first stored as an object of its own and referred to.
EditResult<cos::Array> page_content_list(cos::Document& document, const content::PageRef& page);

// The ZTMark name of a content entry's dictionary (a reference is followed), as
// UTF-8 text; none when the entry has no mark.
std::optional<std::string> stream_mark(const cos::Document& document, const cos::Object& entry);

// A dictionary holding only ZTMark with the name.
cos::Dictionary mark_dictionary(std::string_view name);

// Adds the content as a new Flate stream marked with the name: behind puts it first
// in Contents; otherwise it is appended last, after the page's own content has been
// wrapped (once) in a save and a restore. The wrap balances the page's own q and Q:
// one more q for each Q that finds nothing to restore, one more Q for each level
// still open at its end. Contents is stored as an array.
EditResult<void> append_marked_stream(cos::Document& document, const content::PageRef& page, std::string_view name,
                                      base::ByteView content, bool behind);

// Removes every stream marked with the kind from the listed pages (0-based), and
// the wrap when nothing marked is drawn after it any more; the number of decoration
// streams removed. An index past the last page fails before anything changes; a
// failure on a later page leaves the earlier pages changed.
EditResult<std::uint64_t> remove_decorations(cos::Document& document, std::span<const std::uint64_t> pages,
                                             DecorationKind kind);

// Gives the page its own Resources holding the decoration fonts ZTHelv, and ZTTimes
// and ZTCour when the content uses them, and with `with_opacity` the opacity state
// ZTGS{percent}.
EditResult<void> ensure_decoration_resources(cos::Document& document, const content::PageRef& page, bool with_opacity,
                                             double opacity, std::optional<base::ByteView> content);

// The name of the opacity state of an opacity clamped to 0..1: "ZTGS" and the opacity in
// whole percent, halves away from zero.
std::string opacity_state_name(double opacity);

// Puts the artwork into the page's own Resources under ZTPic{object number}.
EditResult<void> add_artwork_resource(cos::Document& document, const content::PageRef& page,
                                      const PageArtwork& artwork);

// The decoration resources (no opacity) and the content appended under the name on
// the page at a 0-based index.
EditResult<void> add_page_decoration(cos::Document& document, std::uint64_t page_index, std::string_view name,
                                     base::ByteView content);

// A number in generated content: at most three decimals, trailing zeros and point
// removed, magnitudes below 0.0005 (and every value that is not finite) written 0.
std::string format_number(double x);

// "the standard fonts can't draw "X" (U+XXXX); only Western European characters
// can be added as text for now"
EditError standard_font_error(char32_t c);

// The value, or the message that the fallback font cannot show the text.
template <class T>
EditResult<T> fallback_glyph_error(std::optional<T> value, std::string_view fallback_name, std::string_view text) {
    if (value) return std::move(*value);
    return edit_failure("\"" + std::string(text) + "\" can't be shown by the " + std::string(fallback_name) +
                        " fallback");
}

}  // namespace zantorel::edit
