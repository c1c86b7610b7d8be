// Removing XObject resource entries that no page content (or form drawn by one)
// invokes with Do. Conservative: a dictionary it cannot see through completely is
// left alone, and past its budget it removes nothing at all.
#pragma once

#include <cstdint>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

inline constexpr std::uint64_t kPruneBudget = 10'000;
inline constexpr std::uint32_t kMaxPruneFormDepth = 8;

// The number of entries removed.
OrganizeResult<std::uint64_t> prune_unused_xobjects(cos::Document& doc);

}  // namespace zantorel::organize
