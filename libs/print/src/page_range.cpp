#include "zantorel/print/page_range.hpp"

#include <algorithm>
#include <limits>

#include "zantorel/base/utf8.hpp"

namespace zantorel::print {

namespace {

constexpr std::string_view kNoPages = "there are no pages to print";
constexpr std::string_view kOutOfRange = "page {n} is out of range (1\u2013{count})";
constexpr std::string_view kNotAPage = "{page} is not a page number or label";

using Indices = std::vector<std::uint64_t>;

std::string out_of_range_text(std::string_view template_text, std::uint64_t n, std::uint64_t count) {
    return fill_placeholders(template_text, {{"{n}", std::to_string(n)}, {"{count}", std::to_string(count)}});
}

// A plain decimal page number: an optional "+", then digits only, within 64 bits.
std::optional<std::uint64_t> decimal_number(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void add_range(Indices& out, std::uint64_t a, std::uint64_t b) {
    if (a <= b) {
        for (std::uint64_t i = a;; ++i) {
            out.push_back(i);
            if (i == b) break;
        }
    } else {
        for (std::uint64_t i = a;; --i) {
            out.push_back(i);
            if (i == b) break;
        }
    }
}

// One side of a range: empty means the first (left) or last (right) page.
PrintResult<std::uint64_t> range_end(std::string_view side, bool left, std::uint64_t page_count,
                                     const PageLabels& labels, bool strict) {
    if (!side.empty()) return resolve_page_token(side, page_count, labels);
    if (left) return 0;
    if (page_count == 0) {
        if (strict) return 0;
        return std::unexpected(PageRangeError::no_pages());
    }
    return page_count - 1;
}

bool some_dashed_label_is(const PageLabels& labels, std::string_view left, std::string_view right) {
    return std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
        return label.find('-') != std::string::npos && (label == left || label == right);
    });
}

// Tries each "-" of the piece as the split between two sides, considering only
// splits where a side is itself a label holding "-"; true when one resolved.
bool label_aware_split(std::string_view piece, std::uint64_t page_count, const PageLabels& labels, Indices& out) {
    for (std::size_t p = piece.find('-'); p != std::string_view::npos; p = piece.find('-', p + 1)) {
        const std::string_view left = base::trim_white_space(piece.substr(0, p));
        const std::string_view right = base::trim_white_space(piece.substr(p + 1));
        if (!some_dashed_label_is(labels, left, right)) continue;
        auto a = range_end(left, true, page_count, labels, false);
        auto b = range_end(right, false, page_count, labels, false);
        if (a && b) {
            add_range(out, *a, *b);
            return true;
        }
    }
    return false;
}

PrintResult<void> add_piece(std::string_view piece, std::uint64_t page_count, const PageLabels& labels, Indices& out) {
    if (!labels.empty()) {
        if (std::find(labels.begin(), labels.end(), piece) != labels.end()) {
            auto page = resolve_page_token(piece, page_count, labels);
            if (!page) return std::unexpected(page.error());
            out.push_back(*page);
            return {};
        }
        if (label_aware_split(piece, page_count, labels, out)) return {};
    }
    const std::size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
        auto page = resolve_page_token(piece, page_count, labels);
        if (!page) return std::unexpected(page.error());
        out.push_back(*page);
        return {};
    }
    auto a = range_end(base::trim_white_space(piece.substr(0, dash)), true, page_count, labels, true);
    if (!a) return std::unexpected(a.error());
    auto b = range_end(base::trim_white_space(piece.substr(dash + 1)), false, page_count, labels, true);
    if (!b) return std::unexpected(b.error());
    add_range(out, *a, *b);
    return {};
}

}  // namespace

PageRangeError PageRangeError::page_out_of_range(std::uint64_t n, std::uint64_t count) {
    PageRangeError e(Kind::PageOutOfRange);
    e.n_ = n;
    e.count_ = count;
    return e;
}

PageRangeError PageRangeError::not_a_page(std::string token) {
    PageRangeError e(Kind::NotAPage);
    e.text_ = std::move(token);
    return e;
}

PageRangeError PageRangeError::planning(std::string text) {
    PageRangeError e(Kind::Planning);
    e.text_ = std::move(text);
    return e;
}

