// Splitting a document into page ranges, and extracting chosen pages into a new
// document.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

struct SplitEvery {
    std::uint64_t pages = 1;  // 0 counts as 1
};
struct SplitAt {
    std::vector<std::uint64_t> points;  // a part begins at each 0-based page index
};
using SplitRequest = std::variant<SplitEvery, SplitAt>;

// [start, end) page ranges in page order, covering every page once.
using PageRange = std::pair<std::uint64_t, std::uint64_t>;

std::vector<PageRange> split_page_ranges(std::uint64_t page_count, const SplitRequest& request);
// A new document of the chosen pages (in the order given, repeats allowed) with the
// source's Title, Author, Subject and Keywords and its PDF/X output intent; XObject
// resources no page draws are removed. The new document is not saved.
OrganizeResult<cos::Document> extract_pages(const cos::Document& source, std::span<const std::uint64_t> pages);
// The same from a source prepared once for all parts of a split.
OrganizeResult<cos::Document> extract_pages(const PreparedSource& source, std::span<const std::uint64_t> pages);

}  // namespace zantorel::organize
