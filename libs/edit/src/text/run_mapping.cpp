// Edited paragraph text mapped back to the runs it came from, and the left edges of
// a paragraph's lines.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "added/scripts.hpp"
#include "zantorel/base/utf8.hpp"
#include "reading.hpp"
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

bool is_row_space(char32_t c) { return c == U' ' || c == U'\n'; }

bool same_char(char32_t old_c, char32_t new_c, RowBreaks breaks) {
    if (old_c == new_c) return true;
    return breaks == RowBreaks::AsSpaces && is_row_space(old_c) && is_row_space(new_c);
}

// The old and the new characters, and how many of them are the same at the start and
// at the end.
struct Correspondence {
    std::vector<Char> old_chars, new_chars;
    std::size_t prefix = 0, suffix = 0;
    // Between the two, the old character each new one is where it was kept.
    std::vector<std::optional<std::size_t>> middle;

    // The old character new character m is, when it is unchanged.
    std::optional<std::size_t> old_of(std::size_t m) const {
        if (m < prefix) return m;
        if (m >= new_chars.size() - suffix) return old_chars.size() - (new_chars.size() - m);
        if (m - prefix < middle.size()) return middle[m - prefix];
        return std::nullopt;
    }
};

// The most pairs of words compared between the first and the last change of a text.
constexpr std::size_t kMaxMiddleCells = 4'000'000;

struct Word {
    std::size_t start = 0, end = 0;  // in the characters
};

// The words (characters between spaces and row breaks) of chars[from, to).
std::vector<Word> words_of(std::span<const Char> chars, std::size_t from, std::size_t to) {
    std::vector<Word> out;
    for (std::size_t i = from; i < to;) {
        const auto is_break = [&](std::size_t k) { return is_row_space(chars[k].c); };
        if (is_break(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < to && !is_break(j)) ++j;
        out.push_back({i, j});
        i = j;
    }
    return out;
}

bool same_word(std::span<const Char> a, Word x, std::span<const Char> b, Word y, RowBreaks breaks = RowBreaks::Exact) {
    return x.end - x.start == y.end - y.start &&
           std::equal(a.begin() + x.start, a.begin() + x.end, b.begin() + y.start,
                      [&](const Char& p, const Char& q) { return same_char(p.c, q.c, breaks); });
}

// The words kept whole between the first and the last change, found as the longest
// sequence of words the two middles share: text set in other runs there (a typewriter
// word between two changed words) keeps its run. The white between two words kept side
// by side is kept with them, a row's break as a space where `breaks` counts it one.
void match_middle(Correspondence& c, RowBreaks breaks) {
    c.middle.assign(c.new_chars.size() - c.prefix - c.suffix, std::nullopt);
    const std::vector<Word> was = words_of(c.old_chars, c.prefix, c.old_chars.size() - c.suffix);
    const std::vector<Word> is = words_of(c.new_chars, c.prefix, c.new_chars.size() - c.suffix);
    const std::size_t n = was.size(), m = is.size();
    if (n == 0 || m == 0 || n * m > kMaxMiddleCells) return;
    // longest[i * (m + 1) + j]: the longest shared sequence of the old words from i and the new from j.
    std::vector<std::uint32_t> longest((n + 1) * (m + 1), 0);
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            longest[i * (m + 1) + j] = same_word(c.old_chars, was[i], c.new_chars, is[j])
                                           ? longest[(i + 1) * (m + 1) + j + 1] + 1
                                           : std::max(longest[(i + 1) * (m + 1) + j], longest[i * (m + 1) + j + 1]);
    const auto keep = [&](std::size_t old_from, std::size_t new_from, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) c.middle[new_from - c.prefix + k] = old_from + k;
    };
    std::optional<std::pair<std::size_t, std::size_t>> last;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (same_word(c.old_chars, was[i], c.new_chars, is[j])) {
            keep(was[i].start, is[j].start, is[j].end - is[j].start);
            if (last && last->first + 1 == i && last->second + 1 == j &&
                same_word(c.old_chars, {was[i - 1].end, was[i].start}, c.new_chars, {is[j - 1].end, is[j].start},
                          breaks))
                keep(was[i - 1].end, is[j - 1].end, is[j].start - is[j - 1].end);
            last = std::pair{i, j};
            ++i;
            ++j;
        } else if (longest[(i + 1) * (m + 1) + j] >= longest[i * (m + 1) + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

Correspondence matched(std::vector<Char> old_chars, std::vector<Char> new_chars, RowBreaks breaks) {
    Correspondence c{std::move(old_chars), std::move(new_chars), 0, 0, {}};
    const std::size_t n = std::min(c.old_chars.size(), c.new_chars.size());
    while (c.prefix < n && same_char(c.old_chars[c.prefix].c, c.new_chars[c.prefix].c, breaks)) ++c.prefix;
    if (c.prefix < n)
        while (c.suffix < n - c.prefix && same_char(c.old_chars[c.old_chars.size() - 1 - c.suffix].c,
                                                    c.new_chars[c.new_chars.size() - 1 - c.suffix].c, breaks))
            ++c.suffix;
    match_middle(c, breaks);
    return c;
}

// The characters without the hyphens that end a row (a hyphen, then a line feed), which
// the paragraph's text leaves out to join the word they break.
std::vector<Char> without_row_hyphens(std::span<const Char> chars) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].c == U'-' && i + 1 < chars.size() && chars[i + 1].c == U'\n') {
            ++i;
            continue;
        }
        out.push_back(chars[i]);
    }
    return out;
}

Correspondence correspond(std::string_view old_text, std::string_view new_text, RowBreaks breaks) {
    return matched(chars_of(old_text), chars_of(new_text), breaks);
}

// matched, the old characters' row hyphens left out when that matches more of a new text
// written from the paragraph's joined words.
Correspondence matched_over_row_hyphens(std::vector<Char> old_chars, std::vector<Char> new_chars, RowBreaks breaks) {
    Correspondence whole = matched(std::move(old_chars), std::move(new_chars), breaks);
    std::vector<Char> joined = without_row_hyphens(whole.old_chars);
    if (joined.size() == whole.old_chars.size()) return whole;
    Correspondence other = matched(std::move(joined), whole.new_chars, breaks);
    return other.prefix + other.suffix > whole.prefix + whole.suffix ? other : whole;
}

// correspond over the old text's row hyphens (matched_over_row_hyphens).
Correspondence correspond_over_row_hyphens(std::string_view old_text, std::string_view new_text, RowBreaks breaks) {
    return matched_over_row_hyphens(chars_of(old_text), chars_of(new_text), breaks);
}

// The characters without the spaces that end a row before its line feed (a writer that
// keeps the space a line was wrapped at): the row's break is then the one white between
// its last word and the next row's first, as the new text's single space is.
std::vector<Char> without_row_end_spaces(std::span<const Char> chars) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i].c != U' ' || i + 1 == chars.size() || chars[i + 1].c != U'\n') out.push_back(chars[i]);
    return out;
}

// The old text's characters against the new text's for finding its row breaks: each break
// the line feed itself, the spaces that end rows left out (without_row_end_spaces), over
// row hyphens.
Correspondence correspond_at_row_breaks(std::string_view old_text, std::string_view new_text) {
    return matched_over_row_hyphens(without_row_end_spaces(chars_of(old_text)), chars_of(new_text),
                                    RowBreaks::AsSpaces);
}

// Which old characters some new one keeps.
std::vector<bool> kept_old_chars(const Correspondence& c) {
    std::vector<bool> kept(c.old_chars.size(), false);
    for (std::size_t m = 0; m < c.new_chars.size(); ++m)
        if (const std::optional<std::size_t> old = c.old_of(m)) kept[*old] = true;
    return kept;
}

// The first letter of the old text a change replaces, searching from old character
// `from` (the one after the last kept before it): none when the change only inserts.
std::optional<std::size_t> first_replaced_letter(const Correspondence& c, const std::vector<bool>& kept,
                                                 std::size_t from) {
    for (std::size_t k = from; k < c.old_chars.size() && !kept[k]; ++k)
        if (!is_row_space(c.old_chars[k].c)) return k;
    return std::nullopt;
}

