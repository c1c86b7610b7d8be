#include "zantorel/organize/split.hpp"

#include <algorithm>

#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/pdfx.hpp"
#include "zantorel/organize/prune.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

std::vector<PageRange> split_page_ranges(std::uint64_t page_count, const SplitRequest& request) {
    std::vector<PageRange> ranges;
    if (page_count == 0) return ranges;
    std::vector<std::uint64_t> points;
    if (const SplitEvery* every = std::get_if<SplitEvery>(&request)) {
        const std::uint64_t n = std::max<std::uint64_t>(every->pages, 1);
        for (std::uint64_t p = n; p < page_count; p += n) {
            points.push_back(p);
            if (p > page_count - n) break;  // the next multiple would pass the count (or wrap)
        }
    } else {
        for (std::uint64_t p : std::get<SplitAt>(request).points)
            if (p > 0 && p < page_count) points.push_back(p);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    points.push_back(page_count);
    std::uint64_t start = 0;
    for (std::uint64_t point : points) {
        if (point <= start) continue;
        ranges.emplace_back(start, point);
        start = point;
    }
    return ranges;
}

OrganizeResult<Document> extract_pages(const Document& source, std::span<const std::uint64_t> pages) {
    auto prepared = PreparedSource::prepare(source);
    if (!prepared) return std::unexpected(prepared.error());
    return extract_pages(*prepared, pages);
}

OrganizeResult<Document> extract_pages(const PreparedSource& prepared, std::span<const std::uint64_t> pages) {
    const Document& source = *prepared.document;
    Document output = Document::create();
    auto copied = copy_pages(output, prepared, pages, 0, true);
    if (!copied) return std::unexpected(copied.error());
    for (std::string_view key : {"Title", "Author", "Subject", "Keywords"})
        if (std::optional<std::string> text = info_text(source, key))
            if (auto set = set_info_text(output, key, *text); !set) return std::unexpected(set.error());
    IdMap map = std::move(copied->object_map);
    if (auto written = write_pdfx_state(output, &source, read_pdfx_state(source), map); !written)
        return std::unexpected(written.error());
    if (auto pruned = prune_unused_xobjects(output); !pruned) return std::unexpected(pruned.error());
    return output;
}

}  // namespace zantorel::organize
