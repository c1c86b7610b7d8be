#include "zantorel/gui/canvas/find_bar.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

using i18n::fill_placeholders;
using i18n::tr;

std::string find_counter_text(std::string_view query, std::size_t hits, std::optional<std::size_t> current,
                              std::size_t searched, std::size_t page_count) {
    if (base::trim_ascii(query).empty()) return {};
    const bool running = searched < page_count;
    if (hits > 0)
        return fill_placeholders(tr("{c} of {n}{more}"), {{"c", std::to_string(current ? *current + 1 : 0)},
                                                           {"n", std::to_string(hits)},
                                                           {"more", running ? "+" : ""}});
    if (running)
        return fill_placeholders(tr("Searching\u2026 {s}/{p}"),
                                 {{"s", std::to_string(searched)}, {"p", std::to_string(page_count)}});
    return std::string(tr("No matches"));
}

bool find_bar_open(const DocumentTab& tab, bool search_panel_shown) {
    return tab.find && !(tab.find->in_search_panel && search_panel_shown);
}

std::size_t pages_searched(const DocumentTab& tab) {
    const std::size_t with_text = tab.find ? tab.searched_page_count() : tab.page_texts.size();
    return with_text + tab.text_failed.size();
}

void apply_find_bar(DocumentTab& tab, const FindBarRequests& requests) {
    if (!tab.find) return;
    FindState& find = *tab.find;
    if (requests.focus_taken) find.focus = false;
    if (requests.query) find.query = *requests.query;
    if (requests.options) {
        find.case_sensitive = requests.options->case_sensitive;
        find.whole_words = requests.options->whole_words;
        find.searched_query.clear();
    }
    if (requests.close) {
        tab.find.reset();
        return;
    }
    if (requests.step != FindStep::None) tab.step_find_hit(requests.step == FindStep::Next);
}

}  // namespace zantorel::gui::canvas
