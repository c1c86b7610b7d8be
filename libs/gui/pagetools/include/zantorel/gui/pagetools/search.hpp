// The search panel: the side-panel face of the tab's find, with its status line and the
// matches listed under their pages with a few words around each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::pagetools {

// At most this many result lines are laid out in a frame.
inline constexpr std::size_t kSearchLines = 2000;
// Characters of context on each side of a match.
inline constexpr std::size_t kSearchContext = 36;

// The status line: empty for a blank query; "Searching… {s} of {p} pages" while nothing
// matched and pages remain; otherwise the count with the progress suffix while pages remain.
std::string search_status_text(std::string_view query, std::size_t matches, std::size_t done, std::size_t pages);
// The text with each run of white space made one space, none at the ends: every result
// line is one line of the document's words.
std::string one_line(std::string_view text);

struct SearchLine {
    std::size_t index = 0;  // into the find's hits
    bool heading = false;   // the first line of its page: "Page {label}" goes above it
    std::size_t page = 0;
    bool text_known = false;  // the page's text is in the tab's cache
    std::string before, match, after;
};
// The line of hit `index` (below 2000 and the number of hits), its context read from the
// cached page texts.
SearchLine search_line(const canvas::FindState& find, std::size_t index,
                       const std::map<std::size_t, std::shared_ptr<const render::PageText>>& texts);
// The first 2000 hits as lines.
std::vector<SearchLine> search_lines(const canvas::FindState& find,
                                     const std::map<std::size_t, std::shared_ptr<const render::PageText>>& texts);

// A result line is shown as three runs: "…" + before + " " and " " + after + "…" as
// context, the match between them in its own face on a highlight.
enum class SearchRun : std::uint8_t { Context, Match };
// One stretch of one run on one row of a wrapped result line; x and width in points
// from the line's left edge.
struct SearchPiece {
    SearchRun run = SearchRun::Context;
    std::string text;
    std::size_t row = 0;
    float x = 0;
    float width = 0;
    friend bool operator==(const SearchPiece&, const SearchPiece&) = default;
};
// The width of a text in a run's face.
using SearchMeasure = std::function<float(SearchRun, std::string_view)>;
// The line's runs wrapped to `width` points: rows break at white space only, before a
// word that would pass the right edge; a word wider than the width takes a row of its
// own; white space at a row's end hangs.
std::vector<SearchPiece> wrap_search_line(const SearchLine& line, float width, const SearchMeasure& measure);

// The panel for one frame on the active tab (nothing while its find is closed); the
// Inspector calls it with the document's page count.
void search_panel_body(Context& ctx, const ThemePalette& palette, canvas::DocumentTab& tab, std::size_t page_count);

}  // namespace zantorel::gui::pagetools
