#include "zantorel/gui/canvas/page_selection.hpp"

#include <algorithm>
#include <charconv>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr std::size_t kExcerptCharacters = 80;

PageRangeError not_a_page(std::string_view text) { return {PageRangeError::Kind::NotAPage, 0, 0, std::string(text)}; }

// The first `limit` characters of the text, cut at a character boundary.
std::string_view first_characters(std::string_view text, std::size_t limit) {
    const base::ByteView bytes = base::as_bytes(text);
    std::size_t end = 0;
    for (std::size_t n = 0; n < limit && end < bytes.size(); ++n) {
        std::size_t len;
        bool ok;
        base::decode_utf8_at(bytes, end, len, ok);
        end += len;
    }
    return text.substr(0, end);
}

}  // namespace

std::string PageRangeError::message() const {
    if (kind == Kind::OutOfRange)
        return "page " + std::to_string(number) + " is out of range (1\u2013" + std::to_string(count) + ")";
    return text + " is not a page number or label";
}

std::string PageRangeError::translated_message() const {
    if (kind == Kind::OutOfRange) {
        const std::string n = std::to_string(number), total = std::to_string(count);
        return i18n::fill_placeholders(i18n::tr("page {n} is out of range (1\u2013{count})"),
                                       {{"n", n}, {"count", total}});
    }
    return i18n::fill_placeholders(i18n::tr("{page} is not a page number or label"), {{"page", text}});
}

std::expected<std::size_t, PageRangeError> parse_page_number(std::string_view piece, std::size_t page_count) {
    // Every character with the Unicode White_Space property goes, U+00A0 and U+3000 too.
    std::string_view digits = base::trim_white_space(piece);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(not_a_page(piece));
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::unexpected(not_a_page(piece));
    if (value < 1 || value > page_count)
        return std::unexpected(PageRangeError{PageRangeError::Kind::OutOfRange, value, page_count, {}});
    return value - 1;
}

std::expected<std::vector<std::size_t>, PageRangeError> parse_page_selection(std::string_view text,
                                                                             std::size_t page_count) {
    if (text.size() > kMaxPageSelectionBytes) return std::unexpected(not_a_page(first_characters(text, kExcerptCharacters)));
    std::vector<std::size_t> pages;
    std::uint64_t allowance = kMaxPagesListed;
    for (std::string_view raw : base::split_at_any(base::trim_ascii(text), ",;")) {
        const std::string_view part = base::trim_ascii(raw);
        if (part.empty()) continue;
        std::size_t first, last;
        if (const std::size_t dash = part.find('-'); dash != std::string_view::npos) {
            auto left = parse_page_number(part.substr(0, dash), page_count);
            if (!left) return std::unexpected(std::move(left.error()));
            auto right = parse_page_number(part.substr(dash + 1), page_count);
            if (!right) return std::unexpected(std::move(right.error()));
            first = std::min(*left, *right);
            last = std::max(*left, *right);
        } else {
            auto page = parse_page_number(part, page_count);
            if (!page) return std::unexpected(std::move(page.error()));
            first = last = *page;
        }
        // The allowance is checked before the range is expanded, so a huge range
        // never reaches memory.
        const std::uint64_t listed = std::uint64_t(last - first) + 1;
        if (listed > allowance) return std::unexpected(not_a_page(part));
        allowance -= listed;
        for (std::size_t page = first; page <= last; ++page) pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

std::string format_page_ranges(std::span<const std::size_t> pages) {
    std::string text;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(pages[i] + 1);
        if (j > i) text += '-' + std::to_string(pages[j] + 1);
        i = j + 1;
    }
    return text;
}

}  // namespace zantorel::gui::canvas
