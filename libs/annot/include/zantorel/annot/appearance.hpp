// The appearance generator: the normal appearance of one comment as a form XObject,
// drawn from the comment's dictionary alone (kind, rectangle, colours, opacity,
// border, the geometry keys of its kind and its text); and the check, run before an
// appearance is asked for, whether the comment's text can be drawn with the standard
// fonts at all.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// Most content bytes one appearance may hold; past it the comment gets none.
inline constexpr std::size_t kMaxAppearanceContent = 16 * 1024 * 1024;

// Why a comment gets no appearance, in lower case ("QuadPoints holds no quadrilateral").
struct NoAppearance {
    std::string reason;

    friend bool operator==(const NoAppearance&, const NoAppearance&) = default;
};

// The finished, compressed form XObject of the comment (not added to any document),
// or why the generator does not draw it: a Measure without ZTMeasureValue, a Subtype
// it does not draw, a Rect that is not four finite numbers, a cloudy border on
// anything but a polygon, an unreadable C, a non-finite number in the geometry,
// colours or width, a requirement of the kind, or content beyond
// kMaxAppearanceContent.
std::expected<cos::Stream, NoAppearance> try_build_appearance(const cos::Dictionary& dict);
// The same without the reason.
std::optional<cos::Stream> build_appearance(const cos::Dictionary& dict);

// The first character of the text the appearance will draw that the standard fonts
// cannot draw, with a label naming that text for the caller's refusal: Contents of a
// text box ("the comment's text"), ZTMeasureValue of lines and polygons ("the
// measurement label"), ZTByLine of a standard stamp ("the stamp's "By" line"),
// OverlayText of a redaction mark ("the redaction's overlay text").
struct UndrawableChar {
    std::string_view label;
    char32_t character = 0;

    friend bool operator==(const UndrawableChar&, const UndrawableChar&) = default;
};
std::optional<UndrawableChar> first_undrawable_char(const cos::Dictionary& dict);

}  // namespace zantorel::annot
