// The bookmarks panel's options menu: building bookmarks from the document's structure
// and opening or closing the bookmark tree. Drawn inside the open pop-up; the panel
// carries out what it hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::canvas {

// How far the tree is to be opened: every level, the top level only, or nothing.
enum class BookmarkExpand : std::int8_t { All = -1, Nothing = 0, TopLevel = 1 };

struct BookmarkOptionsChoice {
    bool new_from_structure = false;  // replaces the panel's pending bookmark action
    std::optional<BookmarkExpand> expand;
    friend bool operator==(const BookmarkOptionsChoice&, const BookmarkOptionsChoice&) = default;
};

// Whether the options button shows: the menu would offer at least one entry.
bool bookmark_options_shown(bool structure_allowed, std::size_t bookmark_count);

// The menu's entries: "New bookmarks from structure" when allowed, and with bookmarks
// "Expand all bookmarks", "Expand top-level bookmarks" and "Collapse all bookmarks".
BookmarkOptionsChoice bookmark_options_menu(Context& ui, bool structure_allowed, std::size_t bookmark_count);

}  // namespace zantorel::gui::canvas
