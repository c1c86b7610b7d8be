// Page lists as typed on the command line: 1-based pages and ranges, "1-3,7".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ztorganize {

// Whether the text is a page list such as "1-3,7" (a range may run downwards, "z"
// names the last page), whatever pages a document has.
bool is_page_list(std::string_view text);
// The 0-based indexes of such a list; nothing when the text is not a page list or
// names a page past the document's `page_count`.
std::optional<std::vector<std::uint64_t>> parse_page_list(std::string_view text, std::uint64_t page_count);

}  // namespace ztorganize
