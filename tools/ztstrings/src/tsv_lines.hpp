// The line walk of our tab-separated files (catalogues, kept lists, glossaries, runtime_texts.tsv).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::ztstrings {

// Calls `take(number, line)` for each line that is neither empty nor a "#" comment. Lines
// are numbered from 1, counting every line; a carriage return before the line feed is dropped.
template <class Take>
void for_each_tsv_line(std::string_view text, Take&& take) {
    std::size_t number = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        take(number, line);
    }
}

// The columns of one line, split at every TAB.
inline std::vector<std::string> split_tabs(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

}  // namespace zantorel::ztstrings
