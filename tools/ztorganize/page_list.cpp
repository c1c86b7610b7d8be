#include "page_list.hpp"

#include "args.hpp"

namespace ztorganize {

namespace {

// One page of a list as a 0-based index: a number from 1, or "z" for the last page
// (`last`, none without pages).
std::optional<std::uint64_t> page_word(std::string_view text, std::optional<std::uint64_t> last) {
    if (text == "z") return last;
    return zantorel::tools::parse_position(text);
}

// Calls `range(first, last)` for each part of the list, 0-based (a range may run
// downwards); false when a part is neither a page nor a range.
template <class Range>
bool each_range(std::string_view text, std::optional<std::uint64_t> last_page, Range&& range) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t dash = part.find('-');
        const auto first = page_word(part.substr(0, dash), last_page);
        const auto last = dash == std::string_view::npos ? first : page_word(part.substr(dash + 1), last_page);
        if (!first || !last || !range(*first, *last)) return false;
    }
    return true;
}

}  // namespace

bool is_page_list(std::string_view text) {
    return each_range(text, 0, [](std::uint64_t, std::uint64_t) { return true; });
}

std::optional<std::vector<std::uint64_t>> parse_page_list(std::string_view text, std::uint64_t page_count) {
    std::vector<std::uint64_t> out;
    const std::optional<std::uint64_t> last_page = page_count == 0 ? std::nullopt : std::optional(page_count - 1);
    const bool listed = each_range(text, last_page, [&](std::uint64_t first, std::uint64_t last) {
        if (first >= page_count || last >= page_count) return false;
        if (first <= last)
            for (std::uint64_t p = first; p <= last; ++p) out.push_back(p);
        else
            for (std::uint64_t p = first + 1; p-- > last;) out.push_back(p);
        return true;
    });
    if (!listed) return std::nullopt;
    return out;
}

}  // namespace ztorganize
