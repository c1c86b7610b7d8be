#include "zantorel/gui/pagetools/search.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::pagetools {

std::string search_status_text(std::string_view query, std::size_t matches, std::size_t done, std::size_t pages) {
    if (base::trim_white_space(query).empty()) return {};
    const auto fill = [](std::string_view english, std::initializer_list<i18n::Placeholder> values) {
        return i18n::fill_placeholders(i18n::tr(english), values);
    };
    const std::string s = std::to_string(done), p = std::to_string(pages);
    if (matches == 0 && done < pages) return fill("Searching\u2026 {s} of {p} pages", {{"s", s}, {"p", p}});
    std::string out = matches == 1 ? std::string(i18n::tr("1 instance"))
                                   : fill("{n} instances", {{"n", std::to_string(matches)}});
    if (done < pages) out += fill(" (searching\u2026 {s} of {p} pages)", {{"s", s}, {"p", p}});
    return out;
}

std::string one_line(std::string_view text) {
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        const std::size_t length = std::max<std::size_t>(ch.length, 1);
        if (ch.valid && base::is_white_space(ch.c)) {
            gap = !out.empty();
        } else {
            if (gap) out += ' ';
            gap = false;
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

SearchLine search_line(const canvas::FindState& find, std::size_t index,
                       const std::map<std::size_t, std::shared_ptr<const render::PageText>>& texts) {
    const canvas::FindHit& hit = find.hits[index];
    SearchLine line;
    line.index = index;
    line.page = hit.page;
    line.heading = index == 0 || find.hits[index - 1].page != hit.page;
    const auto cached = texts.find(hit.page);
    if (cached != texts.end() && cached->second) {
        const render::PageText& text = *cached->second;
        const std::size_t len = text.glyphs.size();
        const std::size_t start = std::min(hit.start, len), end = std::min(hit.end, len);
        line.text_known = true;
        line.before = one_line(text.text_between(hit.start > kSearchContext ? hit.start - kSearchContext : 0, start));
        line.match = one_line(text.text_between(start, end));
        line.after = one_line(text.text_between(end, std::min(hit.end + kSearchContext, len)));
    }
    return line;
}

std::vector<SearchLine> search_lines(const canvas::FindState& find,
                                     const std::map<std::size_t, std::shared_ptr<const render::PageText>>& texts) {
    std::vector<SearchLine> lines;
    const std::size_t shown = std::min(find.hits.size(), kSearchLines);
    lines.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) lines.push_back(search_line(find, i, texts));
    return lines;
}

namespace {

// Where the word at `i` ends and where the white space after it ends.
std::pair<std::size_t, std::size_t> next_token(std::string_view text, std::size_t i) {
    std::size_t word_end = i;
    while (word_end < text.size() && text[word_end] != ' ') ++word_end;
    std::size_t end = word_end;
    while (end < text.size() && text[end] == ' ') ++end;
    return {word_end, end};
}

}  // namespace

std::vector<SearchPiece> wrap_search_line(const SearchLine& line, float width, const SearchMeasure& measure) {
    const std::string ellipsis = "\u2026";
    const std::pair<SearchRun, std::string> runs[] = {
        {SearchRun::Context, ellipsis + line.before + " "},
        {SearchRun::Match, line.match},
        {SearchRun::Context, " " + line.after + ellipsis},
    };
    std::vector<SearchPiece> pieces;
    std::size_t row = 0;
    float x = 0;
    for (const auto& [run, text] : runs) {
        for (std::size_t i = 0; i < text.size();) {
            const auto [word_end, end] = next_token(text, i);
            const std::string_view word = std::string_view(text).substr(i, word_end - i);
            const std::string_view token = std::string_view(text).substr(i, end - i);
            if (!word.empty() && x > 0 && x + measure(run, word) > width) {
                ++row;
                x = 0;
            }
            const float advance = measure(run, token);
            if (pieces.empty() || pieces.back().run != run || pieces.back().row != row)
                pieces.push_back({run, {}, row, x, 0});
            pieces.back().text += token;
            pieces.back().width += advance;
            x += advance;
            i = end;
        }
    }
    return pieces;
}

}  // namespace zantorel::gui::pagetools
