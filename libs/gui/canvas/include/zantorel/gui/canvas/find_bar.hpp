// The find bar over the pages: what the page view hands to it for one frame, the
// counter's text, and the step and close requests it records. The search itself and the
// stepping between hits are the tab's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

enum class FindStep : std::uint8_t { None, Previous, Next };

struct FindBarRequests {
    FindStep step = FindStep::None;
    bool close = false;
};

// "3 of 12", "3 of 12+" while pages are still being searched, "Searching… 3/40" before a
// first hit, "No matches", or nothing for a blank query.
std::string find_counter_text(std::string_view query, std::size_t hits, std::optional<std::size_t> current,
                              std::size_t pages_searched, std::size_t page_count);
// Pages whose text was extracted or failed: how far the running search got.
std::size_t pages_searched(const DocumentTab& tab);
// Carries out what the bar asked for: a close drops the find state, a step moves to the
// previous or next hit with wrap-around.
void apply_find_bar(DocumentTab& tab, const FindBarRequests& requests);

}  // namespace zantorel::gui::canvas
