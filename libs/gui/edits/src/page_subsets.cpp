#include "zantorel/gui/edits/page_subsets.hpp"

#include <algorithm>
#include <filesystem>


namespace zantorel::gui::edits {

std::vector<std::uint64_t> chosen_pages(const PageChoice& choice, std::uint64_t page_count,
                                        const std::vector<std::size_t>& selected_or_current) {
    std::vector<std::uint64_t> pages;
    if (std::holds_alternative<AllPages>(choice)) {
        for (std::uint64_t i = 0; i < page_count; ++i) pages.push_back(i);
    } else if (std::holds_alternative<SelectedPages>(choice)) {
        pages.assign(selected_or_current.begin(), selected_or_current.end());
    } else {
        const auto& range = std::get<PagesFromTo>(choice);
        const std::uint64_t end = std::min(range.to, page_count);
        for (std::uint64_t i = range.from == 0 ? 0 : range.from - 1; i < end; ++i) pages.push_back(i);
    }
    return pages;
}

std::string comment_summary_name(std::string_view display_name) {
    const std::filesystem::path name(display_name);
    return "Summary of comments on " + name.filename().stem().string() + ".pdf";
}

}  // namespace zantorel::gui::edits
