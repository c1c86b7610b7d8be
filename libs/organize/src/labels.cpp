#include "zantorel/organize/labels.hpp"

namespace zantorel::organize {

void ranges_after_edit(const std::vector<PageLabelRange>& old_ranges, std::uint64_t last_page,
                       std::vector<PageLabelRange>& out) {
    for (const PageLabelRange& range : old_ranges)
        if (range.start_page > last_page && range.start_page - last_page > 1) out.push_back(range);
}

}  // namespace zantorel::organize
