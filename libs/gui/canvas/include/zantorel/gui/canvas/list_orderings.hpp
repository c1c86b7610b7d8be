// The fixed orders of lists shown outside the page view: folder imports by natural name,
// shortcut commands by number of modifiers, the comments panel by the user's choice.
// Every order is a stable sort: elements that compare equal keep their earlier order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/list.hpp"
#include "zantorel/engine/command_catalog.hpp"

namespace zantorel::gui::canvas {

// The comments panel's sort choice, offered under "Sort by".
enum class CommentListSort : std::uint8_t { Page = 0, Author = 1, Date = 2, Type = 3, Colour = 4 };

// The English label of a sort choice ("Page", "Author", "Date", "Type", "Colour"), to translate.
std::string_view comment_list_sort_label(CommentListSort sort) noexcept;

// True when path a sorts before path b in natural name order. Whole paths are compared.
bool compare_names_naturally(const std::filesystem::path& a, const std::filesystem::path& b);

// Sorts the commands with more shortcut modifiers first; equal counts keep their order.
void sort_commands_for_shortcuts(std::vector<const engine::Command*>& commands);

// The English name of a comment's kind ("Note", "Text box", "Typewriter", ...), untranslated.
std::string comment_kind_name(const annot::CommentListEntry& comment);

// Six upper-case hexadecimal digits of the comment's colour, red first; empty without one.
std::string comment_colour_key(const annot::CommentListEntry& comment);

// Sorts the comments panel's list by the chosen key; Page leaves it as it comes.
void sort_comment_list(std::vector<const annot::CommentListEntry*>& comments, CommentListSort sort);

}  // namespace zantorel::gui::canvas
