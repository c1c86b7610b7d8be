// The text of a page selection such as "1-3, 6; 9": reading it into page indices and
// writing a set of pages back as the shortest such text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::canvas {

// Why a typed page selection could not be read.
struct PageRangeError {
    enum class Kind : std::uint8_t { OutOfRange, NotAPage };
    Kind kind = Kind::NotAPage;
    std::uint64_t number = 0;  // OutOfRange: the number typed
    std::uint64_t count = 0;   // OutOfRange: the document's page count
    std::string text;          // NotAPage: the offending text

    // "page {n} is out of range (1–{count})" or "{page} is not a page number or label".
    std::string message() const;
    // The same in the interface language.
    std::string translated_message() const;
    friend bool operator==(const PageRangeError&, const PageRangeError&) = default;
};

// The longest selection text read, in bytes, and the most pages it may list in all.
inline constexpr std::size_t kMaxPageSelectionBytes = 16384;
inline constexpr std::uint64_t kMaxPagesListed = 1'000'000;

// The 0-based indices, ascending and without duplicates, of a selection of 1-based
// numbers and ranges separated by "," or ";" ("5-3" is pages 3 to 5).
std::expected<std::vector<std::size_t>, PageRangeError> parse_page_selection(std::string_view text,
                                                                             std::size_t page_count);

// One page number ("+3" too) as a 0-based index.
std::expected<std::size_t, PageRangeError> parse_page_number(std::string_view piece, std::size_t page_count);

// "1-3, 6, 8-9" for the ascending indices 0, 1, 2, 5, 7, 8.
std::string format_page_ranges(std::span<const std::size_t> pages);

}  // namespace zantorel::gui::canvas