// Whether a character is one a symbol or math font draws among the words: past ASCII and
// neither a letter, a number, a space nor a quotation mark (an angle bracket, a bullet,
// a copyright sign, a dash).
bool is_symbol(char32_t c) {
    return c >= 0x80 && !base::is_white_space(c) && !detail::is_letter_or_number(c) &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_QUOTATION_MARK);
}

// The runs of the old text that draw symbols and nothing else, those that hold letters or
// numbers, and the run of its running text: the one with the most of them.
struct RunKinds {
    std::set<std::size_t> symbols, worded;
    std::optional<std::size_t> running;
};

RunKinds run_kinds(std::span<const Char> chars, std::span<const std::size_t> runs) {
    std::map<std::size_t, std::size_t> letters;
    std::set<std::size_t> symbols, others;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const char32_t ch = chars[k].c;
        if (detail::is_letter_or_number(ch)) ++letters[runs[k]];
        else if (is_symbol(ch)) symbols.insert(runs[k]);
        else if (!base::is_white_space(ch)) others.insert(runs[k]);
    }
    RunKinds out;
    for (std::size_t run : symbols)
        if (!letters.contains(run) && !others.contains(run)) out.symbols.insert(run);
    std::size_t most = 0;
    for (const auto& [run, count] : letters) {
        out.worded.insert(run);
        if (count > most) {
            most = count;
            out.running = run;
        }
    }
    return out;
}

// For each new character, the first kept old character from it on, not a space, whose
// run holds letters or numbers: the next word's.
std::vector<std::optional<std::size_t>> next_word_chars(const Correspondence& c, std::span<const std::size_t> old_runs,
                                                        const RunKinds& kinds) {
    std::vector<std::optional<std::size_t>> out(c.new_chars.size());
    std::optional<std::size_t> next;
    for (std::size_t m = c.new_chars.size(); m-- > 0;) {
        const std::optional<std::size_t> old = c.old_of(m);
        if (old && !base::is_white_space(c.old_chars[*old].c) && kinds.worded.contains(old_runs[*old])) next = old;
        out[m] = next;
    }
    return out;
}

// The row of every old character, counted by the line feeds before it.
std::vector<std::size_t> rows_by_line_feeds(std::span<const Char> chars) {
    std::vector<std::size_t> out;
    out.reserve(chars.size());
    std::size_t row = 0;
    for (const Char& ch : chars) {
        out.push_back(row);
        if (ch.c == U'\n') ++row;
    }
    return out;
}

// The row of every old character: the paragraph's row that holds its run.
std::vector<std::size_t> rows_by_runs(std::span<const std::size_t> old_runs,
                                      std::span<const std::vector<std::size_t>> rows) {
    std::map<std::size_t, std::size_t> row_of_run;
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t run : rows[row]) row_of_run.emplace(run, row);
    std::vector<std::size_t> out;
    out.reserve(old_runs.size());
    for (std::size_t run : old_runs) {
        const auto found = row_of_run.find(run);
        out.push_back(found != row_of_run.end() ? found->second : 0);
    }
    return out;
}

// The running text of the row before old character `from`: the run with the most letters
// or numbers there, the nearest of runs with as many (the text a bracketed name sits in
// rather than the name).
std::optional<std::size_t> running_run_before(std::span<const Char> chars, std::span<const std::size_t> old_runs,
                                              std::span<const std::size_t> old_rows, std::size_t from) {
    std::map<std::size_t, std::size_t> letters;
    std::optional<std::size_t> best;
    for (std::size_t k = from; k-- > 0 && old_rows[k] == old_rows[from];) {
        if (!detail::is_letter_or_number(chars[k].c)) continue;
        const std::size_t count = ++letters[old_runs[k]];
        if (!best || count > letters[*best]) best = old_runs[k];
    }
    return best;
}

// The runs of the new text; `old_rows` gives the row of each old character.
std::vector<TextRunRange> map_runs(const Correspondence& c, std::span<const std::size_t> old_runs,
                                   std::span<const std::size_t> old_rows) {
    const std::size_t fallback = c.prefix > 0 ? old_runs[c.prefix - 1] : !old_runs.empty() ? old_runs.front() : 0;
    const std::vector<bool> kept = kept_old_chars(c);
    const RunKinds kinds = run_kinds(c.old_chars, old_runs);
    const std::vector<std::optional<std::size_t>> next_word = next_word_chars(c, old_runs, kinds);
    // A new letter, space or stop that would go on in a run of symbols (the bracket or
    // bullet a word is typed after), whose font may lack it, takes the run of the next
    // word when that word is on its row, else the running text before it on its row, else
    // the paragraph's running text. `at` is the old character the new one follows: the
    // last kept before it, or the first of the text.
    const auto text_run_for = [&](std::size_t m, std::size_t run, std::size_t at) {
        if (!kinds.symbols.contains(run) || is_symbol(c.new_chars[m].c)) return run;
        if (at < old_rows.size()) {
            if (next_word[m] && old_rows[*next_word[m]] == old_rows[at]) return old_runs[*next_word[m]];
            if (const std::optional<std::size_t> before = running_run_before(c.old_chars, old_runs, old_rows, at))
                return *before;
        }
        return kinds.running.value_or(run);
    };

    std::vector<TextRunRange> out;
    std::size_t after_kept = 0;  // the old character after the last one kept so far
    for (std::size_t m = 0; m < c.new_chars.size(); ++m) {
        // A new letter goes on in the run of the letter before it in its word. A new word
        // takes the run of the first letter of the text it replaces (not the run of a
        // symbol that ends the kept text before it, whose font may lack its letters), and
        // a word only inserted the run before the first change.
        const std::optional<std::size_t> old = c.old_of(m);
        if (old) after_kept = *old + 1;
        const auto in_word = [&](std::size_t k) { return !is_row_space(c.new_chars[k].c); };
        const bool word_goes_on = m > 0 && in_word(m) && in_word(m - 1) && !out.empty();
        const auto replaced = [&] {
            const std::optional<std::size_t> letter = first_replaced_letter(c, kept, after_kept);
            return letter ? old_runs[*letter] : fallback;
        };
        const std::size_t beside = after_kept > 0 ? after_kept - 1 : 0;
        // A letter put for one other between two kept takes that one's run (the second of
        // a letter's stacked scripts changed, "1" for "2" under "(n)").
        const bool swapped = !old && m > 0 && c.old_of(m - 1) && *c.old_of(m - 1) + 1 == after_kept &&
                             after_kept < c.old_chars.size() && !kept[after_kept] &&
                             (m + 1 == c.new_chars.size() ? after_kept + 1 == c.old_chars.size()
                                                          : c.old_of(m + 1) == after_kept + 1) &&
                             in_word(m) && !is_row_space(c.old_chars[after_kept].c);
        const std::size_t run = old       ? old_runs[*old]
                                : swapped ? old_runs[after_kept]
                                          : text_run_for(m, word_goes_on ? out.back().run : replaced(), beside);
        const Char& ch = c.new_chars[m];
        if (!out.empty() && out.back().run == run)
            out.back().end = ch.offset + ch.length;
        else
            out.push_back({ch.offset, ch.offset + ch.length, run});
    }
    return out;
}

// Whether either text is too long to compare: the whole new text then takes one run.
bool too_long_to_map(std::string_view old_text, std::string_view new_text) {
    return new_text.size() > kMaxMappedTextBytes || old_text.size() > kMaxMappedTextBytes;
}

enum class Side : std::uint8_t { Before, After };

// Whether new character m's neighbour on that side is the old one beside the character
// it was: a kern between the two is kept only then.
bool kept_beside(const Correspondence& c, std::size_t m, Side side) {
    const std::optional<std::size_t> old = c.old_of(m);
    if (!old) return false;
    if (side == Side::Before) return m > 0 && *old > 0 && c.old_of(m - 1) == *old - 1;
    return m + 1 < c.new_chars.size() && c.old_of(m + 1) == *old + 1;
}

