#include "page_list.hpp"

#include <charconv>

namespace ztorganize {

namespace {

std::optional<std::uint64_t> parse_page(std::string_view text, std::uint64_t page_count) {
    if (text == "z") return page_count == 0 ? std::nullopt : std::optional<std::uint64_t>(page_count);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> parse_page_list(std::string_view text, std::uint64_t page_count) {
    std::vector<std::uint64_t> out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t dash = part.find('-');
        const auto first = parse_page(part.substr(0, dash), page_count);
        if (!first) return std::nullopt;
        std::uint64_t last = *first;
        if (dash != std::string_view::npos) {
            const auto end = parse_page(part.substr(dash + 1), page_count);
            if (!end) return std::nullopt;
            last = *end;
        }
        if (first <= last)
            for (std::uint64_t p = *first; p <= last; ++p) out.push_back(p - 1);
        else
            for (std::uint64_t p = *first; p >= last; --p) out.push_back(p - 1);
    }
    return out;
}

}  // namespace ztorganize
