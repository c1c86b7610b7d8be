// Page ranges as users type them ("1-3, 7", "iv-2", "5-", "-3", "A-1 - A-4"),
// turned into 0-based page indices, with the odd/even and reverse choices, and the
// one error of print preparation.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/cos/object.hpp"

namespace zantorel::print {

// Which entries of the resolved list stay, by position in the list (not by page
// number): Odd keeps the 1st, 3rd ... entry, Even the 2nd, 4th ...
enum class PageSubset : std::uint8_t { All, Odd, Even };

class PageRangeError {
public:
    enum class Kind : std::uint8_t { NoPages, PageOutOfRange, NotAPage, Planning, Printing, Pdf };

    static PageRangeError no_pages() { return PageRangeError(Kind::NoPages); }
    // n is the page number as typed (1-based), count the document's page count.
    static PageRangeError page_out_of_range(std::uint64_t n, std::uint64_t count);
    static PageRangeError not_a_page(std::string token);
    static PageRangeError planning(std::string text);
    static PageRangeError printing(std::string text);
    static PageRangeError pdf(cos::CosError error);

    Kind kind() const noexcept { return kind_; }
    std::uint64_t page() const noexcept { return n_; }
    std::uint64_t count() const noexcept { return count_; }
    const std::string& text() const noexcept { return text_; }

    // "there are no pages to print", "page {n} is out of range (1–{count})",
    // "{page} is not a page number or label", or the carried text.
    std::string message() const;
    // The message in the interface language: the three own templates go through the
    // translator before their placeholders are filled; the rest stay as they are.
    std::string localized(const std::function<std::string(std::string_view)>& translate) const;

    friend bool operator==(const PageRangeError&, const PageRangeError&) = default;

private:
    explicit PageRangeError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint64_t n_ = 0;
    std::uint64_t count_ = 0;
    std::string text_;
    cos::CosError cos_;
};

template <class T>
using PrintResult = std::expected<T, PageRangeError>;

// One label per page in page order; empty when the document has none.
using PageLabels = std::vector<std::string>;

// The 0-based indices a range text names, in text order with repeats kept; an
// absent or blank text names every page.
PrintResult<std::vector<std::uint64_t>> parse_page_range(std::uint64_t page_count, std::optional<std::string_view> text,
                                                         const PageLabels& labels, PageSubset subset, bool reverse);
// The same checks for a list the caller already has.
PrintResult<std::vector<std::uint64_t>> pages_from_list(std::uint64_t page_count, std::vector<std::uint64_t> pages,
                                                        PageSubset subset, bool reverse);
// Applies the subset, then the reversal; an empty result is NoPages.
PrintResult<std::vector<std::uint64_t>> finish_page_list(std::vector<std::uint64_t> pages, PageSubset subset,
                                                         bool reverse);
// One page: a label (labels win over numbers) or a decimal page number.
PrintResult<std::uint64_t> resolve_page_token(std::string_view token, std::uint64_t page_count,
                                              const PageLabels& labels);

// Puts each value in place of its key (keys are written with their braces); values
// are not scanned again.
std::string fill_placeholders(std::string_view text, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zantorel::print