// The width of the first word of a run, as its share of the run's letters.
double first_word_width(const TextRun& run) {
    std::size_t letters = 0, word = 0;
    bool in_word = true;
    base::for_each_utf8(run.text, [&](char32_t c) {
        ++letters;
        if (base::is_white_space(c)) in_word = in_word && word == 0;
        else if (in_word) ++word;
    });
    if (letters == 0) return NAN;
    return (run.bbox.x1 - run.bbox.x0) * static_cast<double>(word) / static_cast<double>(letters);
}

// Whether row `row` of the paragraph ends so far short of `edge` that the next row's
// first word would have fitted after it, a space and a size to spare: its author ended it.
bool ends_short_of_next_word(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row, double size,
                             double edge) {
    const auto& rows = paragraph.rows;
    if (row + 1 >= rows.size() || rows[row + 1].empty() || rows[row + 1].front() >= runs.size()) return false;
    const double word_width = first_word_width(runs[rows[row + 1].front()]);
    return !std::isnan(word_width) && detail::row_box(rows[row], runs).x1 + 0.3 * size + word_width + size < edge;
}

}  // namespace

std::vector<TextRunRange> map_text_to_runs(std::string_view old_text, std::span<const TextRunRange> old_ranges,
                                           std::size_t first_run, std::string_view new_text) {
    if (new_text.empty()) return {};
    if (too_long_to_map(old_text, new_text)) return {TextRunRange{0, new_text.size(), first_run}};
    const Correspondence c = correspond(old_text, new_text, RowBreaks::Exact);
    return map_runs(c, runs_of_chars(c.old_chars, old_ranges), rows_by_line_feeds(c.old_chars));
}

std::vector<TextRunRange> map_text_to_runs(const Paragraph& paragraph, std::string_view new_text) {
    if (new_text.empty()) return {};
    const std::size_t first_run = paragraph.runs.empty() ? 0 : paragraph.runs.front();
    if (too_long_to_map(paragraph.raw_text, new_text) || too_long_to_map(paragraph.text, new_text))
        return {TextRunRange{0, new_text.size(), first_run}};
    // The raw text breaks the paragraph's rows with line feeds where its text joins them
    // with spaces, and an edited text comes in either form: a row break and a space
    // count as the same character, so the rows after the first keep their runs. The
    // joined text also drops the hyphen of a word split over two rows, so against the
    // raw text an edit of the joined text would change everything up to the first such
    // word: the comparison that keeps more characters unchanged gives the runs (a row
    // break kept as a line feed matches the joined text's space too).
    const Correspondence raw = correspond(paragraph.raw_text, new_text, RowBreaks::AsSpaces);
    const auto mapped = [&](const Correspondence& c, std::span<const TextRunRange> ranges) {
        const std::vector<std::size_t> old_runs = runs_of_chars(c.old_chars, ranges);
        return map_runs(c, old_runs, rows_by_runs(old_runs, paragraph.rows));
    };
    if (paragraph.text == paragraph.raw_text) return mapped(raw, paragraph.spans);
    const Correspondence joined = correspond(paragraph.text, new_text, RowBreaks::AsSpaces);
    if (joined.prefix + joined.suffix > raw.prefix + raw.suffix) return mapped(joined, paragraph.ranges);
    return mapped(raw, paragraph.spans);
}

std::vector<TextRise> map_text_to_rises(const Paragraph& paragraph, std::span<const std::vector<TextRise>> rises,
                                        std::string_view new_text) {
    const bool any = std::ranges::any_of(paragraph.spans, [&](const TextRunRange& span) {
        return span.run < rises.size() && !rises[span.run].empty();
    });
    if (!any || new_text.size() > kMaxMappedTextBytes || paragraph.raw_text.size() > kMaxMappedTextBytes) return {};
    const Correspondence c = correspond_over_row_hyphens(paragraph.raw_text, new_text, RowBreaks::AsSpaces);
    std::vector<TextRise> out;
    std::size_t span = 0;
    for (std::size_t m = 0; m < c.new_chars.size(); ++m) {
        const std::optional<std::size_t> old = c.old_of(m);
        if (!old) continue;
        const std::size_t at = c.old_chars[*old].offset;
        // The old characters come in text order, and so do the spans.
        while (span < paragraph.spans.size() && paragraph.spans[span].end <= at) ++span;
        if (span == paragraph.spans.size()) break;
        const TextRunRange& source = paragraph.spans[span];
        if (at < source.start || source.run >= rises.size()) continue;
        const TextRise* stretch = detail::rise_stretch_at(rises[source.run], at - source.start);
        if (!stretch || (stretch->rise == 0 && stretch->kern_before == 0 && stretch->kern_after == 0)) continue;
        const Char& ch = c.new_chars[m];
        const bool first = at - source.start == stretch->start, last = at - source.start + ch.length == stretch->end;
        const double kern_before = first && kept_beside(c, m, Side::Before) ? stretch->kern_before : 0;
        if (!out.empty() && out.back().end == ch.offset && out.back().rise == stretch->rise && kern_before == 0)
            out.back().end = ch.offset + ch.length;
        else
            out.push_back({ch.offset, ch.offset + ch.length, stretch->rise, kern_before});
        out.back().kern_after = last && kept_beside(c, m, Side::After) ? stretch->kern_after : 0;
    }
    return out;
}

namespace detail {

geom::Rect row_box(const std::vector<std::size_t>& row, std::span<const TextRun> runs) {
    std::optional<geom::Rect> box;
    for (std::size_t index : row) {
        if (index >= runs.size()) continue;
        const geom::Rect& b = runs[index].bbox;
        box = box ? geom::Rect{std::min(box->x0, b.x0), std::min(box->y0, b.y0), std::max(box->x1, b.x1),
                               std::max(box->y1, b.y1)}
                  : b;
    }
    return box.value_or(geom::Rect{});
}

bool other_text_beside(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row, RowSide side) {
    if (row >= paragraph.rows.size()) return false;
    const std::vector<std::size_t>& own = paragraph.rows[row];
    if (own.empty() || own.front() >= runs.size()) return false;
    const TextRun& first = runs[row_main_run(own, runs)];
    const geom::Rect box = row_box(own, runs);
    const double size = std::max(first.size, 1.0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end()) continue;
        const bool beside = side == RowSide::Left
                                ? r.bbox.x1 <= box.x0 + 0.5 * size && r.bbox.x1 > paragraph.bbox.x0 - 0.5 * size
                                : r.bbox.x0 > box.x0 && r.bbox.x0 >= box.x1 - 0.5 * size && r.bbox.x0 < paragraph.bbox.x1;
        if (std::fabs(r.baseline - first.baseline) < 0.2 * size && beside) return true;
    }
    return false;
}

namespace {

// The lines of the page's other text that span a paragraph of one row (from its left edge
// or further left to its right edge or further right; a line's pieces less than 0.8 of
// their size apart, so that a gutter parts two columns; lines of the row's table cell
// only), and that other text by its left edge. None when the paragraph is no one row.
struct SpanningLine {
    double baseline, x0, x1, y0, y1;
};
struct RowSurroundings {
    geom::Rect box;
    double size = 1;
    std::vector<const TextRun*> others;
    std::vector<SpanningLine> lines;
    std::vector<SpanningLine> all_lines;  // every line of the other text, spanning or not
};
std::optional<RowSurroundings> row_surroundings(const Paragraph& paragraph, std::span<const TextRun> runs) {
    if (paragraph.rows.size() != 1 || paragraph.rows.front().empty() || paragraph.rows.front().front() >= runs.size())
        return std::nullopt;
    const std::vector<std::size_t>& own = paragraph.rows.front();
    const TextRun& main = runs[row_main_run(own, runs)];
    RowSurroundings out;
    out.box = row_box(own, runs);
    out.size = std::max(main.size, 1.0);
    const double tolerance = 0.25 * out.size;
    constexpr double kPiecesApart = 0.8;  // of the size: wider white parts two columns
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        if (std::ranges::find(paragraph.runs, i) == paragraph.runs.end() && r.cell == main.cell &&
            !base::trim_white_space(r.text).empty() && std::isfinite(r.baseline))
            out.others.push_back(&r);
    }
    std::ranges::stable_sort(out.others, {}, [](const TextRun* r) { return r->bbox.x0; });
    for (const TextRun* r : out.others) {
        const double apart = kPiecesApart * std::max(r->size, 1.0);
        const auto line = std::ranges::find_if(out.lines, [&](const SpanningLine& l) {
            return std::fabs(l.baseline - r->baseline) < 0.25 * std::max(r->size, 1.0) && r->bbox.x0 < l.x1 + apart &&
                   r->bbox.x1 > l.x0 - apart;
        });
        if (line == out.lines.end()) {
            out.lines.push_back({r->baseline, r->bbox.x0, r->bbox.x1, r->bbox.y0, r->bbox.y1});
        } else {
            line->x0 = std::min(line->x0, r->bbox.x0);
            line->x1 = std::max(line->x1, r->bbox.x1);
            line->y0 = std::min(line->y0, r->bbox.y0);
            line->y1 = std::max(line->y1, r->bbox.y1);
        }
    }
    out.all_lines = out.lines;
    std::erase_if(out.lines, [&](const SpanningLine& l) {
        return !(l.x0 <= out.box.x0 + tolerance && l.x1 >= out.box.x1 - tolerance);
    });
    return out;
}

