// Edited paragraph text mapped back to the runs it came from, and the left edges of
// a paragraph's lines.
#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {

namespace {

struct Char {
    char32_t c = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

std::vector<Char> chars_of(std::string_view text) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        out.push_back({ch.c, i, ch.length});
        i += ch.length;
    }
    return out;
}

// The run of every old character: the first range, searching on from the previous
// character's, that ends after it; the last range when none does.
std::vector<std::size_t> runs_of_chars(std::span<const Char> chars, std::span<const TextRunRange> ranges) {
    std::vector<std::size_t> out;
    out.reserve(chars.size());
    std::size_t r = 0;
    for (const Char& ch : chars) {
        if (ranges.empty()) {
            out.push_back(0);
            continue;
        }
        while (r < ranges.size() && !(ranges[r].end > ch.offset)) ++r;
        out.push_back(r < ranges.size() ? ranges[r].run : ranges.back().run);
    }
    return out;
}

// Whether a line feed and a space count as the same character in the comparison.
enum class RowBreaks : std::uint8_t { Exact, AsSpaces };

bool same_char(char32_t old_c, char32_t new_c, RowBreaks breaks) {
    if (old_c == new_c) return true;
    const auto is_break = [](char32_t c) { return c == U'\n' || c == U' '; };
    return breaks == RowBreaks::AsSpaces && is_break(old_c) && is_break(new_c);
}

std::vector<TextRunRange> map_runs(std::string_view old_text, std::span<const TextRunRange> old_ranges,
                                   std::size_t first_run, std::string_view new_text, RowBreaks breaks) {
    if (new_text.empty()) return {};
    if (new_text.size() > kMaxMappedTextBytes || old_text.size() > kMaxMappedTextBytes)
        return {TextRunRange{0, new_text.size(), first_run}};
    const std::vector<Char> old_chars = chars_of(old_text);
    const std::vector<Char> new_chars = chars_of(new_text);
    const std::size_t n = std::min(old_chars.size(), new_chars.size());
    std::size_t prefix = 0;
    while (prefix < n && same_char(old_chars[prefix].c, new_chars[prefix].c, breaks)) ++prefix;
    std::size_t suffix = 0;
    if (prefix < n)
        while (suffix < n - prefix &&
               same_char(old_chars[old_chars.size() - 1 - suffix].c, new_chars[new_chars.size() - 1 - suffix].c, breaks))
            ++suffix;
    const std::vector<std::size_t> old_runs = runs_of_chars(old_chars, old_ranges);
    const std::size_t fallback = prefix > 0 ? old_runs[prefix - 1] : !old_runs.empty() ? old_runs.front() : 0;

    std::vector<TextRunRange> out;
    for (std::size_t m = 0; m < new_chars.size(); ++m) {
        std::size_t run = fallback;
        if (m < prefix)
            run = old_runs[m];
        else if (m >= new_chars.size() - suffix)
            run = old_runs[old_chars.size() - (new_chars.size() - m)];
        const Char& ch = new_chars[m];
        if (!out.empty() && out.back().run == run)
            out.back().end = ch.offset + ch.length;
        else
            out.push_back({ch.offset, ch.offset + ch.length, run});
    }
    return out;
}

}  // namespace

std::vector<TextRunRange> map_text_to_runs(std::string_view old_text, std::span<const TextRunRange> old_ranges,
                                           std::size_t first_run, std::string_view new_text) {
    return map_runs(old_text, old_ranges, first_run, new_text, RowBreaks::Exact);
}

std::vector<TextRunRange> map_text_to_runs(const Paragraph& paragraph, std::string_view new_text) {
    // The raw text breaks the paragraph's rows with line feeds where its text joins them
    // with spaces, and an edited text comes in either form: a row break and a space
    // count as the same character, so the rows after the first keep their runs.
    return map_runs(paragraph.raw_text, paragraph.spans, paragraph.runs.empty() ? 0 : paragraph.runs.front(), new_text,
                    RowBreaks::AsSpaces);
}

std::vector<double> line_start_edges(std::span<const std::vector<std::size_t>> lines, std::span<const TextRun> runs) {
    std::vector<double> out;
    for (const std::vector<std::size_t>& line : lines)
        if (!line.empty() && line.front() < runs.size()) out.push_back(runs[line.front()].bbox.x0);
    return out;
}

}  // namespace zantorel::edit
