// The document outline (bookmarks): finding the root and children, reading the
// items in reading order with their pages, and editing one bookmark at a time with
// First, Last, Parent, Prev, Next and Count kept in the form PDF prescribes.
//
// A bookmark is named by its path: the 0-based child positions from the root down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"
#include "zantorel/organize/names.hpp"
#include "zantorel/organize/visited.hpp"

namespace zantorel::organize {

using BookmarkPath = std::vector<std::size_t>;

class OutlineError {
public:
    enum class Kind : std::uint8_t { NoBookmark, MoveInsideItself, EmptyTitle, NoTaggedHeadings, Organize, Cos };

    OutlineError(OrganizeError error);  // NOLINT: implicit on purpose
    OutlineError(cos::CosError error);  // NOLINT: implicit on purpose
    static OutlineError no_bookmark(BookmarkPath path);
    static OutlineError move_inside_itself() { return OutlineError(Kind::MoveInsideItself); }
    static OutlineError empty_title() { return OutlineError(Kind::EmptyTitle); }
    static OutlineError no_tagged_headings() { return OutlineError(Kind::NoTaggedHeadings); }

    Kind kind() const noexcept { return kind_; }
    const BookmarkPath& path() const noexcept { return path_; }
    // "there is no bookmark at [1, 0]", "a bookmark cannot be moved inside itself",
    // "the title must not be empty", "this document has no tagged headings to make
    // bookmarks from", or the wrapped error's message.
    std::string message() const;

    friend bool operator==(const OutlineError&, const OutlineError&) = default;

private:
    explicit OutlineError(Kind kind) : kind_(kind), organize_(OrganizeError::no_page_tree()) {}

    Kind kind_;
    BookmarkPath path_;
    OrganizeError organize_;
    cos::CosError cos_;
};

template <class T>
using OutlineResult = std::expected<T, OutlineError>;

// --- the tree -------------------------------------------------------------------------

// The catalog's Outlines entry when it is a reference.
std::optional<cos::ObjectId> outline_root(const cos::Document& doc);
// The item's children in order: its First reference and the chain of Next references
// after it; the list ends at an id already in `seen` or at a non-dictionary.
std::vector<cos::ObjectId> outline_children(const cos::Document& doc, cos::ObjectId item, VisitedIds& seen);
// Every item below the root, each once (top-level items first); empty without outline.
std::vector<cos::ObjectId> outline_item_ids(const cos::Document& doc);

struct PathTarget {
    cos::ObjectId item;
    cos::ObjectId parent;
};
OutlineResult<PathTarget> resolve_bookmark_path(const cos::Document& doc, const BookmarkPath& path);
// The item a path names, or for the empty path the outline root (made when the
// document has none; a direct Outlines dictionary becomes an object of its own).
OutlineResult<cos::ObjectId> node_at_path(cos::Document& doc, const BookmarkPath& path);
// Parent, Prev and Next of the children and First and Last of the parent.
OutlineResult<void> relink_children(cos::Document& doc, cos::ObjectId parent, const std::vector<cos::ObjectId>& children);
// Every Count as PDF defines it.
OutlineResult<void> recount_outline(cos::Document& doc);
// Stores the key (removed with no value) only when its value changes.
OutlineResult<void> set_key_if_changed(cos::Document& doc, cos::ObjectId id, std::string_view key,
                                       std::optional<cos::Object> value);
// [page /XYZ null null null]
cos::Object new_destination(cos::ObjectId page);
OutlineResult<cos::Object> destination_for_page(const cos::Document& doc, std::uint64_t index);

// --- reading ----------------------------------------------------------------------------

struct Bookmark {
    BookmarkPath path;
    std::string title;
    std::optional<std::uint64_t> page;  // 0-based
    cos::ObjectId id;
    bool open = false;
};

struct BookmarkListing {
    std::vector<Bookmark> items;
    // When the read stopped at its limit with more items behind: skip + items returned.
    std::optional<std::size_t> next_offset;
};

// What one read needs to tie destinations to pages: the page index and the
// named-destination table, each made once.
class DestinationResolver {
public:
    explicit DestinationResolver(const cos::Document& doc);
    // The page a destination leads to; callers pass depth 0.
    std::optional<std::uint64_t> destination_page(const cos::Object& destination, std::uint32_t depth = 0);
    // The explicit destination array a destination stands for (names and /D entries
    // followed, at most kMaxDestinationDepth steps, so a loop of names ends in
    // nothing) with the page it leads to; nothing when no page of the document is named.
    struct Explicit {
        std::uint64_t page = 0;
        cos::Array array;  // the page, the fit name and its numbers, as stored
    };
    std::optional<Explicit> explicit_destination(const cos::Object& destination, std::uint32_t depth = 0);
    // The destination stored under a name (resolved).
    std::optional<cos::Object> named_destination(std::string_view name) { return named_.find(name); }

private:
    const cos::Document& doc_;
    std::unordered_map<cos::ObjectId, std::uint64_t> page_index_;
    NamedDestinations named_;
};

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
inline constexpr std::uint32_t kMaxDestinationDepth = 8;

// The items in reading order down to max_depth (0: the top level), the first `skip`
// left out, at most `limit` returned.
BookmarkListing read_bookmarks(const cos::Document& doc, std::size_t max_depth, std::size_t skip, std::size_t limit);
std::vector<Bookmark> top_level_bookmarks(const cos::Document& doc);

// --- editing ----------------------------------------------------------------------------

// The new bookmark's path.
OutlineResult<BookmarkPath> add_bookmark(cos::Document& doc, const BookmarkPath& parent, std::size_t position,
                                         std::string_view title, std::uint64_t page);
OutlineResult<void> rename_bookmark(cos::Document& doc, const BookmarkPath& path, std::string_view title);
OutlineResult<void> delete_bookmark(cos::Document& doc, const BookmarkPath& path);
// The item's new path.
OutlineResult<BookmarkPath> move_bookmark(cos::Document& doc, const BookmarkPath& path, const BookmarkPath& new_parent,
                                          std::size_t position);
OutlineResult<void> set_bookmark_destination(cos::Document& doc, const BookmarkPath& path, std::uint64_t page);

struct HeadingEntry {
    std::string text;
    std::uint64_t page = 0;  // 0-based
    std::optional<cos::ObjectId> element;
    std::uint8_t level = 1;
};

// One new top-level bookmark (placed first) with one bookmark per heading nested by
// level; its path, always [0].
OutlineResult<BookmarkPath> bookmarks_from_headings(cos::Document& doc, std::string_view title,
                                                    const std::vector<HeadingEntry>& headings);

}  // namespace zantorel::organize