// The end of the lines `end` gives that most of them share, within a quarter of the size,
// three at least (a few short rows of ragged text or of a table may end together by
// chance); of ends as common, the one most lines end at exactly (a row set a little
// short, Ghostscript's, is no edge), then the one `nearer` takes first.
template <typename End, typename Nearer>
std::optional<double> shared_line_end(std::span<const SpanningLine> lines, double size, End end, Nearer nearer) {
    const double tolerance = 0.25 * size;
    const auto ending_at = [&](double x, double within) {
        return std::ranges::count_if(lines, [&](const SpanningLine& l) { return std::fabs(end(l) - x) < within; });
    };
    constexpr double kExactly = 0.05;
    constexpr std::ptrdiff_t kLinesAtEdge = 3;
    std::optional<double> edge;
    std::pair<std::ptrdiff_t, std::ptrdiff_t> most{0, 0};
    for (const SpanningLine& candidate : lines) {
        const std::pair ending{ending_at(end(candidate), tolerance), ending_at(end(candidate), kExactly)};
        if (ending.first < kLinesAtEdge) continue;
        if (ending > most || (ending == most && edge && nearer(end(candidate), *edge))) {
            most = ending;
            edge = end(candidate);
        }
    }
    return edge;
}


// Where a row that ends inside a column of the lines spanning it may run on when it is
// set across the columns: the right edge of the text (where most of the lines that reach
// as far as the wider line beside it end), where the nearest line above or below the row
// runs on past the column's edge and no other text stands right of that edge between
// those two lines (a heading above two columns, under text the text width wide). None
// where the row stands in its column.
std::optional<double> edge_across_columns(const RowSurroundings& around, double column_edge) {
    const geom::Rect& row = around.box;
    const double size = around.size, tolerance = 0.25 * size;
    const SpanningLine* above = nullptr;
    const SpanningLine* below = nullptr;
    for (const SpanningLine& l : around.all_lines) {
        if (l.x1 <= row.x0 || l.x0 >= row.x1) continue;
        if (l.y0 >= row.y1 - 0.2 * size && (!above || l.y0 < above->y0)) above = &l;
        if (l.y1 <= row.y0 + 0.2 * size && (!below || l.y1 > below->y1)) below = &l;
    }
    const auto across = [&](const SpanningLine* l) {
        return l && l->x0 <= row.x0 + tolerance && l->x1 > column_edge + size;
    };
    if (!across(above) && !across(below)) return std::nullopt;
    const double top = above ? above->y0 : INFINITY, bottom = below ? below->y1 : -INFINITY;
    for (const TextRun* r : around.others)
        if (r->bbox.x1 > column_edge + tolerance && r->bbox.y1 > bottom + 0.2 * size && r->bbox.y0 < top - 0.2 * size)
            return std::nullopt;
    // The lines that reach as far as the wider line beside the row: those of the last
    // column, not of one between.
    const double reach = std::max(across(above) ? above->x1 : -INFINITY, across(below) ? below->x1 : -INFINITY);
    std::vector<SpanningLine> past;
    for (const SpanningLine& l : around.all_lines)
        if (l.x1 >= reach - tolerance) past.push_back(l);
    const std::optional<double> edge = shared_line_end(
        past, size, [](const SpanningLine& l) { return l.x1; }, [](double x, double than) { return x < than; });
    if (!edge || *edge <= column_edge) return std::nullopt;
    return edge;
}

}  // namespace

std::optional<RowEnd> row_end_on_right(const Paragraph& paragraph, std::span<const TextRun> runs) {
    const std::optional<RowSurroundings> around = row_surroundings(paragraph, runs);
    if (!around) return std::nullopt;
    const geom::Rect& box = around->box;
    const double size = around->size;
    std::optional<double> edge = shared_line_end(
        around->lines, size, [](const SpanningLine& l) { return l.x1; }, [](double x, double than) { return x < than; });
    if (edge)
        if (const std::optional<double> wider = edge_across_columns(*around, *edge)) edge = wider;
    RowEnd end{edge ? std::max(*edge, box.x1) : std::numeric_limits<double>::infinity()};
    for (const TextRun* r : around->others) {
        const bool on_line = r->bbox.y0 < box.y1 - 0.2 * size && r->bbox.y1 > box.y0 + 0.2 * size;
        if (on_line && r->bbox.x0 >= box.x1 - 0.5 * size && r->bbox.x0 < end.x) end = {r->bbox.x0, r};
    }
    if (!std::isfinite(end.x)) return std::nullopt;
    return end;
}

std::optional<RowEnd> flush_right_row_start(const Paragraph& paragraph, std::span<const TextRun> runs) {
    if (!same_angle(paragraph.angle, 0)) return std::nullopt;
    const std::optional<RowSurroundings> around = row_surroundings(paragraph, runs);
    if (!around) return std::nullopt;
    const geom::Rect& box = around->box;
    const double size = around->size;
    const std::optional<double> right = shared_line_end(
        around->lines, size, [](const SpanningLine& l) { return l.x1; }, [](double x, double than) { return x < than; });
    const std::optional<double> left = shared_line_end(
        around->lines, size, [](const SpanningLine& l) { return l.x0; }, [](double x, double than) { return x > than; });
    // Set flush right, well in from the left edge: the row starts where its text's
    // length put it, not where its author began it.
    constexpr double kWellIn = 3;  // sizes: more than a paragraph's indent
    constexpr double kFlush = 0.1;  // points: TeX's rounding of a row's end
    if (!right || !left || std::fabs(box.x1 - *right) > kFlush || box.x0 - *left < kWellIn * size) return std::nullopt;
    RowEnd start{*left};
    for (const TextRun* r : around->others) {
        const bool on_line = r->bbox.y0 < box.y1 - 0.2 * size && r->bbox.y1 > box.y0 + 0.2 * size;
        if (on_line && r->bbox.x1 <= box.x0 + 0.5 * size && r->bbox.x1 > start.x) start = {r->bbox.x1, r};
    }
    // Text just left of it on its line goes on into it (a logo or a formula inside a line
    // of running text): the row starts where that text ends.
    if (start.other && box.x0 - start.x < kWellIn * size) return std::nullopt;
    return start;
}

std::string flush_right_overrun(const RowEnd& start) {
    const auto number = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.1f", v);
        return std::string(out);
    };
    if (start.other)
        return "the row set flush right would run into \u201c" + std::string(base::trim_white_space(start.other->text)) +
               "\u201d at (" + number(start.other->bbox.x1) + ", " + number(start.other->baseline) +
               ") as it grows leftwards; it is not wrapped";
    return "the row set flush right would run past the left edge of its text at " + number(start.x) +
           " as it grows leftwards; it is not wrapped";
}

