#include "zantorel/gui/edits/page_rules.hpp"

#include <algorithm>
#include <limits>

namespace zantorel::gui::edits {

std::uint64_t insertion_start(std::optional<std::uint64_t> stored, std::span<const std::size_t> selected_or_current,
                              std::uint64_t page_count) {
    const std::uint64_t after_selection = selected_or_current.empty() ? 0 : selected_or_current.back() + 1;
    return std::min(stored.value_or(after_selection), page_count);
}

RunningPositions running_positions(std::uint64_t start, std::span<const std::optional<std::uint64_t>> inserted_pages) {
    RunningPositions out;
    std::uint64_t position = start;
    for (const std::optional<std::uint64_t>& pages : inserted_pages) {
        out.at.push_back(position);
        if (!pages) continue;
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - position;
        position += std::min(*pages, room);
    }
    out.end = position;
    return out;
}

std::optional<engine::edits::MoveBookmark> bookmark_move(BookmarkMove move, const engine::BookmarkPath& path) {
    const std::size_t n = path.size();
    if (n == 0 || (move == BookmarkMove::Outdent && n < 2)) return std::nullopt;
    const std::uint64_t last = path.back();
    const engine::BookmarkPath parent(path.begin(), path.end() - 1);
    switch (move) {
        case BookmarkMove::Up: return engine::edits::MoveBookmark{path, parent, last == 0 ? 0 : last - 1};
        case BookmarkMove::Down: return engine::edits::MoveBookmark{path, parent, last + 1};
        case BookmarkMove::Indent: {
            engine::BookmarkPath sibling = parent;
            sibling.push_back(last == 0 ? 0 : last - 1);
            return engine::edits::MoveBookmark{path, sibling, kAfterLastChild};
        }
        case BookmarkMove::Outdent: {
            const engine::BookmarkPath grandparent(path.begin(), path.end() - 2);
            return engine::edits::MoveBookmark{path, grandparent, path[n - 2] + 1};
        }
    }
    return std::nullopt;
}

}  // namespace zantorel::gui::edits
