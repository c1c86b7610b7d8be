// The find bar over the pages: what the page view hands to it for one frame, the
// counter's text, and what it asks of the tab's find state: the typed query, the
// options, a step or a close. The search itself and the stepping between hits are the
// tab's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

enum class FindStep : std::uint8_t { None, Previous, Next };

struct FindOptionsChoice {
    bool case_sensitive = false;
    bool whole_words = false;
};

struct FindBarRequests {
    FindStep step = FindStep::None;
    bool close = false;
    bool focus_taken = false;                 // the field took the keyboard the tab asked for
    std::optional<std::string> query{};         // the query as typed, when it changed
    std::optional<FindOptionsChoice> options{};  // the options, when one was switched
};

// "3 of 12", "3 of 12+" while pages are still being searched, "Searching… 3/40" before a
// first hit, "No matches", or nothing for a blank query.
std::string find_counter_text(std::string_view query, std::size_t hits, std::optional<std::size_t> current,
                              std::size_t pages_searched, std::size_t page_count);
// Whether the find bar shows the tab's find: there is one and the search panel does not
// own it (it does only while the side panel shows it).
bool find_bar_open(const DocumentTab& tab, bool search_panel_shown);
// Pages whose text was extracted or failed: how far the running search got.
std::size_t pages_searched(const DocumentTab& tab);
// Carries out what the bar asked for: the typed query and the options are taken (a
// changed option makes the query be searched again), then a close drops the find state
// and a step moves to the previous or next hit with wrap-around.
void apply_find_bar(DocumentTab& tab, const FindBarRequests& requests);

}  // namespace zantorel::gui::canvas
