// Page lists as typed on the command line: 1-based pages and ranges, "1-3,7".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ztorganize {

// The 0-based indexes of a list such as "1-3,7" (a range may run downwards, "z"
// names the last page); nothing when the text is not a page list.
std::optional<std::vector<std::uint64_t>> parse_page_list(std::string_view text, std::uint64_t page_count);

}  // namespace ztorganize
