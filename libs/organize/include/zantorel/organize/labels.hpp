// Page labels: the catalog's PageLabels number tree read as a flat list of label
// ranges under fixed budgets, the label text of a page, and writing an edited list
// back as one node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

enum class LabelStyle : std::uint8_t { Decimal, UpperRoman, LowerRoman, UpperLetters, LowerLetters, NoNumber };

struct PageLabelRange {
    std::string prefix;             // UTF-8, at most 1024 bytes
    std::uint64_t start_page = 0;   // 0-based
    std::uint32_t first_number = 1; // at least 1
    LabelStyle style = LabelStyle::Decimal;
    friend bool operator==(const PageLabelRange&, const PageLabelRange&) = default;
};

// What a page has when no range covers it.
inline const PageLabelRange kDefaultLabelRange{};

// Budgets of one read of the tree.
inline constexpr std::uint64_t kMaxLabelEntries = 200'000;
inline constexpr std::uint64_t kMaxLabelPrefixBytes = 4'194'304;
inline constexpr std::uint32_t kMaxLabelDepth = 32;
inline constexpr std::size_t kMaxLabelReferenceChain = 32;
inline constexpr std::size_t kMaxLabelBytes = 1024;
inline constexpr std::size_t kMaxRawLabelPrefix = 2050;

// Every refusal reads "Page labels could not be processed: " and the reason.
OrganizeError label_error(std::string_view reason);

// The ranges in ascending order of their start page; a later entry for the same
// start page wins. Empty without PageLabels.
OrganizeResult<std::vector<PageLabelRange>> read_label_ranges(const cos::Document& doc);
// The range in effect at a page (the default range when none covers it).
PageLabelRange range_covering_page(const std::vector<PageLabelRange>& ranges, std::uint64_t page);
OrganizeResult<std::uint32_t> page_label_number(const PageLabelRange& range, std::uint64_t page);
// The numeral of a number in a style, at most `cap` bytes.
OrganizeResult<std::string> format_label_number(LabelStyle style, std::uint32_t number, std::size_t cap);
// The prefix and the numeral.
OrganizeResult<std::string> page_label_text(const PageLabelRange& range, std::uint64_t page);
// The numeral, or the plain decimal digits when it does not fit (the dialog's preview).
std::string label_number_or_decimal(LabelStyle style, std::uint32_t number);
LabelStyle label_style_from_name(std::string_view name);
// The PDF name of a style ("D", "R", "r", "A", "a"); empty for NoNumber.
std::string_view label_style_name(LabelStyle style);
// The label of every page of the document, in page order.
OrganizeResult<std::vector<std::string>> page_label_texts(const cos::Document& doc);

// Gives pages first..last (0-based, both included) one style, prefix and first
// number (0 counts as 1); the pages after them keep their labels.
OrganizeResult<void> set_page_labels(cos::Document& doc, std::uint64_t first_page, std::uint64_t last_page,
                                     LabelStyle style, std::string_view prefix, std::uint32_t start_number);
// Writes the ranges as one Nums node (an empty list removes PageLabels).
OrganizeResult<void> write_label_ranges(cos::Document& doc, const std::vector<PageLabelRange>& ranges);
// Checks that every label of every page fits, at a fixed cost per range.
OrganizeResult<void> check_label_lengths(const std::vector<PageLabelRange>& sorted_ranges, std::uint64_t page_count);
// The longer of `initial` and the longest roman numeral of the numbers first..last.
std::uint64_t max_roman_length(std::uint64_t first, std::uint64_t last, std::uint64_t initial);

// Appends every old range (ascending) that starts after `last_page` + 1.
void ranges_after_edit(const std::vector<PageLabelRange>& old_ranges, std::uint64_t last_page,
                       std::vector<PageLabelRange>& out);

}  // namespace zantorel::organize
