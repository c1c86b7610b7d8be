// The page without one of its added items, as the canvas shows it while the item is
// dragged: a copy of the document with the item taken out, saved, ready for a render
// worker. The snapshot is copied on the interface thread; this runs on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

std::expected<RenderSnapshot, std::string> page_without_added_item(const TextEditSnapshot& snapshot,
                                                                   std::uint64_t page, std::uint64_t item);

}  // namespace zantorel::engine