PageRangeError PageRangeError::printing(std::string text) {
    PageRangeError e(Kind::Printing);
    e.text_ = std::move(text);
    return e;
}

PageRangeError PageRangeError::pdf(cos::CosError error) {
    PageRangeError e(Kind::Pdf);
    e.cos_ = std::move(error);
    return e;
}

std::string PageRangeError::message() const {
    switch (kind_) {
        case Kind::NoPages: return std::string(kNoPages);
        case Kind::PageOutOfRange: return out_of_range_text(kOutOfRange, n_, count_);
        case Kind::NotAPage: return fill_placeholders(kNotAPage, {{"{page}", text_}});
        case Kind::Planning:
        case Kind::Printing: return text_;
        case Kind::Pdf: return cos_.message();
    }
    return text_;
}

std::string PageRangeError::localized(const std::function<std::string(std::string_view)>& translate) const {
    switch (kind_) {
        case Kind::NoPages: return translate(kNoPages);
        case Kind::PageOutOfRange: return out_of_range_text(translate(kOutOfRange), n_, count_);
        case Kind::NotAPage: return fill_placeholders(translate(kNotAPage), {{"{page}", text_}});
        case Kind::Planning:
        case Kind::Printing:
        case Kind::Pdf: break;
    }
    return message();
}

PrintResult<std::uint64_t> resolve_page_token(std::string_view token, std::uint64_t page_count,
                                              const PageLabels& labels) {
    token = base::trim_white_space(token);
    if (!labels.empty()) {
        const auto found = std::find(labels.begin(), labels.end(), token);
        if (found != labels.end()) return static_cast<std::uint64_t>(found - labels.begin());
    }
    const auto number = decimal_number(token);
    if (!number) return std::unexpected(PageRangeError::not_a_page(std::string(token)));
    if (*number == 0 || *number > page_count) return std::unexpected(PageRangeError::page_out_of_range(*number, page_count));
    return *number - 1;
}

PrintResult<std::vector<std::uint64_t>> finish_page_list(std::vector<std::uint64_t> pages, PageSubset subset,
                                                         bool reverse) {
    if (subset != PageSubset::All) {
        const std::size_t keep = subset == PageSubset::Odd ? 0 : 1;
        std::vector<std::uint64_t> kept;
        for (std::size_t i = keep; i < pages.size(); i += 2) kept.push_back(pages[i]);
        pages = std::move(kept);
    }
    if (reverse) std::reverse(pages.begin(), pages.end());
    if (pages.empty()) return std::unexpected(PageRangeError::no_pages());
    return pages;
}

PrintResult<std::vector<std::uint64_t>> pages_from_list(std::uint64_t page_count, std::vector<std::uint64_t> pages,
                                                        PageSubset subset, bool reverse) {
    for (std::uint64_t index : pages)
        if (index >= page_count) {
            const std::uint64_t n = index == std::numeric_limits<std::uint64_t>::max() ? index : index + 1;
            return std::unexpected(PageRangeError::page_out_of_range(n, page_count));
        }
    return finish_page_list(std::move(pages), subset, reverse);
}

PrintResult<std::vector<std::uint64_t>> parse_page_range(std::uint64_t page_count, std::optional<std::string_view> text,
                                                         const PageLabels& labels, PageSubset subset, bool reverse) {
    Indices pages;
    const std::string_view whole = text ? base::trim_white_space(*text) : std::string_view();
    if (whole.empty()) {
        pages.reserve(page_count);
        for (std::uint64_t i = 0; i < page_count; ++i) pages.push_back(i);
        return finish_page_list(std::move(pages), subset, reverse);
    }
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find_first_of(",;", start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view piece = base::trim_white_space(whole.substr(start, end - start));
        if (!piece.empty())
            if (auto added = add_piece(piece, page_count, labels, pages); !added) return std::unexpected(added.error());
        start = end + 1;
    }
    return finish_page_list(std::move(pages), subset, reverse);
}

std::string fill_placeholders(std::string_view text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const std::string_view key = text.substr(open, close - open + 1);
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
        if (found != pairs.end()) out += found->second;
        else out.append(key);
        i = close + 1;
    }
    out.append(text.substr(std::min(i, text.size())));
    return out;
}

}  // namespace zantorel::print
