// The comment tools with the style each gives new comments, their defaults, and how
// the styles are stored in the settings and merged back from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/settings/json.hpp"

namespace zantorel::gui::settings {

// The 19 comment tools, in toolbar order.
enum class CommentTool : std::uint8_t {
    Note, FreeText, Highlight, Underline, StrikeOut, Squiggly, Ink, Line, Arrow, Square, Circle,
    Polygon, Polyline, Cloud, Callout, Caret, Replace, Attachment, Eraser,
};
inline constexpr std::size_t kCommentToolCount = 19;

// "comment.note" ... "comment.eraser".
std::string_view command_id(CommentTool tool);
// The tool whose command id is exactly `text` (case included), or none.
std::optional<CommentTool> comment_tool_from_command(std::string_view text);

// Red, green and blue, each 0 to 1.
using RgbFraction = std::array<double, 3>;

// The style new comments of a tool receive.
struct CommentStyle {
    std::optional<RgbFraction> fill;
    RgbFraction color{1.0, 0.82, 0.0};
    double opacity = 1.0;
    double width = 1.0;  // points
    friend bool operator==(const CommentStyle&, const CommentStyle&) = default;
};

// One style per tool, in the order the settings keep them.
using CommentStyles = std::vector<std::pair<CommentTool, CommentStyle>>;

// The 19 default styles, in their stored order: eraser, replace, attach, polygon,
// polyline, cloud, callout, caret, then note to circle in tool order.
CommentStyles default_comment_styles();
// The style of a tool, or the default style when the list has none.
CommentStyle style_of(const CommentStyles& styles, CommentTool tool);
// Makes `style` the tool's style: its entry is replaced in place, or appended when the
// list has none, so that a look the user chose is never dropped.
void store_style(CommentStyles& styles, CommentTool tool, const CommentStyle& style);

// {"tool", "color", "opacity", "width", "fill"} of one tool's style.
Json serialize_comment_style(CommentTool tool, const CommentStyle& style);
Json serialize(const CommentStyles& styles);
// Merges a stored "comment_styles" value into the styles, element by element and key
// by key, clamping the numbers (a width of 0, no line, is kept as 0); elements whose
// tool is unknown are skipped and styles are never added or removed. A value that is not an array changes nothing.
void merge_comment_styles(CommentStyles& styles, const Json& value);

// The first of USER, USERNAME and LOGNAME that is set and not blank (as it is), else "Guest".
std::string default_author(const i18n::EnvironmentLookup& environment);

inline constexpr std::size_t kAuthorLimit = 200;
// A stored author name: a string not blank after trimming, trimmed and cut to its first
// 200 characters; anything else gives none.
std::optional<std::string> read_author(const Json& value);

}  // namespace zantorel::gui::settings