std::string heading_overrun(const RowEnd& end) {
    const auto number = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.1f", v);
        return std::string(out);
    };
    if (end.other)
        return "the heading would run into \u201c" + std::string(base::trim_white_space(end.other->text)) +
               "\u201d at (" + number(end.other->bbox.x0) + ", " + number(end.other->baseline) +
               "); a heading is not wrapped";
    return "the heading would run past the right edge of its column at " + number(end.x) + "; a heading is not wrapped";
}

bool row_ends_flush(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row) {
    if (row >= paragraph.rows.size() || paragraph.runs.empty() || paragraph.runs.front() >= runs.size()) return false;
    const double tolerance = 0.25 * std::max(runs[paragraph.runs.front()].size, 1.0);
    return std::fabs(row_box(paragraph.rows[row], runs).x1 - paragraph.bbox.x1) < tolerance;
}

namespace {

// Whether a row of the paragraph before its last is set in a typewriter face while others
// are not: lines of code shown between its sentences.
bool holds_code_rows(const Paragraph& paragraph, std::span<const TextRun> runs) {
    const auto& rows = paragraph.rows;
    if (rows.size() < 2 || set_in_typewriter(runs, paragraph)) return false;
    return std::any_of(rows.begin(), rows.end() - 1,
                       [&](const std::vector<std::size_t>& row) { return !row.empty() && row_in_typewriter(runs, row); });
}

}  // namespace

bool row_ends_at_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row) {
    if (row >= paragraph.rows.size() || paragraph.runs.empty() || paragraph.runs.front() >= runs.size()) return false;
    const double size = runs[paragraph.runs.front()].size;
    const double edge = text_right_edge(paragraph, runs, size);
    const double tolerance = 0.25 * std::max(size, 1.0);
    const double end = row_box(paragraph.rows[row], runs).x1;
    if (!(std::fabs(edge - end) < tolerance)) return false;
    // text_right_edge falls back on the widest line where no two end alike.
    std::size_t ending = 0;
    for (std::size_t i = 0; i < runs.size() && ending < 2; ++i) {
        const TextRun& r = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end() || base::trim_white_space(r.text).empty())
            continue;
        if (std::fabs(r.bbox.x1 - end) < tolerance && r.bbox.x0 < paragraph.bbox.x1) ++ending;
    }
    return ending >= 2;
}

namespace {

// rows_set_flush for a paragraph that holds lines of code: the rows of its prose alone
// tell, each but those its author ended (a line of code ending short, the row before it,
// or the end of a paragraph of the source the reading joined) and the last; a row of
// names of code that reaches the edge is prose. Where none is left after the first row,
// the first tells when it ends at the edge the page's other lines end at (its prose is a
// sentence that leads into the code under it).
bool prose_rows_set_flush(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t first) {
    const auto& rows = paragraph.rows;
    const std::vector<std::size_t> ended = rows_ended_early(paragraph, runs);
    const auto prose = [&](std::size_t i) {
        if (rows[i].empty() || std::ranges::binary_search(ended, i)) return false;
        return !row_in_typewriter(runs, rows[i]) || row_ends_flush(paragraph, runs, i);
    };
    std::size_t counted = 0, flush = 0;
    for (std::size_t i = first; i + 1 < rows.size(); ++i) {
        if (!prose(i)) continue;
        ++counted;
        if (row_ends_flush(paragraph, runs, i)) ++flush;
    }
    if (counted > 0) return 2 * flush >= counted;
    return first == 1 && prose(0) && row_ends_flush(paragraph, runs, 0) && row_ends_at_column_edge(paragraph, runs, 0);
}

}  // namespace

bool rows_set_flush(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t first) {
    const auto& rows = paragraph.rows;
    if (rows.size() < first + 2) return false;
    if (holds_code_rows(paragraph, runs)) return prose_rows_set_flush(paragraph, runs, first);
    std::size_t flush = 0;
    for (std::size_t i = first; i + 1 < rows.size(); ++i)
        if (row_ends_flush(paragraph, runs, i)) ++flush;
    return 2 * flush >= rows.size() - 1 - first;
}

bool first_of_two_rows_at_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs) {
    if (paragraph.rows.size() != 2 || paragraph.rows.front().empty() || !row_ends_at_column_edge(paragraph, runs, 0))
        return false;
    return (!holds_code_rows(paragraph, runs) && row_ends_flush(paragraph, runs, 0)) ||
           !rows_set_ragged(paragraph, runs);
}

bool centred_rows(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    const auto& rows = paragraph.rows;
    if (rows.size() < 2 || other_text_beside(paragraph, runs, 0, RowSide::Left)) return false;
    constexpr double kFullWidth = 0.5;  // points: justified rows end at one place
    double lo = INFINITY, hi = -INFINITY, right_lo = INFINITY, right_hi = -INFINITY;
    const double centre = (paragraph.bbox.x0 + paragraph.bbox.x1) / 2;
    std::size_t full = 0;
    for (const auto& row : rows) {
        const geom::Rect b = row_box(row, runs);
        if (std::fabs(b.x0 - paragraph.bbox.x0) < kFullWidth && std::fabs(b.x1 - paragraph.bbox.x1) < kFullWidth &&
            ++full > 1)
            return false;
        lo = std::min(lo, b.x0);
        hi = std::max(hi, b.x0);
        right_lo = std::min(right_lo, b.x1);
        right_hi = std::max(right_hi, b.x1);
        if (!(std::fabs((b.x0 + b.x1) / 2 - centre) < size)) return false;
    }
    if (hi - lo > 0.5 * size && right_hi - right_lo > 0.5 * size) return true;
    // Rows of nearly one width in a column far wider, centred in it: a title block's
    // author over the date. The rows of a quotation set in from both sides of its
    // column share their left edge.
    constexpr double kSameEdge = 0.5, kNarrowerThanColumn = 4;
    if (!(hi - lo > kSameEdge) || !(right_hi - right_lo > kSameEdge)) return false;
    const std::optional<double> column = centred_column(paragraph, runs, size);
    return column && *column - (paragraph.bbox.x1 - paragraph.bbox.x0) > kNarrowerThanColumn * size;
}

namespace {

// A line of the page's text outside the paragraph, in its direction: the pieces whose
// baselines lie within a fifth of `size` of each other, from the leftmost to the rightmost.
struct OtherLine {
    double baseline, x0, x1;
};

std::vector<OtherLine> lines_beside(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    const TextRun& main = runs[row_main_run(paragraph.rows.front(), runs)];
    const geom::Matrix along = geom::Matrix::multiply(main.text_matrix, main.ctm);
    std::vector<OtherLine> pieces;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        const geom::Matrix m = geom::Matrix::multiply(r.text_matrix, r.ctm);
        if (std::ranges::find(paragraph.runs, i) == paragraph.runs.end() && same_direction(m.a, m.b, along.a, along.b) &&
            std::isfinite(r.baseline))
            pieces.push_back({r.baseline, r.bbox.x0, r.bbox.x1});
    }
    std::ranges::sort(pieces, {}, &OtherLine::baseline);
    std::vector<OtherLine> lines;
    for (std::size_t i = 0; i < pieces.size();) {
        OtherLine line = pieces[i];
        std::size_t j = i + 1;
        for (; j < pieces.size() && pieces[j].baseline - pieces[j - 1].baseline < 0.2 * size; ++j)
            line.x0 = std::min(line.x0, pieces[j].x0), line.x1 = std::max(line.x1, pieces[j].x1);
        lines.push_back(line);
        i = j;
    }
    return lines;
}

bool has_first_row(const Paragraph& paragraph, std::span<const TextRun> runs) {
    return !paragraph.rows.empty() && !paragraph.rows.front().empty() && paragraph.rows.front().front() < runs.size();
}

}  // namespace

std::optional<double> centred_column(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    if (!has_first_row(paragraph, runs)) return std::nullopt;
    const double middle = (paragraph.bbox.x0 + paragraph.bbox.x1) / 2;
    std::optional<double> widest;
    for (const OtherLine& line : lines_beside(paragraph, runs, size))
        if (std::fabs((line.x0 + line.x1) / 2 - middle) < size && (!widest || line.x1 - line.x0 > *widest))
            widest = line.x1 - line.x0;
    if (widest && *widest > paragraph.bbox.x1 - paragraph.bbox.x0) return widest;
    return std::nullopt;
}

