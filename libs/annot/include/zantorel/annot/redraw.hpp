// Redrawing comments: the check that refuses to redraw a comment whose text the
// standard fonts cannot draw (unless its appearance is already this program's own),
// installing a new normal appearance, putting the old dictionary back when a redraw
// fails, and the generated appearances that make comments without any appearance of
// their own visible in a copy of the document made for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "zantorel/annot/error.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// Generated appearances kept between displays of one document, by comment id.
struct AppearanceCache {
    static constexpr std::size_t kMaxEntries = 1'000'000;
    static constexpr std::uint64_t kMaxBytes = 64ULL * 1024 * 1024;

    std::unordered_map<cos::ObjectId, cos::Stream> entries;
    std::uint64_t bytes = 0;  // data lengths of the cached streams
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;

    void clear() {
        entries.clear();
        bytes = hits = misses = 0;
    }
};

// "Zantorel can't redraw this comment: the standard fonts can't draw "X" (U+XXXX) in
// {label}, which would then show as ? (the comment was left as it is)".
std::string redraw_refusal(std::string_view label, char32_t c);

// Succeeds for a comment without a normal appearance, for one whose appearance
// records an undrawn character, and for one whose text the standard fonts can draw.
AnnotResult<void> check_redrawable(const cos::Document& doc, const cos::Dictionary& dict);
// Check, build and install.
AnnotResult<void> regenerate_appearance(cos::Document& doc, cos::ObjectId comment);
// Build and install without the check.
AnnotResult<void> regenerate_unchecked(cos::Document& doc, cos::ObjectId comment);
// regenerate_appearance; on failure the saved dictionary goes back in place.
AnnotResult<void> regenerate_or_restore(cos::Document& doc, cos::ObjectId comment, const cos::Dictionary& saved);
// The generated appearance, not added to the document; a turned picture keeps its Matrix.
std::optional<cos::Stream> comment_appearance(const cos::Document& doc, const cos::Dictionary& dict);
// Adds the stream and makes it the comment's normal appearance (D and R dropped).
AnnotResult<void> store_new_appearance(cos::Document& doc, cos::ObjectId comment, const cos::Dictionary& dict,
                                       cos::Stream appearance);

// A copy of the document in which every comment without a normal appearance has one;
// none when no comment needed one. The document itself is not changed.
std::optional<cos::Document> with_generated_appearances(const cos::Document& doc, AppearanceCache& cache);

// The copy of the document the display draws: generated appearances for the comments
// without one, and notes and attachments smaller than an icon given a 20 by 20 Rect
// at their top-left corner (some makers give them a sliver that readers stretch
// their icon into). None when nothing needs changing.
std::optional<cos::Document> display_copy(const cos::Document& doc, AppearanceCache& cache);

}  // namespace zantorel::annot
