// The Bookmarks panel's rules without the toolkit: the filter over folded titles (kept
// per document and revision), the inline title edit, the context menu's entries and the
// options menu's expand requests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::panels {

// Paths ordered as the tree lists them; found again by any run of indices without a copy.
struct PathOrder {
    using is_transparent = void;
    bool operator()(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};
using BookmarkMatches = std::set<BookmarkPath, PathOrder>;

// Every bookmark's path and folded title, in tree order; made once per document revision
// so that a keystroke in the search field folds only the query.
struct FoldedOutline {
    engine::DocId doc;
    std::uint64_t revision = 0;
    bool filled = false;
    std::vector<std::pair<BookmarkPath, std::string>> titles;
    // The folded titles in one text, each followed by a zero byte, and where each begins:
    // a query is looked for in one pass over it.
    std::string text;
    std::vector<std::size_t> starts;
};
FoldedOutline fold_outline(std::span<const render::OutlineItem> items, engine::DocId doc, std::uint64_t revision);
// The cached folding of `items`, made again when the document or revision differs.
const FoldedOutline& folded_outline(FoldedOutline& cache, std::span<const render::OutlineItem> items,
                                    engine::DocId doc, std::uint64_t revision);

// The last filter's answer, kept while the document, revision and query stay.
struct FilterCache {
    engine::DocId doc;
    std::uint64_t revision = 0;
    std::string folded_query;
    BookmarkMatches matches;
};
const BookmarkMatches& cached_matches(FilterCache& cache, const FoldedOutline& outline, std::string_view folded_query);

// The query as the filter uses it: trimmed and folded.
std::string fold_query(std::string_view query);
// The paths of the bookmarks whose folded title holds the folded query, with all their
// ancestors; empty for an empty query.
BookmarkMatches bookmark_filter_matches(const FoldedOutline& outline, std::string_view folded_query);

// The bookmark at a path, or null.
const render::OutlineItem* bookmark_at(std::span<const render::OutlineItem> items, std::span<const std::uint64_t> path);

// What ends an inline edit: Escape (nothing filed) or the field losing the focus.
enum class RenameEnd : std::uint8_t { Cancel, Commit };
// Ends the edit: the state becomes none; a commit files SetTitle with the trimmed text
// unless it is empty or the bookmark's current title.
void end_rename(std::optional<BookmarkRename>& state, RenameEnd end, std::string_view current_title,
                std::optional<BookmarkRequest>& request);

// The entries of a bookmark's context menu and whether each is offered.
struct BookmarkMenuEntry {
    std::string label;  // translated and filled
    BookmarkRequestKind kind;
    bool enabled = true;
    bool separator_before = false;
};
// `index` is the bookmark's place among its `siblings`; `depth` counts from 1 for the
// top level; `current_page` is 0-based.
std::vector<BookmarkMenuEntry> bookmark_menu_entries(std::size_t current_page, std::size_t index,
                                                     std::size_t siblings, std::size_t depth);

// Whether a bookmark row starts expanded: every top-level bookmark, deeper ones when the
// document marks them open.
bool expanded_by_default(std::size_t depth, bool open);
// The expanded flag an expand request gives a row at `depth` (from 1): −1 every level,
// 1 the top level only, 0 none.
bool expanded_for_request(int request, std::size_t depth);

// The bookmark the edit requests address, as the engine's edits name it.
std::optional<engine::Edit> bookmark_edit(const BookmarkRequest& request, std::span<const render::OutlineItem> items,
                                          std::size_t current_page);

}  // namespace zantorel::gui::panels
