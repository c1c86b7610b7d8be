// Page labels: label ranges as the organiser edits them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zantorel::organize {

enum class LabelStyle : std::uint8_t { Decimal, UpperRoman, LowerRoman, UpperLetters, LowerLetters, NoNumber };

struct PageLabelRange {
    std::string prefix;
    std::uint64_t start_page = 0;  // 0-based
    std::uint32_t first_number = 1;
    LabelStyle style = LabelStyle::Decimal;
    friend bool operator==(const PageLabelRange&, const PageLabelRange&) = default;
};

// Appends every old range (ascending) that starts after `last_page` + 1.
void ranges_after_edit(const std::vector<PageLabelRange>& old_ranges, std::uint64_t last_page,
                       std::vector<PageLabelRange>& out);

}  // namespace zantorel::organize