bool centred_in_text_column(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    constexpr double kSameEdge = 0.5, kMiddle = 1;  // points
    if (paragraph.rows.size() != 1 || !has_first_row(paragraph, runs) || !(size > 0)) return false;
    const geom::Rect own = row_box(paragraph.rows.front(), runs);
    const std::vector<OtherLine> lines = lines_beside(paragraph, runs, size);
    // A row that starts where another line starts is set from that edge (an indent, a
    // tab stop, a list's labels), wherever its middle falls; but for a line centred on the
    // same middle (another caption of the same width).
    const double middle = (own.x0 + own.x1) / 2;
    if (std::ranges::any_of(lines, [&](const OtherLine& l) {
            return std::fabs(l.x0 - own.x0) < kSameEdge && !(std::fabs((l.x0 + l.x1) / 2 - middle) < kMiddle);
        }))
        return false;
    const auto justified = [&](const OtherLine& line) {
        return std::ranges::count_if(lines, [&](const OtherLine& l) {
                   return std::fabs(l.x0 - line.x0) < kSameEdge && std::fabs(l.x1 - line.x1) < kSameEdge;
               }) >= 2;
    };
    return std::ranges::any_of(lines, [&](const OtherLine& column) {
        return own.x0 - column.x0 > 0.5 * size && column.x1 - own.x1 > 0.5 * size &&
               std::fabs(middle - (column.x0 + column.x1) / 2) < kMiddle && justified(column);
    });
}

bool centred_over_line_beside(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    constexpr double kFarthestLine = 3;
    if (paragraph.rows.size() != 1 || paragraph.rows.front().empty() || paragraph.rows.front().front() >= runs.size() ||
        !(size > 0))
        return false;
    const geom::Rect own = row_box(paragraph.rows.front(), runs);
    const TextRun& main = runs[row_main_run(paragraph.rows.front(), runs)];
    const double baseline = main.baseline;
    const geom::Matrix along = geom::Matrix::multiply(main.text_matrix, main.ctm);
    const auto other = [&](std::size_t i) {
        const TextRun& r = runs[i];
        const geom::Matrix m = geom::Matrix::multiply(r.text_matrix, r.ctm);
        return std::ranges::find(paragraph.runs, i) == paragraph.runs.end() && r.bbox.x1 > own.x0 &&
               r.bbox.x0 < own.x1 && same_direction(m.a, m.b, along.a, along.b);
    };
    // The nearest baseline of other text above and below the row, within three sizes.
    std::optional<double> nearest[2];
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const double d = baseline - runs[i].baseline;
        if (!other(i) || !(std::fabs(d) > 0.8 * size) || !(std::fabs(d) < kFarthestLine * size)) continue;
        std::optional<double>& n = nearest[d > 0 ? 0 : 1];
        if (!n || std::fabs(d) < std::fabs(baseline - *n)) n = runs[i].baseline;
    }
    for (const std::optional<double>& line : nearest) {
        if (!line) continue;
        std::vector<std::size_t> on_line;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (other(i) && std::fabs(runs[i].baseline - *line) < 0.2 * std::max(runs[i].size, 1.0)) on_line.push_back(i);
        const geom::Rect b = row_box(on_line, runs);
        if (std::fabs((b.x0 + b.x1) / 2 - (own.x0 + own.x1) / 2) < size && std::fabs(b.x0 - own.x0) > 0.5 * size &&
            std::fabs(b.x1 - own.x1) > 0.5 * size)
            return true;
    }
    return false;
}

namespace {

// A line of the page's other text over a paragraph: its pieces less than two sizes apart,
// so that a gutter parts two columns.
struct LineOver {
    double baseline, x0, x1;
};

// The lines of the page's other text that span the paragraph (from its left edge or further
// left to its right edge or further right), and where the page's other text that begins
// left of the paragraph's right edge ends furthest right (notes in the margin left out).
struct LinesOver {
    std::vector<LineOver> lines;
    double furthest = 0;
};

LinesOver lines_over(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    const double tolerance = 0.25 * size;
    LinesOver out{{}, paragraph.bbox.x1};
    std::vector<LineOver>& lines = out.lines;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end() || base::trim_white_space(r.text).empty())
            continue;
        if (r.bbox.x0 < paragraph.bbox.x1) out.furthest = std::max(out.furthest, r.bbox.x1);
        const auto line = std::ranges::find_if(lines, [&](const LineOver& l) {
            return std::fabs(l.baseline - r.baseline) < tolerance && r.bbox.x0 < l.x1 + 2 * size &&
                   r.bbox.x1 > l.x0 - 2 * size;
        });
        if (line == lines.end()) {
            lines.push_back({r.baseline, r.bbox.x0, r.bbox.x1});
        } else {
            line->x0 = std::min(line->x0, r.bbox.x0);
            line->x1 = std::max(line->x1, r.bbox.x1);
        }
    }
    std::erase_if(lines, [&](const LineOver& l) {
        return !(l.x0 <= paragraph.bbox.x0 + tolerance && l.x1 >= paragraph.bbox.x1 - tolerance);
    });
    return out;
}

}  // namespace

// The right edge of the text the paragraph stands in: where the most lines of the page's
// other text that span it end, two at least, as the lines of a justified column do; else
// where the widest of them ends; else where the page's other text that begins left of the
// paragraph's right edge ends furthest right.
std::optional<double> justified_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs,
                                            double text_size) {
    const double size = std::max(text_size, 1.0);
    const double tolerance = 0.25 * size;
    const std::vector<LineOver> lines = lines_over(paragraph, runs, size).lines;
    std::optional<double> edge;
    std::size_t most = 0;
    for (const LineOver& candidate : lines) {
        const auto ending = static_cast<std::size_t>(
            std::ranges::count_if(lines, [&](const LineOver& l) { return std::fabs(l.x1 - candidate.x1) < tolerance; }));
        if (ending > most || (ending == most && candidate.x1 > *edge)) {
            most = ending;
            edge = candidate.x1;
        }
    }
    if (most < 2) return std::nullopt;
    return edge;
}

double text_right_edge(const Paragraph& paragraph, std::span<const TextRun> runs, double text_size) {
    if (const std::optional<double> edge = justified_column_edge(paragraph, runs, text_size)) return *edge;
    return widest_text_line_end(paragraph, runs, text_size);
}

double widest_text_line_end(const Paragraph& paragraph, std::span<const TextRun> runs, double text_size) {
    const LinesOver over = lines_over(paragraph, runs, std::max(text_size, 1.0));
    if (over.lines.empty()) return over.furthest;
    return std::ranges::max(over.lines, {}, &LineOver::x1).x1;
}

namespace {

constexpr double kRunsApart = 0.12;  // of the size: white between two runs that makes a space

// How wide the row's spaces are on average, in its size: what the spaces of its runs take
// (a space that ends a run too, whose white is in the run's) and the gaps between runs
// that stand apart, over the spaces they make. None where the page does not tell what a
// run's spaces take, or the row has no space.
std::optional<double> row_space(const std::vector<std::size_t>& row, std::span<const TextRun> runs) {
    double white = 0, spaces = 0, size = 0;
    const TextRun* previous = nullptr;
    for (std::size_t index : row) {
        if (index >= runs.size()) continue;
        const TextRun& r = runs[index];
        const auto inside = std::ranges::count(r.text, ' ');
        if (inside > 0 && !(r.gaps > 0)) return std::nullopt;
        white += r.gaps;
        spaces += static_cast<double>(inside);
        if (previous && r.bbox.x0 - previous->bbox.x1 > kRunsApart * r.size) {
            white += r.bbox.x0 - previous->bbox.x1;
            ++spaces;
        }
        size = std::max(size, r.size);
        previous = &r;
    }
    if (spaces == 0 || !(size > 0)) return std::nullopt;
    return white / spaces / size;
}

}  // namespace

