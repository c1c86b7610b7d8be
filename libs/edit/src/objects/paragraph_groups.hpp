// The page's paragraphs as the object listing numbers them, shared by the listing and
// the group move: runs with an empty box are left out; runs of one marked block that
// follow each other in one stream make one paragraph.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit::detail {

// For each paragraph in order, the indices of its runs.
std::vector<std::vector<std::size_t>> paragraph_run_groups(std::span<const TextRun> runs);

}  // namespace zantorel::edit::detail
