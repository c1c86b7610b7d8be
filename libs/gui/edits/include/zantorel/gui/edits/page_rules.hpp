// The position rules of page and bookmark operations: where inserted files land, and
// how a bookmark moves up, down, in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/edit.hpp"

namespace zantorel::gui::edits {

// Where inserted pages begin: the stored position when there is one, else after the
// last of the selected (or current) pages, or 0 without any; never past the end.
std::uint64_t insertion_start(std::optional<std::uint64_t> stored, std::span<const std::size_t> selected_or_current,
                              std::uint64_t page_count);

// The running positions of files inserted one after another from `start`: each file
// goes in where the previous inserted ones ended. A file that could not be inserted
// (none) takes no room. Answers each file's position and the position after them all.
struct RunningPositions {
    std::vector<std::uint64_t> at;
    std::uint64_t end = 0;
};
RunningPositions running_positions(std::uint64_t start, std::span<const std::optional<std::uint64_t>> inserted_pages);

// The moves of the bookmarks panel. Each answers the engine's move of the bookmark at
// `path`, or none when the path is too short for that move.
enum class BookmarkMove : std::uint8_t { Up, Down, Indent, Outdent };
// The index that stands for "after the last child".
inline constexpr std::uint64_t kAfterLastChild = UINT64_MAX;
std::optional<engine::edits::MoveBookmark> bookmark_move(BookmarkMove move, const engine::BookmarkPath& path);

}  // namespace zantorel::gui::edits