namespace {


// rows_set_ragged for a paragraph whose last row has no space to measure its rows by (a
// block of lines ending in a word alone, as pic's ".PE"): lines its author ended, most
// of them short of the next row's first word, whose spaces are all as wide as each other.
bool author_lines_set_ragged(const Paragraph& paragraph, std::span<const TextRun> runs, double same_space) {
    const auto& rows = paragraph.rows;
    const double size = std::max(runs[paragraph.runs.front()].size, 1.0);
    std::size_t ended = 0, measured = 0;
    double narrowest = INFINITY, widest = -INFINITY;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (ends_short_of_next_word(paragraph, runs, i, size, paragraph.bbox.x1)) ++ended;
        const std::optional<double> space = row_space(rows[i], runs);
        if (!space) continue;
        ++measured;
        narrowest = std::min(narrowest, *space);
        widest = std::max(widest, *space);
    }
    return measured >= 2 && widest - narrowest < same_space && 2 * ended > rows.size() - 1;
}

// Whether the row holds one word: no space inside its runs, none of them apart from the
// one before it (a word and the period after it drawn in another face are one).
bool one_word_row(const std::vector<std::size_t>& row, std::span<const TextRun> runs) {
    const TextRun* previous = nullptr;
    for (std::size_t index : row) {
        if (index >= runs.size()) return false;
        const TextRun& r = runs[index];
        if (base::trim_white_space(r.text).find(' ') != std::string_view::npos) return false;
        if (previous && r.bbox.x0 - previous->bbox.x1 > kRunsApart * r.size) return false;
        previous = &r;
    }
    return previous != nullptr;
}

// rows_set_ragged for a paragraph whose last row is a word no break could part (an
// address on the web under a notice set ragged): two rows or more before it, whose spaces
// are all as wide as each other and whose ends lie further apart than justified rows'
// ever do. Their spaces took no stretch to reach one edge.
bool unstretched_rows_end_apart(const Paragraph& paragraph, std::span<const TextRun> runs, double same_space) {
    const auto& rows = paragraph.rows;
    const double size = std::max(runs[paragraph.runs.front()].size, 1.0);
    constexpr double kApart = 0.2;  // of the size: far more than justified rows ever end apart
    double narrowest = INFINITY, widest = -INFINITY, first_end = INFINITY, last_end = -INFINITY;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const std::optional<double> space = row_space(rows[i], runs);
        if (!space) return false;
        narrowest = std::min(narrowest, *space);
        widest = std::max(widest, *space);
        const double end = row_box(rows[i], runs).x1;
        first_end = std::min(first_end, end);
        last_end = std::max(last_end, end);
    }
    return rows.size() >= 3 && widest - narrowest < same_space && last_end - first_end > kApart * size;
}

}  // namespace

bool rows_set_ragged(const Paragraph& paragraph, std::span<const TextRun> runs) {
    const auto& rows = paragraph.rows;
    if (rows.size() < 2 || paragraph.runs.empty() || paragraph.runs.front() >= runs.size()) return false;
    constexpr double kSameSpace = 0.02;  // of the size: a stretch no justified row is set so close to
    const std::optional<double> last = row_space(rows.back(), runs);
    if (!last) {
        // A last row of one word alone.
        return one_word_row(rows.back(), runs) && (author_lines_set_ragged(paragraph, runs, kSameSpace) ||
                                                   unstretched_rows_end_apart(paragraph, runs, kSameSpace));
    }
    // The first row of an item or caption whose label hangs left of its rows holds the
    // white after the label, which reaches to where the other rows start: no word space.
    // Its other rows tell, where there are any before the last.
    const bool label_hangs = rows.size() > 2 && hanging_item_edge(runs, paragraph).has_value();
    return std::ranges::all_of(rows.begin() + (label_hangs ? 1 : 0), rows.end() - 1,
                               [&](const std::vector<std::size_t>& row) {
                                   const std::optional<double> space = row_space(row, runs);
                                   return space && std::fabs(*space - *last) < kSameSpace;
                               });
}

bool widest_row_alone_at_edge(const Paragraph& paragraph, std::span<const TextRun> runs) {
    if (!rows_set_ragged(paragraph, runs)) return false;
    // Ragged rows are not stretched to an edge, so only a row ending where the widest does,
    // as justified rows end at one place, stands at it with that row.
    constexpr double kFullWidth = 0.5;  // points
    std::size_t at_edge = 0;
    for (std::size_t i = 0; i < paragraph.rows.size(); ++i)
        if (row_ends_flush(paragraph, runs, i) &&
            std::fabs(row_box(paragraph.rows[i], runs).x1 - paragraph.bbox.x1) < kFullWidth)
            ++at_edge;
    return at_edge == 1;
}

std::string with_row_breaks_kept(const Paragraph& paragraph, std::string_view new_text,
                                 std::span<const std::size_t> ended, BreaksKept kept) {
    std::string out(new_text);
    for (std::size_t at : kept_row_breaks(paragraph, new_text, ended, kept)) out[at] = '\n';
    return out;
}

std::vector<HyphenBreak> hyphen_breaks_kept(const Paragraph& paragraph, std::string_view new_text) {
    std::vector<HyphenBreak> out;
    if (new_text.size() > kMaxMappedTextBytes || paragraph.text.size() > kMaxMappedTextBytes) return out;
    // Where each row after the first begins in the text, when the row before it ends in a
    // hyphen inside a word: the text then goes on there with no space, after the hyphen
    // it kept (a compound's own, "right-" over "to-left") or from a letter (one it dropped).
    std::vector<std::pair<std::size_t, std::size_t>> broken;  // (byte of the text, row)
    std::size_t feed = paragraph.raw_text.find('\n');
    for (std::size_t r = 1; r < paragraph.rows.size() && feed != std::string::npos;
         ++r, feed = paragraph.raw_text.find('\n', feed + 1)) {
        if (feed == 0 || paragraph.raw_text[feed - 1] != '-' || paragraph.rows[r].empty()) continue;
        const auto range = std::ranges::find(paragraph.ranges, paragraph.rows[r].front(), &TextRunRange::run);
        if (range == paragraph.ranges.end()) continue;
        const std::size_t at = range->start;
        if (at == 0 || at >= paragraph.text.size() || paragraph.text[at - 1] == ' ') continue;
        broken.emplace_back(at, r - 1);
    }
    if (broken.empty()) return out;
    const Correspondence c = correspond(paragraph.text, new_text, RowBreaks::AsSpaces);
    std::vector<std::optional<std::size_t>> new_of(c.old_chars.size());
    for (std::size_t m = 0; m < c.new_chars.size(); ++m)
        if (const std::optional<std::size_t> old = c.old_of(m)) new_of[*old] = m;
    for (const auto& [at, row] : broken) {
        const auto old = std::ranges::find(c.old_chars, at, &Char::offset);
        if (old == c.old_chars.end() || old == c.old_chars.begin()) continue;
        const auto o = static_cast<std::size_t>(old - c.old_chars.begin());
        const std::optional<std::size_t> m = new_of[o];
        if (m && *m > 0 && new_of[o - 1] == *m - 1) out.push_back({c.new_chars[*m].offset, row});
    }
    return out;
}

std::vector<RowBreak> row_breaks_kept(const Paragraph& paragraph, std::string_view new_text) {
    std::vector<RowBreak> out;
    if (new_text.size() > kMaxMappedTextBytes || paragraph.raw_text.size() > kMaxMappedTextBytes) return out;
    std::vector<std::size_t> feeds;  // the raw text's offset of the line feed after each row
    for (std::size_t at = paragraph.raw_text.find('\n'); at != std::string::npos; at = paragraph.raw_text.find('\n', at + 1))
        feeds.push_back(at);
    if (feeds.empty()) return out;
    const Correspondence c = correspond_at_row_breaks(paragraph.raw_text, new_text);
    for (std::size_t m = 0; m < c.new_chars.size(); ++m) {
        const std::optional<std::size_t> old = c.old_of(m);
        if (!old || c.new_chars[m].c != U' ') continue;
        const auto feed = std::ranges::find(feeds, c.old_chars[*old].offset);
        if (feed != feeds.end()) out.push_back({c.new_chars[m].offset, static_cast<std::size_t>(feed - feeds.begin())});
    }
    return out;
}

}  // namespace detail


