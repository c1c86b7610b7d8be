// The Rotate Pages dialog's page choice, and the comment summary made from a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"

namespace zantorel::gui::edits {

struct AllPages {};
struct SelectedPages {};
// 1-based and inclusive; a `from` of 0 counts as 1 and a `to` past the end stops there.
struct PagesFromTo {
    std::uint64_t from = 1;
    std::uint64_t to = 1;
};
using PageChoice = std::variant<AllPages, SelectedPages, PagesFromTo>;

struct RotateChoice {
    std::uint64_t angle = 90;
    PageChoice pages = AllPages{};
    engine::PageParity parity = engine::PageParity::All;
    engine::PageOrientation orientation = engine::PageOrientation::Any;
};

// The chosen pages (0-based, ascending) of a document of `page_count` pages.
std::vector<std::uint64_t> chosen_pages(const PageChoice& choice, std::uint64_t page_count,
                                        const std::vector<std::size_t>& selected_or_current);


// "Summary of comments on {stem}.pdf", the stem being the display name's last component
// without its last extension, whatever it is.
std::string comment_summary_name(std::string_view display_name);

}  // namespace zantorel::gui::edits
