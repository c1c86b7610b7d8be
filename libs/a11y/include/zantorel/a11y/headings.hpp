// The headings of a tagged document, for bookmarks: every H1 to H6 (and H with its
// level from the section nesting) in document order, with its page and the text that
// names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::a11y {

// Bounds of one heading walk.
inline constexpr std::size_t kMaxHeadingDepth = 256;
inline constexpr std::uint64_t kMaxHeadingSteps = 1'000'000;
inline constexpr std::size_t kMaxHeadings = 10'000;
inline constexpr std::size_t kMaxHeadingContentText = 1024;  // per heading, and per MCID of a page
inline constexpr std::size_t kMaxHeadingTitle = 256;         // characters

struct HeadingEntry {
    std::string title;  // white space runs as single blanks, at most 256 characters
    std::size_t page_index = 0;
    std::optional<cos::ObjectId> id;  // none for a direct element
    std::uint8_t level = 1;
    friend bool operator==(const HeadingEntry&, const HeadingEntry&) = default;
};

// The title comes from ActualText, else the text the element's marked content shows
// on the page (in the page's fonts), else Alt, else T; headings without a title or a
// page are left out. Empty without a structure tree.
std::vector<HeadingEntry> collect_headings(const cos::Document& document);

}  // namespace zantorel::a11y