namespace {

// Every row of the paragraph but the last.
std::vector<std::size_t> all_rows_but_the_last(const Paragraph& paragraph, std::span<const TextRun> runs) {
    std::vector<std::size_t> out;
    const auto& rows = paragraph.rows;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (!rows[i + 1].empty() && rows[i + 1].front() < runs.size()) out.push_back(i);
    return out;
}

// Whether rows `row` and `row + 1` are set in one face at one size (their main runs).
bool rows_in_one_face(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row) {
    const TextRun& a = runs[detail::row_main_run(paragraph.rows[row], runs)];
    const TextRun& b = runs[detail::row_main_run(paragraph.rows[row + 1], runs)];
    return a.base_font == b.base_font && std::fabs(a.size - b.size) < 0.01 * std::max(a.size, 1.0);
}

// The rows of a centred paragraph that their author ended. Where two rows share their
// face and size, the first was ended where the next row's first word, a space before it,
// would still have fitted the column it is centred in (an author row over the date, which
// may stop a point short of the column: calc's); the column is the widest line of the
// page's other text centred on the same axis, or else the paragraph's widest row, which
// no column is narrower than (amsldoc's dates under its authors). A title TeX broke
// because its next word did not fit keeps no break; a rewrite breaks it where its new
// text outgrows the column. A row over a row in another face (a table's row over its
// caption) was ended where a wider column stands around them.
std::vector<std::size_t> centred_rows_ended(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    const std::optional<double> wider = detail::centred_column(paragraph, runs, size);
    const double column = wider.value_or(paragraph.bbox.x1 - paragraph.bbox.x0);
    std::vector<std::size_t> out;
    for (std::size_t i : all_rows_but_the_last(paragraph, runs)) {
        const double word = first_word_width(runs[paragraph.rows[i + 1].front()]);
        const geom::Rect row = detail::row_box(paragraph.rows[i], runs);
        if (!rows_in_one_face(paragraph, runs, i) ? wider.has_value() : row.x1 - row.x0 + 0.3 * size + word < column)
            out.push_back(i);
    }
    return out;
}

// The rows around lines of code set inside a paragraph of prose (a listing shown between
// its sentences): each such line, a row of typewriter text ending short of the paragraph's
// right edge with a row after it, was ended by its author, as was the row before it. Their
// wide white would otherwise pass for room the next row's first word does not find. A
// last row in typewriter (a name of code the paragraph ends with) says nothing.
std::vector<std::size_t> rows_ended_around_code(const Paragraph& paragraph, std::span<const TextRun> runs,
                                                double size) {
    std::vector<std::size_t> out;
    const auto& rows = paragraph.rows;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i + 1].empty() || rows[i + 1].front() >= runs.size()) continue;
        if (!detail::row_in_typewriter(runs, rows[i]) || detail::row_box(rows[i], runs).x1 + size >= paragraph.bbox.x1)
            continue;
        if (i > 0 && (out.empty() || out.back() != i - 1)) out.push_back(i - 1);
        out.push_back(i);
    }
    return out;
}

// Whether the paragraph's rows, all starting at its left edge, stand as a block centred on
// the middle of lines beside it that are more than four sizes `size` wider (a notice set
// ragged under a title block): the block is as wide as its widest row.
bool ragged_block_centred(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    constexpr double kSameEdge = 0.5, kNarrowerThanColumn = 4;
    const bool one_edge = std::ranges::all_of(paragraph.rows, [&](const std::vector<std::size_t>& row) {
        return std::fabs(detail::row_box(row, runs).x0 - paragraph.bbox.x0) < kSameEdge;
    });
    const std::optional<double> column = one_edge ? detail::centred_column(paragraph, runs, size) : std::nullopt;
    return column && *column - (paragraph.bbox.x1 - paragraph.bbox.x0) > kNarrowerThanColumn * size;
}

// Where the break kept at new character `at` goes when words were put in right after it:
// to the space after the last of them, so that they end the row before the break (a row
// made longer) and the next row begins with its own text as it did.
std::size_t break_after_words_put_in(const Correspondence& c, std::size_t at) {
    std::size_t next = at + 1;
    while (next < c.new_chars.size() && !c.old_of(next)) ++next;
    if (next == at + 1 || next == c.new_chars.size() || c.new_chars[next - 1].c != U' ') return at;
    return next - 1;
}

}  // namespace

std::vector<std::size_t> rows_ended_early(const Paragraph& paragraph, std::span<const TextRun> runs) {
    const auto& rows = paragraph.rows;
    std::vector<std::size_t> out;
    if (paragraph.runs.empty() || paragraph.runs.front() >= runs.size()) return out;
    const double size = std::max(runs[paragraph.runs.front()].size, 1.0);
    if (detail::centred_rows(paragraph, runs, runs[paragraph.runs.front()].size))
        return centred_rows_ended(paragraph, runs, size);
    // A block of code, or a numbered listing: each row is a line its author ended.
    if (detail::set_as_code(runs, paragraph) || detail::numbered_listing(runs, paragraph))
        return all_rows_but_the_last(paragraph, runs);
    // Ragged rows were set in the text they stand in, whose lines may reach further than
    // the paragraph's widest row (groff's rows ended by a break its author asked for); a
    // block of them centred under the lines beside it was set as wide as its widest row.
    const double edge = detail::rows_set_ragged(paragraph, runs) && !ragged_block_centred(paragraph, runs, size)
                            ? std::max(paragraph.bbox.x1, detail::text_right_edge(paragraph, runs, size))
                            : paragraph.bbox.x1;
    const std::vector<std::size_t> around_code = rows_ended_around_code(paragraph, runs, size);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i + 1].empty() || rows[i + 1].front() >= runs.size()) continue;
        if (std::ranges::binary_search(around_code, i)) {
            out.push_back(i);
            continue;
        }
        if (ends_short_of_next_word(paragraph, runs, i, size, edge)) out.push_back(i);
    }
    return out;
}

std::vector<std::size_t> kept_row_breaks(const Paragraph& paragraph, std::string_view new_text,
                                         std::span<const std::size_t> ended, BreaksKept kept) {
    std::vector<std::size_t> out;
    if (ended.empty() || new_text.size() > kMaxMappedTextBytes || paragraph.raw_text.size() > kMaxMappedTextBytes)
        return out;
    std::vector<std::size_t> breaks;  // the raw text's offset of the line feed after each row
    for (std::size_t at = paragraph.raw_text.find('\n'); at != std::string::npos; at = paragraph.raw_text.find('\n', at + 1))
        breaks.push_back(at);
    // A word broken over two rows with a hyphen stands whole in a new text written from the
    // paragraph's words: the breaks after it are found past it.
    const Correspondence c = correspond_at_row_breaks(paragraph.raw_text, new_text);
    for (std::size_t m = 0; m < c.new_chars.size(); ++m) {
        const std::optional<std::size_t> old = c.old_of(m);
        const bool kept_around = kept == BreaksKept::WithTheirSpace ||
                                 (m > 0 && c.old_of(m - 1) && m + 1 < c.new_chars.size() && c.old_of(m + 1));
        if (!old || !kept_around || c.new_chars[m].c != U' ') continue;
        const auto row = std::ranges::find(breaks, c.old_chars[*old].offset);
        if (row == breaks.end()) continue;
        const auto index = static_cast<std::size_t>(row - breaks.begin());
        if (std::ranges::find(ended, index) == ended.end()) continue;
        out.push_back(c.new_chars[kept == BreaksKept::WithTheirSpace ? break_after_words_put_in(c, m) : m].offset);
    }
    return out;
}

std::vector<double> line_start_edges(std::span<const std::vector<std::size_t>> lines, std::span<const TextRun> runs) {
    std::vector<double> out;
    for (const std::vector<std::size_t>& line : lines)
        if (!line.empty() && line.front() < runs.size()) out.push_back(runs[line.front()].bbox.x0);
    return out;
}

}  // namespace zantorel::edit
