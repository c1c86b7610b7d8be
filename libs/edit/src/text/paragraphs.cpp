// Paragraph detection: runs into rows, rows into paragraphs.
#include "zantorel/edit/paragraphs.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <initializer_list>
#include <iterator>
#include <map>
#include <ranges>
#include <unordered_set>

#include "reading.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/text_fonts.hpp"

namespace zantorel::edit {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool is_invisible(const TextRun& run) { return run.state.render_mode == 3; }

// The last and the first character of a text: Unicode White_Space.
bool ends_with_white_space(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return base::is_white_space(base::decode_utf8(text, start).c);
}

bool begins_with_white_space(std::string_view text) {
    return !text.empty() && base::is_white_space(base::decode_utf8(text, 0).c);
}

// The text without White_Space at either end; `lead` receives how many bytes went
// from its front.
std::string_view trimmed(std::string_view text, std::size_t& lead) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const base::Utf8Char ch = base::decode_utf8(text, begin);
        if (!base::is_white_space(ch.c)) break;
        begin += ch.length;
    }
    std::size_t end = text.size();
    while (end > begin && ends_with_white_space(text.substr(begin, end - begin))) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        end = start;
    }
    lead = begin;
    return text.substr(begin, end - begin);
}

// The smaller and the larger of two sizes; a size that is not a number gives way to
// the other.
double smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double larger(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

geom::Rect united(const geom::Rect& a, const geom::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool same_cell(const std::optional<geom::Rect>& a, const std::optional<geom::Rect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}

// Table cells keyed by their four coordinates, bit for bit.
struct CellKey {
    std::array<std::uint64_t, 4> bits{};
    friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const noexcept {
        std::size_t h = 0;
        for (std::uint64_t b : k.bits) h = h * 1000003u ^ std::hash<std::uint64_t>{}(b);
        return h;
    }
};
CellKey cell_key(const geom::Rect& r) {
    return {{std::bit_cast<std::uint64_t>(r.x0), std::bit_cast<std::uint64_t>(r.y0), std::bit_cast<std::uint64_t>(r.x1),
             std::bit_cast<std::uint64_t>(r.y1)}};
}

// The line, counted from the top, each run of a table cell stands on (by run index): a run
// joins the line above where its baseline lies within a third of its size of that line's
// first, so that a letter raised or lowered inside a line (a logo's A, a superscript)
// stays on it.
std::vector<std::size_t> cell_lines(std::span<const TextRun> runs, std::vector<std::size_t> cell) {
    std::ranges::stable_sort(cell, [&](std::size_t a, std::size_t b) {
        return std::strong_order(runs[b].baseline, runs[a].baseline) < 0;
    });
    std::vector<std::size_t> lines(runs.size());
    std::size_t line = 0;
    double first = 0;
    for (std::size_t k = 0; k < cell.size(); ++k) {
        const TextRun& r = runs[cell[k]];
        if (k > 0 && !(std::fabs(first - r.baseline) < r.size / 3)) ++line;
        if (k == 0 || lines[cell[k - 1]] != line) first = r.baseline;
        lines[cell[k]] = line;
    }
    return lines;
}

// The runs in reading order: the runs of a table cell together, line by line from the
// top and left to right on each, where the cell's first run stands.
std::vector<std::size_t> reading_order(std::span<const TextRun> runs) {
    std::unordered_map<CellKey, std::vector<std::size_t>, CellKeyHash> cells;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].cell) cells[cell_key(*runs[i].cell)].push_back(i);
    std::vector<std::size_t> order;
    order.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].cell) {
            order.push_back(i);
            continue;
        }
        auto it = cells.find(cell_key(*runs[i].cell));
        if (it == cells.end()) continue;
        std::vector<std::size_t> cell = std::move(it->second);
        cells.erase(it);
        const std::vector<std::size_t> lines = cell_lines(runs, cell);
        std::ranges::stable_sort(cell, [&](std::size_t a, std::size_t b) {
            if (lines[a] != lines[b]) return lines[a] < lines[b];
            return std::strong_order(runs[a].bbox.x0, runs[b].bbox.x0) < 0;
        });
        order.insert(order.end(), cell.begin(), cell.end());
    }
    return order;
}

bool on_baseline(const TextRun& a, const TextRun& b) {
    return std::fabs(a.baseline - b.baseline) < 0.2 * smaller(a.size, b.size);
}

// Whether two runs are set in one line off each other's baseline, within half the larger
// size: the smaller one raised or lowered (a logo's letter, a superscript, a footnote
// mark) by a tenth of its size or more. A logo's small A stands with its top level with
// the capitals beside it, a rise of less than a fifth of its size where its size is four
// fifths of theirs, and is kerned far into the L before it.
bool off_baseline(const TextRun& a, const TextRun& b) {
    constexpr double kLeastRise = 0.1;
    const TextRun& larger_run = a.size >= b.size ? a : b;
    const TextRun& smaller_run = a.size >= b.size ? b : a;
    return std::fabs(a.baseline - b.baseline) >= kLeastRise * smaller_run.size &&
           detail::set_off_line(larger_run, smaller_run);
}

// Whether `piece` is a mark raised over the text of `line`: a few characters set smaller
// above its baseline (a footnote mark, a superscript).
bool raised_mark(const TextRun& line, const TextRun& piece) {
    constexpr std::size_t kLongestMark = 3;
    const std::size_t length = base::decode_utf8(base::trim_white_space(piece.text)).size();
    return length > 0 && length <= kLongestMark && piece.baseline > line.baseline && detail::set_off_line(line, piece);
}

// Whether p takes up the row's text again after the raised mark m: back on the baseline
// in the face of the row's text, further on in the text object of the mark. TeX sets a
// row in one font as one string whatever its gaps (a table's cells); a mark only breaks
// that string to change fonts, so the text after it stays in the row however far on.
bool resumes_after_mark(const TextRun& main, const TextRun& m, const TextRun& p) {
    return raised_mark(main, m) && m.text_object == p.text_object && same_run_style(main, p) &&
           on_baseline(main, p) && p.bbox.x0 - m.bbox.x1 >= -0.2 * m.size;
}

// The text without the page number it ends in (arabic or roman figures, at most six), or
// none when it ends in no such number.
std::optional<std::string_view> before_page_number(std::string_view text) {
    constexpr std::size_t kLongestNumber = 6;
    const std::string_view kept = base::trim_white_space(text);
    const auto figure = [](char c) {
        return (c >= '0' && c <= '9') || std::string_view("ivxlc").find(c) != std::string_view::npos;
    };
    std::size_t start = kept.size();
    while (start > 0 && figure(kept[start - 1])) --start;
    if (start == kept.size() || kept.size() - start > kLongestNumber) return std::nullopt;
    return kept.substr(0, start);
}

// Whether the run is a piece of dot leaders, or ends in them: dots and spaces only, or
// text led by four dots or more to what follows (groff draws an entry's title and its
// leaders in one piece). TeX sets leaders' dots on one grid down the page, so they line
// up from row to row as no column does.
bool leader_dots(const TextRun& run) {
    const std::string_view text = base::trim_white_space(run.text);
    const std::size_t last = text.find_last_not_of(". ");
    if (last == std::string_view::npos) return !text.empty();
    return std::ranges::count(text.substr(last + 1), '.') >= static_cast<std::ptrdiff_t>(kFewestLeaderDots);
}

// Whether run p is the page number that run m's dot leaders lead to on its line: groff
// ends its leaders at the title's edge and sets the number flush right further on.
bool led_to_page_number(const TextRun& m, const TextRun& p) {
    const std::optional<std::string_view> before = before_page_number(p.text);
    return before && before->empty() && leader_dots(m) && on_baseline(m, p) && p.bbox.x0 > m.bbox.x1;
}

// Whether run p continues the row whose last run is m and whose baseline `main` sets.
// A piece off that baseline may be kerned into its neighbours, as a logo's letters are;
// a letter of the line's own size off it only when it is (its box runs under the one
// before or after it).
bool joins_row(const TextRun& main, const TextRun& m, const TextRun& p, bool styled) {
    const double s_min = smaller(m.size, p.size), s_max = larger(m.size, p.size);
    const double gap = p.bbox.x0 - m.bbox.x1;
    const auto kerned_off = [&](const TextRun& piece) { return gap < 0 && detail::letter_off_line(main, piece); };
    if (styled) {
        if (is_invisible(m) != is_invisible(p)) return false;
    } else if (!same_run_style(m, p)) {
        return false;
    }
    if (!runs_aligned(m, p)) return false;
    if (styled && resumes_after_mark(main, m, p)) return true;
    // A large operator raised to its formula's axis, or the line's text after one.
    const auto on_axis = [&](const TextRun& piece) {
        return detail::operator_on_axis(main, piece) || detail::operator_on_axis(piece, main);
    };
    const bool pieces_off = styled && (off_baseline(main, p) || off_baseline(main, m) || kerned_off(p) ||
                                       kerned_off(m) || on_axis(p) || on_axis(m));
    const bool in_line = on_baseline(m, p) || (pieces_off && (on_baseline(main, p) || off_baseline(main, p) ||
                                                              kerned_off(p) || on_axis(p)));
    if (!in_line) return false;
    const double overlap = pieces_off ? 0.5 * s_max : 0.2 * s_min;
    if (!(gap >= -overlap) || !(gap < 1.5 * s_max || led_to_page_number(m, p))) return false;
    // Two text objects that touch without white space and look alike stay apart.
    const bool touching = gap <= 0.01 * s_min && m.text_object != p.text_object && same_run_style(m, p) &&
                          !ends_with_white_space(m.text) && !begins_with_white_space(p.text);
    return !touching;
}

struct Row {
    std::vector<std::size_t> runs;
    geom::Rect box;
    std::size_t main = 0;  // the run whose baseline the row takes
    // A cell of a table's row set as one string, read apart from the cell beside it on
    // its line: it reads as a paragraph of its own.
    bool cell = false;
    // A note set in the margin beside the text, moved after the page's other rows.
    bool margin_note = false;
};

enum class CodeRows : std::uint8_t;
constexpr double kSameEnd = 0.1;  // points: where a justified row ends, to the rounding of a position
std::vector<double> shared_row_ends(std::span<const TextRun> runs, std::span<const Row> rows, CodeRows code,
                                    double same_end = kSameEnd);

// Puts run `index` at the end of the last row, where it `joins` it, or in a row of its own.
void add_to_rows(std::span<const TextRun> runs, std::vector<Row>& rows, std::size_t index, bool joins) {
    const TextRun& p = runs[index];
    if (!joins || rows.empty()) {
        rows.push_back({{index}, p.bbox, index});
        return;
    }
    Row& row = rows.back();
    row.runs.push_back(index);
    row.box = united(row.box, p.bbox);
    if (p.size > runs[row.main].size) row.main = index;
}

// Of the runs at `indices`, one in the size most of their letters are set in (white space
// aside): the size of a paragraph's text, where the names of code or the signs of a
// formula beside it are set in other sizes and the largest of them gives a row its
// baseline run (sizes a thousandth apart count as two: a bitmap face of the text beside
// a math font's sign half a percent larger). `preferred` where it is in that size or in
// the font of the runs in it (a heading's capitals beside its small capitals, drawn as
// smaller capitals), else the first run in that size; on a tie the larger size;
// `preferred` where none of the runs shows a letter. Letters in a typewriter face do not
// count where `preferred` is in another face: a heading's file name set smaller in one
// names no size of the heading's words (hvfloat's "1 File paper-right1s1c").
std::size_t text_size_run(std::span<const TextRun> runs, std::span<const std::size_t> indices, std::size_t preferred) {
    struct Size {
        std::size_t run;
        std::size_t letters;
    };
    const auto same_size = [&](std::size_t a, std::size_t b) {
        return std::fabs(runs[a].size - runs[b].size) < 1e-3 * larger(runs[a].size, runs[b].size);
    };
    const auto typewriter = [&](std::size_t index) {
        return font_family_class(runs[index].base_font) == StandardFamily::Courier;
    };
    const bool text_face_preferred = preferred < runs.size() && !typewriter(preferred);
    std::vector<Size> sizes;
    for (std::size_t index : indices) {
        if (index >= runs.size() || (text_face_preferred && typewriter(index))) continue;
        const auto letters = static_cast<std::size_t>(std::ranges::count_if(
            base::decode_utf8(runs[index].text), [](char32_t c) { return !base::is_white_space(c); }));
        if (letters == 0) continue;
        const auto same = std::ranges::find_if(sizes, [&](const Size& s) { return same_size(s.run, index); });
        if (same == sizes.end())
            sizes.push_back({index, letters});
        else
            same->letters += letters;
    }
    const auto most = std::ranges::max_element(sizes, [&](const Size& a, const Size& b) {
        return a.letters != b.letters ? a.letters < b.letters : runs[a.run].size < runs[b.run].size;
    });
    if (most == sizes.end() || preferred >= runs.size() || same_size(most->run, preferred) ||
        (runs[most->run].base_font == runs[preferred].base_font && runs[most->run].resource == runs[preferred].resource))
        return preferred;
    return most->run;
}

// Whether run `script` is a script of run `base` on their row: set smaller, though no
// smaller than two fifths of it, raised or lowered off its baseline (off_baseline), and
// starting where it ends, after a letter, a figure or a closing bracket (a formula's
// "F" and its "(b,R)", a footnote's mark after its word, a logo's small A after its L).
// groff's circumflex set larger and lowered beside the words of its row is no base.
bool script_of(const TextRun& base, const TextRun& script) {
    constexpr double kSmallestScript = 0.4;  // of the base's size
    constexpr double kOverlap = 0.2, kGap = 0.5;  // the base's sizes
    if (!(script.size < base.size) || !(script.size > kSmallestScript * base.size) || !off_baseline(base, script))
        return false;
    const double gap = script.bbox.x0 - base.bbox.x1;
    if (!(gap > -kOverlap * base.size) || !(gap < kGap * base.size)) return false;
    const std::u32string text = base::decode_utf8(base::trim_white_space(base.text));
    if (text.empty()) return false;
    const auto last = static_cast<UChar32>(text.back());
    return last == U')' || last == U']' || (u_isalnum(last) && u_charType(last) != U_MODIFIER_LETTER);
}

// The runs of the rows but the scripts of other runs of their row (script_of): a
// label "F(b,R)" is set in the size and face of its F, not of the script beside it.
std::vector<std::size_t> runs_on_their_rows(std::span<const TextRun> runs,
                                            std::span<const std::vector<std::size_t>> rows) {
    std::vector<std::size_t> out;
    for (const std::vector<std::size_t>& row : rows)
        for (std::size_t index : row) {
            if (index >= runs.size()) continue;
            const bool script = std::ranges::any_of(
                row, [&](std::size_t other) { return other < runs.size() && script_of(runs[other], runs[index]); });
            if (!script) out.push_back(index);
        }
    return out;
}

// Whether run p stands in a cell of its own after run m on their row: it was parted from
// its string where the code of other rows begins a column, a gutter's white after m.
bool opens_code_cell(const TextRun& m, const TextRun& p) {
    return p.opens_code_column && p.bbox.x0 - m.bbox.x1 >= kGutterGap * larger(m.size, p.size) * (1 - 1e-3);
}

// Whether runs m and p, one after the other on their row, are two cells of tables set
// side by side, a gutter's white between them: cells of one table's row, or the last
// cell of a table's row and the first of the row of the table beside it.
bool cells_side_by_side(const TextRun& m, const TextRun& p) {
    return m.beside_table && p.beside_table && p.bbox.x0 - m.bbox.x1 >= kGutterGap * larger(m.size, p.size) * (1 - 1e-3);
}

}  // namespace

std::optional<std::size_t> detail::stacked_script_base(std::span<const TextRun> runs, std::span<const std::size_t> row,
                                                       const TextRun& p) {
    constexpr double kMostScriptSize = 0.9, kLeastScriptSize = 0.4;  // of the letter's
    constexpr double kLeastShift = 0.1;                              // of the script's size
    // TeX raises a superscript higher where a subscript stands under it.
    constexpr double kMostRise = 0.75, kMostDrop = 0.5;  // of the letter's size
    if (row.size() < 2) return std::nullopt;
    const TextRun& last = runs[row.back()];
    // The first script: the runs at the row's end on one baseline in one size, each
    // starting where the one before it ends, back to the letter.
    constexpr std::size_t kLongestScript = 8;  // runs
    std::size_t first = row.size() - 1;
    while (first > 0 && row.size() - first < kLongestScript) {
        const TextRun& s = runs[row[first - 1]];
        const TextRun& t = runs[row[first]];
        const bool same_script = std::fabs(s.baseline - last.baseline) <= 0.05 * last.size &&
                                 std::fabs(s.size - last.size) <= 0.05 * last.size && std::fabs(t.bbox.x0 - s.bbox.x1) <= 0.2 * last.size;
        if (!same_script) break;
        --first;
    }
    if (first == 0) return std::nullopt;
    const std::size_t base_at = row[first - 1];
    const TextRun& b = runs[base_at];
    const TextRun& s = runs[row[first]];
    if (!detail::drawn_upright(b) || !detail::drawn_upright(p) || !runs_aligned(b, p) || !runs_aligned(b, s)) return std::nullopt;
    if (base::trim_white_space(b.text).empty() || ends_with_white_space(b.text) || base::trim_white_space(p.text).empty())
        return std::nullopt;
    const auto script_size = [&](const TextRun& r) {
        return r.size < kMostScriptSize * b.size && r.size > kLeastScriptSize * b.size;
    };
    if (!script_size(s) || !script_size(p) || std::fabs(s.size - p.size) > 0.2 * b.size) return std::nullopt;
    // One raised over the letter's baseline, the other lowered under it, neither as far as
    // another line.
    const double s_rise = s.baseline - b.baseline, p_rise = p.baseline - b.baseline;
    const bool opposite = (s_rise >= kLeastShift * s.size && p_rise <= -kLeastShift * p.size) ||
                          (s_rise <= -kLeastShift * s.size && p_rise >= kLeastShift * p.size);
    const auto near_line = [&](double rise) { return rise > 0 ? rise < kMostRise * b.size : -rise < kMostDrop * b.size; };
    if (!opposite || !near_line(s_rise) || !near_line(p_rise)) return std::nullopt;
    // Both start where the letter ends: the raised one may stand off by the letter's slant.
    const auto at_letter_end = [&](const TextRun& r) {
        const double off = r.bbox.x0 - b.bbox.x1;
        return off >= -0.1 * b.size && off <= 0.12 * b.size;
    };
    if (!at_letter_end(s) || !at_letter_end(p)) return std::nullopt;
    return base_at;
}

std::vector<detail::StackedScripts> detail::stacked_scripts(std::span<const TextRun> runs,
                                                            std::span<const std::size_t> row) {
    std::vector<StackedScripts> out;
    if (std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); })) return out;
    for (std::size_t i = 2; i < row.size(); ++i) {
        const std::optional<std::size_t> base = stacked_script_base(runs, row.first(i), runs[row[i]]);
        if (!base) continue;
        StackedScripts pair;
        pair.base = *base;
        std::size_t at = i;
        while (at > 0 && row[at - 1] != *base) pair.first.insert(pair.first.begin(), row[--at]);
        std::size_t end = i + 1;
        const TextRun& p = runs[row[i]];
        while (end < row.size()) {
            const TextRun& s = runs[row[end - 1]];
            const TextRun& t = runs[row[end]];
            const bool goes_on = std::fabs(t.baseline - p.baseline) <= 0.05 * p.size &&
                                 std::fabs(t.size - p.size) <= 0.05 * p.size && std::fabs(t.bbox.x0 - s.bbox.x1) <= 0.2 * p.size;
            if (!goes_on) break;
            ++end;
        }
        pair.second.assign(row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(end));
        if (end < row.size()) pair.after = row[end];
        const TextRun& first = runs[pair.first.front()];
        pair.offset = p.bbox.x0 - first.bbox.x0;
        pair.overhang = std::max(0.0, runs[pair.first.back()].bbox.x1 - runs[pair.second.back()].bbox.x1);
        out.push_back(std::move(pair));
        i = end - 1;
    }
    return out;
}

namespace {

// How many runs from `at` on in `order` make the first of two scripts stacked at the end
// of the row's last run, the second right after them (detail::stacked_script_base); 0
// where they make none. TeX raises such a superscript higher than a lone one, past where
// a piece off the row's baseline joins it.
std::size_t first_stacked_script(std::span<const TextRun> runs, std::span<const std::size_t> order, std::size_t at,
                                 const Row& row) {
    constexpr std::size_t kLongestScript = 8;  // runs
    const TextRun& b = runs[row.runs.back()];
    const TextRun& s = runs[order[at]];
    if (!(s.size < 0.9 * b.size) || std::fabs(s.bbox.x0 - b.bbox.x1) > 0.12 * b.size) return 0;
    std::vector<std::size_t> with = row.runs;
    for (std::size_t k = at; k < order.size() && k - at < kLongestScript; ++k) {
        if (k > at) {
            const TextRun& s = runs[order[k - 1]];
            const TextRun& t = runs[order[k]];
            if (detail::stacked_script_base(runs, with, t) == row.runs.back()) return k - at;
            const bool goes_on = std::fabs(t.baseline - s.baseline) <= 0.05 * s.size &&
                                 std::fabs(t.size - s.size) <= 0.05 * s.size && std::fabs(t.bbox.x0 - s.bbox.x1) <= 0.2 * s.size;
            if (!goes_on) return 0;
        }
        with.push_back(order[k]);
    }
    return 0;
}

std::vector<Row> rows_of(std::span<const TextRun> runs, std::span<const std::size_t> order, bool styled) {
    std::vector<Row> rows;
    std::size_t script_runs = 0;  // of a stacked pair's first script, still to join the row
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t index = order[k];
        if (styled && script_runs == 0 && !rows.empty()) script_runs = first_stacked_script(runs, order, k, rows.back());
        const bool joins =
            !rows.empty() && (script_runs > 0 || joins_row(runs[rows.back().main], runs[rows.back().runs.back()], runs[index], styled) ||
                              (styled && detail::stacked_script_base(runs, rows.back().runs, runs[index])));
        if (script_runs > 0) --script_runs;
        const TextRun* m = rows.empty() ? nullptr : &runs[rows.back().runs.back()];
        const bool cell = m && on_baseline(*m, runs[index]) && opens_code_cell(*m, runs[index]);
        const bool beside = m && on_baseline(*m, runs[index]) && cells_side_by_side(*m, runs[index]);
        if (cell) rows.back().cell = true;
        add_to_rows(runs, rows, index, joins && !cell && !beside);
        if (cell) rows.back().cell = true;
    }
    return rows;
}

// Whether `last` is a heading standing on its own line over `row`: every run of it set
// clearly larger than the row, and the row more than one and a half of its size below
// it (the space TeX leaves after a section heading). A heading of the text's own size
// (a bold "Abstract" over its text) still reads with what follows it.
bool heading_over(std::span<const TextRun> runs, const Row& last, const Row& row) {
    const TextRun& v = runs[row.main];
    const TextRun& l = runs[last.main];
    const auto in_heading_style = [&](std::size_t index) {
        const TextRun& r = runs[index];
        return base::trim_white_space(r.text).empty() || r.size > 1.15 * v.size;
    };
    return l.baseline - v.baseline > 1.5 * v.size && std::ranges::all_of(last.runs, in_heading_style);
}

// What sets a heading row apart from the text around it.
enum class HeadingMark {
    Bold,      // bold, pieces of it perhaps larger instead
    Larger,    // every run clearly larger than the text
    Typeface,  // a sans or small-capitals face over roman text
    Capitals,  // capitals in two sizes of the text's face: small capitals drawn as smaller capitals
    Italic,    // italic in the text's size, on a row of its own with a heading's white under it
};

// The face a heading row is set in, in its size.
struct HeadingFace {
    HeadingMark mark = HeadingMark::Bold;
    double size = 0;
    double text = 0;  // the size of the text around it
};

// How a display sets its rows apart from the running text around it.
enum class DisplayKind {
    Indented,  // rows whose left edge stands clearly right of the row above, which ends short
    Code,      // in a typewriter face under roman text whose last row ends short, at or right of its left edge
    Contents,  // an entry of a table of contents: a title, dot leaders and a page number
};

// A display a paragraph opens with, and the left edge its rows keep.
struct Display {
    DisplayKind kind = DisplayKind::Indented;
    double left = 0;
};

// A paragraph being built, with where each run begins in its text.
struct Building {
    Paragraph paragraph;
    Row first;
    Row last;
    std::optional<HeadingFace> heading;  // when it began with a heading row
    std::optional<Display> display;      // when it began as a display
    // The box of the text before it on its line, when it began right of that text on its
    // baseline, read apart by the gap between them (a key's note set flush right of its name).
    std::optional<geom::Rect> beside;
    std::optional<double> pitch;  // how far its last two rows' baselines are apart
    std::vector<std::size_t> starts;  // in `text`, one a run, in run order
    std::vector<double> lefts;  // where each of its rows starts
    bool code = false;          // every row of it so far in a typewriter face: a block of code
    // Two of its rows differ in size by a name scaled to the text's letters
    // (name_scaled_to_text_letters): the page's sizes part none of its rows, space does.
    bool scaled_names = false;
};

// Whether run n, following `previous` in a row whose text so far is `before`, stands
// visibly apart from it without white space at the joint: a space between them.
bool spaced_apart(std::string_view before, const TextRun& previous, const TextRun& n) {
    return !ends_with_white_space(before) && !begins_with_white_space(n.text) &&
           n.bbox.x0 - previous.bbox.x1 > 0.12 * n.size;
}

// The row's text, a space between two runs that stand visibly apart.
std::string row_text(std::span<const TextRun> runs, const Row& row) {
    std::string text;
    const TextRun* previous = nullptr;
    for (std::size_t index : row.runs) {
        if (previous && spaced_apart(text, *previous, runs[index])) text += ' ';
        text += runs[index].text;
        previous = &runs[index];
    }
    return text;
}

// How wide the row's spaces are on average, in its sizes: the white inside its runs and
// between them over the spaces its text reads. None for a row of one word.
std::optional<double> mean_space(std::span<const TextRun> runs, const Row& row) {
    double white = 0;
    const TextRun* previous = nullptr;
    for (std::size_t index : row.runs) {
        const TextRun& n = runs[index];
        white += n.gaps;
        if (previous && is_word_gap(n.bbox.x0 - previous->bbox.x1, n.size)) white += n.bbox.x0 - previous->bbox.x1;
        previous = &n;
    }
    const std::string text = row_text(runs, row);
    const auto spaces = std::ranges::count(base::trim_white_space(text), ' ');
    if (spaces == 0) return std::nullopt;
    return white / (std::max(runs[row.main].size, 1.0) * static_cast<double>(spaces));
}

// Whether the row is a row of table cells rather than a line of text: its spaces are on
// average wider than `widest_mean_space` of its sizes (the gutters between cells; a loose
// line of text keeps them under one).
bool spread_into_cells(std::span<const TextRun> runs, const Row& row, double widest_mean_space = 2) {
    const std::optional<double> mean = mean_space(runs, row);
    return mean && *mean > widest_mean_space;
}

// Whether the row is set out as a table's row, its spaces on average wider than four of
// its sizes: wider than TeX stretches the spaces of the loosest line of a narrow column
// (multicol's, set with a tolerance near the worst).
bool set_out_as_table_row(std::span<const TextRun> runs, const Row& row) {
    constexpr double kWidestLooseSpace = 4;
    const std::optional<double> mean = mean_space(runs, row);
    return mean && *mean > kWidestLooseSpace;
}

// Whether `row` lines up with `last`, a loose row (its spaces on average wider than a
// size), only at their right ends and begins right of its middle: the next line of the
// last cell of a table's row, set in one string with the row's other cells, which the
// row reads apart from.
bool next_line_of_last_cell(std::span<const TextRun> runs, const Row& last, const Row& row, double o) {
    constexpr double kLooseSpace = 1;
    const std::optional<double> mean = mean_space(runs, last);
    const geom::Rect& a = last.box;
    const geom::Rect& b = row.box;
    return mean && *mean > kLooseSpace && std::fabs(a.x1 - b.x1) < o && b.x0 > (a.x0 + a.x1) / 2;
}

// How far apart, in sizes, two runs of a row stand at least where a table's column
// begins between them: a table's gutter, twice the space beside a cell, where the widest
// word space of justified text stays near half a size.
constexpr double kColumnGap = 1.1;

// The fewest rows whose cells start at one place that make it the start of a column.
constexpr std::size_t kFewestColumnRows = 3;

// How close, in points, the cells of one column start (TeX starts them at one place).
constexpr double kSameColumnPlace = 0.1;

// Where run p begins, after run m on its line, a cell of a column standing apart from
// the cell before it.
bool after_column_gap(const TextRun& m, const TextRun& p) {
    return p.bbox.x0 - m.bbox.x1 >= kColumnGap * larger(m.size, p.size) && !leader_dots(m) && !leader_dots(p);
}

// Where the cell that run `i` of the row begins ends: the right edge of its last run
// before the next gutter of the row, or of the row's last.
double cell_end(std::span<const TextRun> runs, const std::vector<std::size_t>& row, std::size_t i) {
    double end = runs[row[i]].bbox.x1;
    for (std::size_t k = i + 1; k < row.size() && !after_column_gap(runs[row[k - 1]], runs[row[k]]); ++k)
        end = std::max(end, runs[row[k]].bbox.x1);
    return end;
}

// Which edge of a cell lines up down a table's column: the left one of a column set flush
// left, the right one of a column set flush right (its figures, a right-aligned name).
enum class CellEdge { Start, End };

// The place of the cell run `i` of the row begins, by the edge given.
double cell_place(std::span<const TextRun> runs, const std::vector<std::size_t>& row, std::size_t i, CellEdge edge) {
    return edge == CellEdge::Start ? runs[row[i]].bbox.x0 : cell_end(runs, row, i);
}

// Where the cells after a gutter begin (or end) in the row, the row before it in `rows`
// counted where it ends on the row's baseline left of it (a gap too wide for one row of text).
std::vector<double> cells_after_gutters(std::span<const TextRun> runs, std::span<const Row> rows, std::size_t at,
                                        CellEdge edge) {
    const std::vector<std::size_t>& row = rows[at].runs;
    std::vector<double> cells;
    if (at > 0) {
        const TextRun& before = runs[rows[at - 1].runs.back()];
        const TextRun& first = runs[row.front()];
        if (runs_aligned(before, first) && on_baseline(before, first) && after_column_gap(before, first))
            cells.push_back(cell_place(runs, row, 0, edge));
    }
    for (std::size_t i = 1; i < row.size(); ++i)
        if (after_column_gap(runs[row[i - 1]], runs[row[i]])) cells.push_back(cell_place(runs, row, i, edge));
    return cells;
}

// The places where the columns of a table start (or end, by `edge`): where cells begin
// (or end) after a gutter in rows of three cells or more, in at least three of `rows` at
// one place. A line of text has a word begin at the same place after a wide gap in no
// more than a row or two, and a list sets its labels and their text two to a row: an item
// reads with its label. A cell parted from its row's string, a row of its own after the
// cell before it on its line, marks its column's place alone. A row spread into cells
// reads as a row of cells already and marks no column.
std::vector<double> column_places(std::span<const TextRun> runs, std::span<const Row> rows, CellEdge edge) {
    constexpr std::size_t kFewestGutters = 2;
    std::vector<std::pair<double, std::size_t>> starts;  // a place, and a row whose cell starts there
    for (std::size_t at = 0; at < rows.size(); ++at) {
        if (spread_into_cells(runs, rows[at])) continue;
        const std::vector<double> cells = cells_after_gutters(runs, rows, at, edge);
        if (cells.size() < (rows[at].cell ? 1 : kFewestGutters)) continue;
        for (double x : cells) starts.emplace_back(x, at);
    }
    std::ranges::sort(starts);
    std::vector<double> columns;
    for (std::size_t first = 0; first < starts.size();) {
        std::size_t end = first;
        std::unordered_set<std::size_t> rows_there;
        while (end < starts.size() && starts[end].first - starts[first].first < kSameColumnPlace)
            rows_there.insert(starts[end++].second);
        if (rows_there.size() >= kFewestColumnRows) columns.push_back(starts[first].first);
        first = end;
    }
    return columns;
}

// The places where a table's columns start and where its columns set flush right end.
struct ColumnPlaces {
    std::vector<double> starts, ends;
};

// Whether a place lies within kSameColumnPlace right of one of the columns'.
bool at_column_place(std::span<const double> places, double x) {
    return std::ranges::any_of(places, [&](double c) { return x >= c && x - c < kSameColumnPlace; });
}

// Whether run `i` of the row, after the run before it, begins a cell in one of the
// table's columns: it starts where a column starts, or its cell ends where a column ends.
bool begins_column(std::span<const TextRun> runs, const ColumnPlaces& columns, const std::vector<std::size_t>& row,
                   std::size_t i) {
    return after_column_gap(runs[row[i - 1]], runs[row[i]]) &&
           (at_column_place(columns.starts, runs[row[i]].bbox.x0) || at_column_place(columns.ends, cell_end(runs, row, i)));
}

// Whether a word reads as a list item's label (below).
bool is_item_label(std::string_view word);

// A row of two cells parted by one gutter: where its first cell starts and ends, and
// where its second starts.
struct TwoCells {
    std::size_t row = 0;
    double first_start = 0, first_end = 0, second_start = 0;
};

// The row's two cells where one gutter parts it, and its first cell is a label set in the
// text's size or larger that is neither a list item's label nor a number: a code line's
// number is set smaller than its code, a listing's in any size is figures alone, and a
// list's label is a number, a letter or a sign closed or enclosed.
std::optional<TwoCells> two_cells(std::span<const TextRun> runs, std::span<const Row> rows, std::size_t at) {
    constexpr double kRounding = 0.02;
    const Row& row = rows[at];
    if (row.cell || spread_into_cells(runs, row)) return std::nullopt;
    std::optional<std::size_t> gutter;
    for (std::size_t i = 1; i < row.runs.size(); ++i) {
        if (!after_column_gap(runs[row.runs[i - 1]], runs[row.runs[i]])) continue;
        if (gutter) return std::nullopt;
        gutter = i;
    }
    if (!gutter) return std::nullopt;
    std::string label;
    double label_size = NAN, text_size = NAN, start = INFINITY, end = -INFINITY;
    for (std::size_t i = 0; i < row.runs.size(); ++i) {
        const TextRun& r = runs[row.runs[i]];
        if (i < *gutter) {
            label += r.text;
            label_size = larger(label_size, r.size);
            start = std::min(start, r.bbox.x0);
            end = std::max(end, r.bbox.x1);
        } else {
            text_size = larger(text_size, r.size);
        }
    }
    const std::string_view word = base::trim_white_space(label);
    const bool figures = !word.empty() && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
    if (word.empty() || figures || is_item_label(word) || !(label_size >= (1 - kRounding) * text_size))
        return std::nullopt;
    return TwoCells{at, start, end, runs[row.runs[*gutter]].bbox.x0};
}

// Where the second column of a table of two columns starts whose first is set flush
// right (names or commands, each explained or shown beside it): in three rows or more a
// gutter parts a label ending at one place from a cell starting at one place, the labels
// start at more than one place, and no other row of the page starts where the second
// column does. The rows of a list item or of a paragraph beside notes in its margin go
// on under their first row where that row's text starts, and a list's labels are read
// with their items (two_cells).
std::vector<double> flush_right_label_columns(std::span<const TextRun> runs, std::span<const Row> rows) {
    constexpr double kSameEdge = 0.5;
    std::vector<TwoCells> pairs;
    for (std::size_t at = 0; at < rows.size(); ++at)
        if (const std::optional<TwoCells> cells = two_cells(runs, rows, at)) pairs.push_back(*cells);
    std::vector<double> columns;
    for (const TwoCells& pair : pairs) {
        if (at_column_place(columns, pair.second_start)) continue;
        const auto same_table = [&](const TwoCells& other) {
            return std::fabs(other.first_end - pair.first_end) < kSameColumnPlace &&
                   std::fabs(other.second_start - pair.second_start) < kSameColumnPlace;
        };
        std::unordered_set<std::size_t> table_rows;
        bool ragged_left = false;
        for (const TwoCells& other : pairs) {
            if (!same_table(other)) continue;
            table_rows.insert(other.row);
            ragged_left = ragged_left || std::fabs(other.first_start - pair.first_start) >= kSameColumnPlace;
        }
        const auto starts_there = [&](std::size_t at) {
            return !table_rows.contains(at) && std::fabs(rows[at].box.x0 - pair.second_start) < kSameEdge;
        };
        bool other_row_there = false;
        for (std::size_t at = 0; at < rows.size() && !other_row_there; ++at) other_row_there = starts_there(at);
        if (table_rows.size() >= kFewestColumnRows && ragged_left && !other_row_there)
            columns.push_back(pair.second_start);
    }
    return columns;
}

// The rows with each cell of a table's column standing apart from the cells before it
// in its row: the option name of a table of options apart from its type, its default
// and its description, a command of a two-column table apart from what it does. A row
// spread into cells stays one row of cells. A cell its string was parted into keeps
// apart the cells after it on its row where a column begins (a cell in another face
// drawn by a string of its own), each a cell as well.
std::vector<Row> cells_apart(std::span<const TextRun> runs, std::vector<Row> rows) {
    ColumnPlaces columns{column_places(runs, rows, CellEdge::Start), column_places(runs, rows, CellEdge::End)};
    std::ranges::copy(flush_right_label_columns(runs, rows), std::back_inserter(columns.starts));
    if (columns.starts.empty() && columns.ends.empty()) return rows;
    std::vector<Row> out;
    out.reserve(rows.size());
    for (Row& row : rows) {
        if (spread_into_cells(runs, row)) {
            out.push_back(std::move(row));
            continue;
        }
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            add_to_rows(runs, out, row.runs[i], i > 0 && !begins_column(runs, columns, row.runs, i));
            out.back().cell = out.back().cell || row.cell;
        }
    }
    return out;
}

// Where the lines of the page's text end together: each end that three rows or more share
// to `same_end` (a tenth of a point), each row a line of text many words long (the right
// edge of a justified column; not where the numbers of a listing's lines end). Lines of
// code, every run of them in a typewriter face, that happen to be as long as each other
// share no end where `code` is Apart.
enum class CodeRows : std::uint8_t { Counted, Apart };

std::vector<double> shared_row_ends(std::span<const TextRun> runs, std::span<const Row> rows, CodeRows code,
                                    double same_end) {
    constexpr double kLineOfText = 20;  // sizes wide at least
    const auto line_of_text = [&](const Row& row) {
        const bool code_row = std::ranges::all_of(row.runs, [&](std::size_t index) {
            return font_family_class(runs[index].base_font) == StandardFamily::Courier;
        });
        return row.box.x1 - row.box.x0 > kLineOfText * std::max(runs[row.main].size, 1.0) &&
               !(code == CodeRows::Apart && code_row);
    };
    std::vector<double> ends;
    for (const Row& row : rows) {
        const auto shared = [&](double e) { return std::fabs(e - row.box.x1) < same_end; };
        if (!line_of_text(row) || std::ranges::any_of(ends, shared)) continue;
        const auto sharing = std::ranges::count_if(
            rows, [&](const Row& r) { return line_of_text(r) && std::fabs(r.box.x1 - row.box.x1) < same_end; });
        if (static_cast<std::size_t>(sharing) >= kFewestColumnRows) ends.push_back(row.box.x1);
    }
    return ends;
}

// A note set in the margin: where its last row so far stands and the run it was set in.
struct MarginNote {
    double left = 0;
    double baseline = 0;
    std::size_t run = 0;
};

// Whether the row goes on with one of the margin's notes: all of it in the margin past an
// edge where the page's justified rows end, starting where the note's rows start, in its
// face and less than one and a half of its size under its last row ("description" and
// "1997/12/01" under "New", each on a baseline of its own beside the text's).
std::optional<std::size_t> note_row_goes_on(std::span<const TextRun> runs, std::span<const double> ends,
                                            std::span<const MarginNote> notes, const Row& row) {
    constexpr double kSameLeft = 0.25;  // points
    constexpr double kNextLine = 1.5;   // sizes
    const TextRun& r = runs[row.main];
    const double o = std::max(r.size, 1.0);
    if (!std::ranges::any_of(ends, [&](double e) { return row.box.x0 > e + 0.5 * o; })) return std::nullopt;
    for (std::size_t i = notes.size(); i-- > 0;) {
        const MarginNote& n = notes[i];
        const double below = n.baseline - r.baseline;
        if (std::fabs(row.box.x0 - n.left) < kSameLeft && below > 0 && below < kNextLine * o &&
            same_run_style(runs[n.run], r))
            return i;
    }
    return std::nullopt;
}

// The rows with a note set in the margin beside a row read apart from it: a piece in a face
// of its own that begins past the edge where the page's justified rows end, more than
// half a size after the row's text, which ends at that edge ("declaration" and the note
// "New" beside it, 11 pt into the margin), and the note's rows under it, set beside the
// next rows of text. The note reads as a paragraph of its own, after the page's other
// rows, so that the paragraph it stood beside reads on past it.
std::vector<Row> margin_notes_apart(std::span<const TextRun> runs, std::vector<Row> rows) {
    constexpr double kAtEdge = 0.25;  // points
    // Code set as long as other code leaves no margin beside it.
    const std::vector<double> ends = shared_row_ends(runs, rows, CodeRows::Apart);
    if (ends.empty()) return rows;
    std::vector<Row> out, notes;
    std::vector<MarginNote> stacks;
    out.reserve(rows.size());
    for (Row& row : rows) {
        if (const std::optional<std::size_t> stack = note_row_goes_on(runs, ends, stacks, row)) {
            stacks[*stack].baseline = runs[row.main].baseline;
            row.margin_note = true;
            notes.push_back(std::move(row));
            continue;
        }
        std::size_t note = 0;
        for (std::size_t i = 1; i < row.runs.size() && note == 0; ++i) {
            const TextRun& m = runs[row.runs[i - 1]];
            const TextRun& p = runs[row.runs[i]];
            const bool text_at_edge = std::ranges::any_of(ends, [&](double e) {
                return std::fabs(m.bbox.x1 - e) < kAtEdge && p.bbox.x0 > e + 0.5 * larger(m.size, p.size);
            });
            if (text_at_edge && !same_run_style(m, p) && !base::trim_white_space(p.text).empty()) note = i;
        }
        if (note == 0) {
            out.push_back(std::move(row));
            continue;
        }
        const TextRun& head = runs[row.runs[note]];
        stacks.push_back({head.bbox.x0, head.baseline, row.runs[note]});
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            if (i == note) add_to_rows(runs, notes, row.runs[i], false);
            else add_to_rows(runs, i < note ? out : notes, row.runs[i], i != 0);
        }
        notes.back().margin_note = true;
        out.back().cell = row.cell;
    }
    std::ranges::move(notes, std::back_inserter(out));
    return out;
}

// Whether a word reads as a list item's label: a bullet or dash standing alone, a
// number, a roman numeral or one letter closed by "." or ")" ("2.", "iv)", "B."), or
// set in parentheses, a letter there in lower case ("(a)", "(iv)", "(3)"; "(D)" is a
// node in a listing), or a number in brackets ("[12]").
bool is_item_label(std::string_view word) {
    const std::u32string chars = base::decode_utf8(word);
    if (chars.size() == 1) {
        const char32_t c = chars[0];
        const bool dash = c == U'-' || (c >= 0x2010 && c <= 0x2015);
        const bool bullet = c == U'*' || (c >= 0x2022 && c <= 0x2043) || c == 0x2217 || c == 0x2219 || c == 0x22C6 ||
                            (c >= 0x25A0 && c <= 0x25FF);
        return dash || bullet;
    }
    if (chars.size() < 2) return false;
    const char32_t open = chars.front(), close = chars.back();
    const bool enclosed = (open == U'(' && close == U')') || (open == U'[' && close == U']');
    if (!enclosed && close != U'.' && close != U')') return false;
    const std::u32string_view core(chars.data() + (enclosed ? 1 : 0), chars.size() - (enclosed ? 2 : 1));
    if (core.empty() || core.size() > 4) return false;
    const auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const auto roman = [](char32_t c) { return std::u32string_view(U"ivxlcIVXLC").find(c) != std::u32string_view::npos; };
    const auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
    if (std::ranges::all_of(core, digit)) return true;
    if (open == U'[') return false;
    const bool letters = std::ranges::all_of(core, roman) || (core.size() == 1 && letter(core[0]));
    return letters && (open != U'(' || core[0] >= U'a');
}

// The first word of a text, when more text follows it.
std::optional<std::string_view> word_before_more(std::string_view text) {
    const std::string_view trimmed_text = base::trim_white_space(text);
    std::size_t end = 0;
    while (end < trimmed_text.size() && !base::is_white_space(base::decode_utf8(trimmed_text, end).c))
        end += base::decode_utf8(trimmed_text, end).length;
    if (end >= trimmed_text.size()) return std::nullopt;
    return trimmed_text.substr(0, end);
}

// Whether the row begins with a list item's label and has text after it.
bool begins_with_item_label(std::span<const TextRun> runs, const Row& row) {
    const std::string text = row_text(runs, row);
    const std::optional<std::string_view> word = word_before_more(text);
    return word && is_item_label(*word);
}

// Whether a word numbers a section: numbers joined by dots ("2", "1.2", "2.3.1"), or an
// appendix's capital before them ("A.1"). groff's ms macros end the number with a dot
// ("2.2.", "2.2.1."); one number and a dot ("2.") labels a list item instead.
bool is_section_number(std::string_view word) {
    if (word.ends_with('.') && word.find('.') + 1 < word.size()) word.remove_suffix(1);
    if (word.empty() || word.back() == '.') return false;
    const bool appendix = word.size() >= 3 && word[0] >= 'A' && word[0] <= 'Z' && word[1] == '.';
    const std::string_view numbers = appendix ? word.substr(2) : word;
    bool after_dot = true;
    for (char c : numbers) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && (c != '.' || after_dot)) return false;
        after_dot = !digit;
    }
    return true;
}

// Whether a run is set in an upright or italic roman face without small capitals, as
// running text is.
bool in_roman_text_face(const TextRun& run) {
    return font_family_class(run.base_font) == StandardFamily::Times && !small_caps_font_name(run.base_font);
}

// Whether a run is set in a bold face, by the font's own flags or its TeX name ("CMBX12").
bool set_in_bold(const TextRun& run) {
    if (run.bold) return true;
    const std::optional<StandardFace> tex = tex_font_face(run.base_font);
    return tex && tex->bold;
}

// Whether a run is set in an italic or slanted face, by its flags or its TeX name.
bool set_in_italic(const TextRun& run) {
    if (run.italic) return true;
    const std::optional<StandardFace> tex = tex_font_face(run.base_font);
    return tex && tex->italic;
}

// Whether every run of the row that shows more than white space is set in bold.
bool all_bold(std::span<const TextRun> runs, const Row& row) {
    return std::ranges::all_of(row.runs, [&](std::size_t index) {
        return base::trim_white_space(runs[index].text).empty() || set_in_bold(runs[index]);
    });
}

// Whether every run of the row that shows more than white space is set in italic.
bool all_italic(std::span<const TextRun> runs, const Row& row) {
    return std::ranges::all_of(row.runs, [&](std::size_t index) {
        return base::trim_white_space(runs[index].text).empty() || set_in_italic(runs[index]);
    });
}

// Whether the row is set wholly in the face of the heading `heading`: in bold where that
// is bold, else in italic.
bool in_face_of_heading(std::span<const TextRun> runs, const Row& heading, const Row& row) {
    return all_bold(runs, heading) ? all_bold(runs, row) : all_italic(runs, row);
}

// Whether the row is set as a numbered heading: a section number and text after it, in
// bold, or wholly in italic as the subsections of some classes are (the text's own
// size, upright text under it).
bool numbered_heading(std::span<const TextRun> runs, const Row& row) {
    if (!all_bold(runs, row) && !all_italic(runs, row)) return false;
    const std::string text = row_text(runs, row);
    const std::optional<std::string_view> word = word_before_more(text);
    return word && is_section_number(*word);
}

// Whether a numbered heading on a line of its own stands between the paragraph being
// built and the row: the row is one, set more than one and a half of its size below the
// row before, or the paragraph is one and the row is not set in its face. A heading of
// two rows reads whole; a bold word beginning an ordinary row leaves it in its paragraph.
bool numbered_heading_between(std::span<const TextRun> runs, const Building& building, const Row& row) {
    const TextRun& l = runs[building.last.main];
    const TextRun& v = runs[row.main];
    const bool spaced = l.baseline - v.baseline > 1.5 * larger(l.size, v.size);
    if (spaced && numbered_heading(runs, row)) return true;
    return numbered_heading(runs, building.first) && in_face_of_heading(runs, building.first, building.last) &&
           !in_face_of_heading(runs, building.first, row);
}

// How far left of an item's text its label may hang, in sizes.
constexpr double kWidestHang = 3;

// Whether a row that begins with a label hangs it left of the text of another row:
// by more than half a size and no more than three, in the same size.
bool label_hangs_left_of(std::span<const TextRun> runs, const Row& label, const Row& text) {
    const TextRun& l = runs[label.main];
    const TextRun& t = runs[text.main];
    const double s_max = larger(l.size, t.size);
    const double indent = text.box.x0 - label.box.x0;
    return indent > 0.5 * s_max && indent <= kWidestHang * s_max && std::fabs(l.size - t.size) < 0.1 * s_max;
}

// Whether the row opens with the label of a description list's item: a phrase of up to
// six words in a bold roman face, in the row's size, the row going on beside it in the
// roman of its text ("Derived Work Any work that …", "Current Maintainer A person …").
bool begins_with_bold_label(std::span<const TextRun> runs, const Row& row) {
    constexpr std::size_t kMostLabelWords = 6;
    const auto shows = [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); };
    const auto in_label_face = [&](const TextRun& r) {
        return in_roman_text_face(r) && !detail::math_font_name(r.base_font) && set_in_bold(r) &&
               std::fabs(r.size - runs[row.main].size) < 0.1 * r.size;
    };
    std::string label;
    auto at = std::ranges::find_if(row.runs, shows);
    for (; at != row.runs.end() && (!shows(*at) || in_label_face(runs[*at])); ++at) label += runs[*at].text + ' ';
    if (label.empty() || at == row.runs.end()) return false;
    const TextRun& text = runs[*at];
    const bool has_letter = std::ranges::any_of(base::decode_utf8(text.text),
                                                [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; });
    std::size_t words = 0;
    bool in_word = false;
    for (char c : label) {
        const bool white = base::is_white_space(static_cast<unsigned char>(c));
        words += !white && !in_word ? 1 : 0;
        in_word = !white;
    }
    return in_roman_text_face(text) && !set_in_bold(text) && has_letter && words <= kMostLabelWords;
}

// Whether `row` is the second row of a list item whose first row is `first`: the first
// row begins with a label (a list's sign or number, or a description list's bold phrase)
// hanging left of the row, reaches as far right as it, and the two are one line apart.
bool hangs_over(std::span<const TextRun> runs, const Row& first, const Row& row) {
    const double s_max = larger(runs[first.main].size, runs[row.main].size);
    const double d = runs[first.main].baseline - runs[row.main].baseline;
    return label_hangs_left_of(runs, first, row) && first.box.x1 > row.box.x1 - s_max && d > 0.8 * s_max &&
           d < 1.5 * s_max && (begins_with_item_label(runs, first) || begins_with_bold_label(runs, first));
}

// Whether `row` may be the second row of a tagged paragraph whose first row `first` opens
// with its tag: the first row starts left of it by more than half a size and up to eight
// (a tag of any word, "-H", hung out of the paragraph's indent), in its size, reaches as
// far right, and stands a line over it.
bool tag_hangs_over(std::span<const TextRun> runs, const Row& first, const Row& row) {
    constexpr double kWidestTagIndent = 8;  // sizes
    const TextRun& f = runs[first.main];
    const TextRun& s = runs[row.main];
    const double size = larger(f.size, s.size);
    const double indent = row.box.x0 - first.box.x0;
    const double d = f.baseline - s.baseline;
    return size > 0 && indent > 0.5 * size && indent <= kWidestTagIndent * size && std::fabs(f.size - s.size) < 0.1 * size &&
           first.box.x1 > row.box.x1 - size && d > 0.8 * size && d < 1.5 * size;
}

// Whether the row is a list item's label and nothing else.
bool label_alone(std::span<const TextRun> runs, const Row& row) {
    return is_item_label(base::trim_white_space(row_text(runs, row)));
}

// Whether the row opens the next item of a list: it begins with a label, or is one,
// where the paragraph's first row has its own (a wider number set right-aligned begins
// up to a size further left, the item's text a label's width further right), or hung
// left of the rows of the item before it, or the paragraph is a label alone (a table's
// cell of one sign, the row below beginning with another or being one), or it begins
// further left of the paragraph than a label hangs (the next row of a table whose
// first cell is a sign), or it opens a list under a paragraph of text: it stands right
// of the paragraph's left edge, whose first row begins with no label (a short item
// centred on the paragraph's last row by chance is no row of it).
bool opens_next_item(std::span<const TextRun> runs, const Building& building, const Row& row) {
    const Row& first = building.first;
    if (!label_alone(runs, row) && !begins_with_item_label(runs, row)) return false;
    if (building.paragraph.rows.size() == 1 && label_alone(runs, first)) return true;
    const double o = std::max(larger(runs[first.main].size, runs[row.main].size), 1.0);
    if (building.paragraph.bbox.x0 - row.box.x0 > kWidestHang * o) return true;
    if (row.box.x0 - building.paragraph.bbox.x0 > 0.5 * o && !label_alone(runs, first) &&
        !begins_with_item_label(runs, first))
        return true;
    const double shift = row.box.x0 - first.box.x0;
    if (shift > -o && shift < 0.5 * o && begins_with_item_label(runs, first)) return true;
    return building.paragraph.rows.size() >= 2 && label_hangs_left_of(runs, row, building.last);
}

// How a row's right end stands among the rows of its column that `in_column` picks:
// one of them running further, some ending where it does within `o` and none further,
// or none there (all shorter, or no such rows).
enum class ColumnEdge { OneRunsFurther, AtEdge, NoneEndsThere };

template <typename InColumn>
ColumnEdge column_edge(std::span<const Row> rows, const Row& row, double o, InColumn in_column) {
    bool matched = false;
    for (const Row& other : rows) {
        if (other.runs.front() == row.runs.front() || !in_column(other)) continue;
        if (other.box.x1 - row.box.x1 >= o) return ColumnEdge::OneRunsFurther;
        matched = matched || std::fabs(other.box.x1 - row.box.x1) < o;
    }
    return matched ? ColumnEdge::AtEdge : ColumnEdge::NoneEndsThere;
}

// The fewest sizes a column of text is wide.
constexpr double kNarrowestColumn = 8;

// Whether the row, starting in the column whose rows `in_column` picks, runs across the
// gutter to the edge of the columns right of it: rows of text that `along` picks, each
// at least a column wide, start right of that column's widest row, some of them end
// where the row does, within `o`, and none runs further. A column of labels or line
// numbers is no column of text, nor a page number a row of one. TeX sets a footnote
// under text in columns as wide as all of them.
template <typename InColumn, typename Along>
bool across_the_columns(std::span<const Row> rows, const Row& row, double o, InColumn in_column, Along along) {
    std::optional<double> left, column_end;
    for (const Row& other : rows) {
        if (other.runs.front() == row.runs.front() || !in_column(other)) continue;
        left = std::min(left.value_or(other.box.x0), other.box.x0);
        column_end = std::max(column_end.value_or(other.box.x1), other.box.x1);
    }
    if (!column_end || !(*column_end - *left >= kNarrowestColumn * o) || !(row.box.x0 < *column_end)) return false;
    const auto right_of_it = [&](const Row& other) {
        return other.box.x0 > *column_end && other.box.x1 - other.box.x0 >= kNarrowestColumn * o && along(other);
    };
    return column_edge(rows, row, o, right_of_it) == ColumnEdge::AtEdge;
}

// Whether the row runs across its column, at least eight of its sizes long: other rows
// of its size that start where it does or where `below` does, the column's edge, end
// where it does, within `o`, and none runs further (a full row of justified text, not a
// line of code or a label among shorter or longer ones). A row that no other row of its
// size but `below` reaches (a footnote under the text, among shorter notes) is measured
// against the rows of any size that start at the column's edge, or, where all of those
// end short of it, against the columns right of that one: TeX sets a footnote as wide
// as the text above it.
bool full_row(std::span<const TextRun> runs, std::span<const Row> rows, const Row& row, const Row& below, double o) {
    const TextRun& r = runs[row.main];
    if (!(row.box.x1 - row.box.x0 >= kNarrowestColumn * o)) return false;
    const double left = below.box.x0;
    const auto along_row = [&](const Row& other) {
        return other.runs.front() != below.runs.front() &&
               detail::same_angle(run_angle_degrees(runs[other.main]), run_angle_degrees(r));
    };
    const auto of_its_size = [&](const Row& other) {
        return (std::fabs(other.box.x0 - row.box.x0) < o || std::fabs(other.box.x0 - left) < o) &&
               std::fabs(runs[other.main].size - r.size) < 0.01 * r.size && along_row(other);
    };
    const auto from_the_edge = [&](const Row& other) { return std::fabs(other.box.x0 - left) < o && along_row(other); };
    const ColumnEdge edge = column_edge(rows, row, o, of_its_size);
    if (edge != ColumnEdge::NoneEndsThere) return edge == ColumnEdge::AtEdge;
    const ColumnEdge at_the_edge = column_edge(rows, row, o, from_the_edge);
    if (at_the_edge != ColumnEdge::NoneEndsThere) return at_the_edge == ColumnEdge::AtEdge;
    return across_the_columns(rows, row, o, from_the_edge, along_row);
}

// Whether the paragraph being built is a numbered heading on a row of its own over `row`:
// its one row opens with a section number in bold, ends short of running across its
// column (a remark in roman type may close it, as "(globally)"), and the row under it,
// opening in another weight, stands more than one and a half sizes below it. A heading
// run in to its text fills its first row, so its text goes on with it.
bool numbered_heading_row_over(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                               const Row& row) {
    if (building.paragraph.rows.size() != 1) return false;
    const Row& heading = building.last;
    const auto shows = [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); };
    const auto first = std::ranges::find_if(heading.runs, shows);
    const auto below = std::ranges::find_if(row.runs, shows);
    if (first == heading.runs.end() || below == row.runs.end() || !set_in_bold(runs[*first]) || set_in_bold(runs[*below]))
        return false;
    const std::optional<std::string_view> number = word_before_more(runs[*first].text);
    if (!number || !is_section_number(*number)) return false;
    const TextRun& l = runs[heading.main];
    const TextRun& v = runs[row.main];
    const double o = std::max(larger(l.size, v.size), 1.0);
    return l.baseline - v.baseline > 1.5 * o && !full_row(runs, rows, heading, row, o);
}

// Whether `row` is the second row of a numbered heading TeX broke over two lines, under
// `heading`, its first: that row opens with the section number, ends in a hyphen
// or at the edge of the text its column's rows start at, and `row`, a line under it in
// its size and weight (a name in a bold sans among bold roman) and numbering nothing
// itself, starts where the title after the
// number does (more than half a size right of the number, no more than the number's
// letters and two sizes of white). Text under a heading starts at the column's edge or
// a paragraph's indent, in the text's own face.
bool hangs_under_heading_title(std::span<const TextRun> runs, std::span<const Row> rows, const Row& heading,
                               const Row& row) {
    constexpr double kWidestNumberWhite = 2;
    const TextRun& h = runs[heading.main];
    const TextRun& v = runs[row.main];
    if (!(std::fabs(h.size - v.size) < 0.01 * h.size) || !numbered_heading(runs, heading) ||
        !in_face_of_heading(runs, heading, row) || numbered_heading(runs, row))
        return false;
    const double o = std::max(h.size, 1.0);
    const double d = h.baseline - v.baseline;
    if (!(d > 0.8 * o && d < 1.5 * o)) return false;
    const std::string text = row_text(runs, heading);
    const std::string_view kept = base::trim_white_space(text);
    const std::optional<std::string_view> number = word_before_more(kept);
    const double indent = row.box.x0 - heading.box.x0;
    if (!number || !(indent > 0.5 * o) ||
        !(indent < (static_cast<double>(base::decode_utf8(*number).size()) + kWidestNumberWhite) * o))
        return false;
    const auto from_its_edge = [&](const Row& other) { return std::fabs(other.box.x0 - heading.box.x0) < o; };
    return kept.ends_with('-') || column_edge(rows, heading, o, from_its_edge) == ColumnEdge::AtEdge;
}

// The size most of the page's letters are set in, its running text's, to a tenth of a point.
double running_text_size(std::span<const TextRun> runs) {
    std::map<long, std::size_t> letters;
    for (const TextRun& run : runs)
        if (std::isfinite(run.size)) letters[std::lround(run.size * 10)] += base::decode_utf8(run.text).size();
    const auto most = std::ranges::max_element(letters, {}, [](const auto& entry) { return entry.second; });
    return most == letters.end() ? std::nan("") : static_cast<double>(most->first) / 10;
}

// Whether every run of the row that shows more than white space is `marked` or, for a
// piece of another face in it, `let_in`, and one is marked.
template <typename Marked, typename LetIn>
bool row_marked(std::span<const TextRun> runs, const Row& row, Marked marked, LetIn let_in) {
    bool any = false;
    for (std::size_t index : row.runs) {
        const TextRun& r = runs[index];
        if (base::trim_white_space(r.text).empty()) continue;
        if (marked(r))
            any = true;
        else if (!let_in(r))
            return false;
    }
    return any;
}

// Whether every run of the row that shows more than white space is set in bold or
// larger than the text, and one in bold: a bold heading naming code in its own size.
bool bold_heading_runs(std::span<const TextRun> runs, const Row& row, double text) {
    constexpr double kLarger = 1.15;
    return row_marked(runs, row, set_in_bold, [&](const TextRun& r) { return r.size > kLarger * text; });
}

// Whether a run is set in a face that sets a heading apart from roman text by its
// letters alone: a sans or a small-capitals one (a font whose name says nothing of its
// family is neither).
bool in_heading_typeface(const TextRun& run) {
    if (small_caps_font_name(run.base_font)) return true;
    if (const std::optional<StandardFace> tex = tex_font_face(run.base_font))
        return tex->family == StandardFamily::Helvetica;
    const std::string name = base::ascii_lower(run.base_font);
    return std::ranges::any_of(std::initializer_list<std::string_view>{"sans", "helvet", "arial", "nimbussan"},
                               [&](std::string_view word) { return name.find(word) != std::string::npos; }) &&
           font_family_class(run.base_font) == StandardFamily::Helvetica;
}

// Whether every run of the row that shows more than white space is set in a heading
// typeface, or in a typewriter face for a name of code in it, and one in the typeface.
bool typeface_heading_runs(std::span<const TextRun> runs, const Row& row) {
    return row_marked(runs, row, in_heading_typeface,
                      [](const TextRun& r) { return font_family_class(r.base_font) == StandardFamily::Courier; });
}

// Whether the row's letters, three at least, are all capitals, set in one face in two
// sizes, the smaller under nine tenths of the larger: small capitals drawn as smaller
// capitals of the face, each word's first letter in the text's size ("RESOURCES"),
// where the page has no small-capitals face.
bool in_drawn_small_capitals(std::span<const TextRun> runs, const Row& row) {
    constexpr double kSmaller = 0.9;
    constexpr std::size_t kFewestLetters = 3;
    std::size_t letters = 0;
    double smallest = NAN, largest = NAN;
    const TextRun* face = nullptr;
    for (std::size_t index : row.runs) {
        const TextRun& r = runs[index];
        bool shows_letters = false;
        bool capitals = true;
        base::for_each_utf8(r.text, [&](char32_t c) {
            if (u_isalpha(static_cast<UChar32>(c)) == 0) return;
            shows_letters = true;
            ++letters;
            capitals = capitals && u_isupper(static_cast<UChar32>(c)) != 0;
        });
        if (!shows_letters) continue;
        if (!capitals || (face && r.base_font != face->base_font)) return false;
        face = &r;
        smallest = smaller(smallest, r.size);
        largest = larger(largest, r.size);
    }
    return letters >= kFewestLetters && smallest < kSmaller * largest;
}

// Whether the row is a heading in drawn small capitals on a line of its own over the
// text under it: that row not in such capitals, in the running text's size, more than one
// and a half of the heading's size below it (the space TeX leaves under a heading; a row
// of capitals among the lines of a title block stands closer).
bool drawn_small_capitals_heading(std::span<const TextRun> runs, const Row& row, const Row& below, double running) {
    constexpr double kSpaceUnder = 1.5;
    const TextRun& h = runs[row.main];
    const TextRun& v = runs[below.main];
    double size = 0;
    for (std::size_t index : row.runs) size = larger(size, runs[index].size);
    return in_drawn_small_capitals(runs, row) && !in_drawn_small_capitals(runs, below) &&
           std::fabs(v.size - running) < 0.02 * running && h.baseline - v.baseline > kSpaceUnder * size;
}

// Whether the row is a heading in italic on a line of its own over its text: every run
// italic (a name of code in it in typewriter italic), one in a text face (neither
// typewriter, sans, small capitals, math nor bold) in the running text's size, over a row
// opening in that face upright and in that size at its left edge, more than 1.35 of the
// text's size below it (the white TeX leaves under such a heading; a paragraph's rows
// stand some 1.2 apart). An italic word ending a paragraph's last row, or a row of a
// paragraph set in italic, has the next row a line under it or in italic.
bool italic_heading(std::span<const TextRun> runs, const Row& row, const Row& below, double running) {
    constexpr double kSpaceUnder = 1.35;
    const TextRun& h = runs[row.main];
    const TextRun& v = runs[below.main];
    const auto of_running_size = [&](double other) { return std::fabs(other - running) < 0.02 * running; };
    const auto text_face = [](const TextRun& r) {
        return font_family_class(r.base_font) != StandardFamily::Courier && !in_heading_typeface(r) &&
               !detail::math_font_name(r.base_font) && !set_in_bold(r);
    };
    const auto roman_italic = [&](const TextRun& r) { return text_face(r) && set_in_italic(r); };
    const auto upright = [&](const TextRun& r) { return text_face(r) && !set_in_italic(r); };
    const TextRun& opening = runs[below.runs.front()];
    const auto in_text_size = [&](const TextRun& r) { return roman_italic(r) && of_running_size(r.size); };
    return row_marked(runs, row, in_text_size, set_in_italic) && upright(opening) && of_running_size(opening.size) &&
           std::fabs(below.box.x0 - row.box.x0) < 0.5 * running && h.baseline - v.baseline > kSpaceUnder * running;
}

// The heading face the row is set in: in bold (pieces of it larger than the running
// text instead), or every run clearly larger than the running text and than the rows either side of it (by more
// than code or a footnote is smaller than text), or in capitals drawn in two sizes with a
// heading's space under them (drawn_small_capitals_heading), or in italic on a line of its
// own with such space under it (italic_heading), or in a sans or small-capitals face,
// the running text's size or larger, over running text in a roman face (the first row
// under it not in its face, a heading taking up to three rows, with roman text in it
// and not opening in the typeface, as the last row of a heading run in to its text does).
std::optional<HeadingFace> heading_face(std::span<const TextRun> runs, const Row& row, const Row* before,
                                        std::span<const Row> below, double running) {
    constexpr double kClearlyLarger = 1.3;
    constexpr std::size_t kLongestHeading = 3;
    const auto size_of = [&](const Row* other) { return other ? runs[other->main].size : std::nan(""); };
    const double size = runs[row.main].size;
    if (bold_heading_runs(runs, row, running)) return HeadingFace{HeadingMark::Bold, size, running};
    const Row* after = below.empty() ? nullptr : &below.front();
    const double text = larger(larger(size_of(after), size_of(before)), running);
    if (!after) return std::nullopt;
    const bool larger_than_text = std::ranges::all_of(row.runs, [&](std::size_t index) {
        return base::trim_white_space(runs[index].text).empty() || runs[index].size > kClearlyLarger * text;
    });
    if (larger_than_text) return HeadingFace{HeadingMark::Larger, size, text};
    if (drawn_small_capitals_heading(runs, row, *after, running)) return HeadingFace{HeadingMark::Capitals, size, text};
    if (italic_heading(runs, row, *after, running)) return HeadingFace{HeadingMark::Italic, size, text};
    if (!typeface_heading_runs(runs, row)) return std::nullopt;
    const std::span<const Row> near = below.first(std::min(below.size(), kLongestHeading));
    const auto text_row = std::ranges::find_if(near, [&](const Row& r) { return !typeface_heading_runs(runs, r); });
    const auto of_running_size = [&](double other) { return std::fabs(other - running) < 0.02 * running; };
    const auto roman_text = [&](const Row& r) {
        return std::ranges::any_of(r.runs, [&](std::size_t index) {
            return in_roman_text_face(runs[index]) && !base::trim_white_space(runs[index].text).empty();
        });
    };
    const auto run_in = [&](const Row& r) { return in_heading_typeface(runs[r.runs.front()]); };
    if (text_row != near.end() && roman_text(*text_row) && !run_in(*text_row) &&
        of_running_size(runs[text_row->main].size) && (of_running_size(size) || size > running))
        return HeadingFace{HeadingMark::Typeface, size, text};
    return std::nullopt;
}

// Whether a row is set in a heading's face: in its bold or its typeface, if it has
// one, and its size or larger.
bool in_heading_face(std::span<const TextRun> runs, const HeadingFace& face, const Row& row) {
    const bool marked = face.mark == HeadingMark::Bold       ? bold_heading_runs(runs, row, face.text)
                        : face.mark == HeadingMark::Typeface ? typeface_heading_runs(runs, row)
                        : face.mark == HeadingMark::Capitals ? in_drawn_small_capitals(runs, row)
                        : face.mark == HeadingMark::Italic   ? all_italic(runs, row)
                                                             : true;
    return marked && runs[row.main].size > 0.95 * face.size;
}

// Whether the row's text ends as a sentence or a clause does, in ".", ",", ";" or ":".
bool ends_in_stop(std::span<const TextRun> runs, const Row& row) {
    const std::string text = row_text(runs, row);
    const std::string_view kept = base::trim_white_space(text);
    return !kept.empty() && std::string_view(".,;:").find(kept.back()) != std::string_view::npos;
}

// The face of a heading that starts at rows[at]: a row set apart from the row before it,
// more than one and a half sizes below it and further than the paragraph's own rows are
// apart, in a heading face, short of running across its column (unless its typeface
// alone sets it apart: the rows under it in that face read with it) and not ending as a
// sentence does. Right under a heading in another face (a subsection's under a
// section's), or in a heading typeface at the top of a column, it needs no space above.
// A bold word beginning an ordinary row, a bold paragraph's full row or sentence, the
// rows of double-spaced text and a heading's own next row, in its face and under its
// first, stay.
std::optional<HeadingFace> heading_apart(std::span<const TextRun> runs, std::span<const Row> rows,
                                         const Building* building, std::size_t at, double running) {
    const Row& row = rows[at];
    const TextRun& v = runs[row.main];
    const double o = std::max(v.size, 1.0);
    const bool under_heading = building && building->heading && !in_heading_face(runs, *building->heading, row);
    if (building && !under_heading) {
        const TextRun& l = runs[building->last.main];
        const double d = l.baseline - v.baseline;
        const bool in_new_column = d < 0 && typeface_heading_runs(runs, row);
        if (!in_new_column && !(d > 1.5 * larger(l.size, v.size))) return std::nullopt;
        if (!in_new_column && building->pitch && *building->pitch > 0 && !(d > 1.2 * *building->pitch))
            return std::nullopt;
        if (building->heading && in_heading_face(runs, *building->heading, row) &&
            std::fabs(building->last.box.x0 - row.box.x0) < o)
            return std::nullopt;
    }
    const std::optional<HeadingFace> face =
        heading_face(runs, row, building ? &building->last : nullptr, rows.subspan(at + 1), running);
    if (!face || ends_in_stop(runs, row)) return std::nullopt;
    if (face->mark != HeadingMark::Typeface && full_row(runs, rows, row, row, o)) return std::nullopt;
    return face;
}

bool name_scaled_to_text_letters(std::span<const TextRun> runs, std::span<const Row> rows, const Row& last,
                                 const Row& row, std::optional<double> pitch);

// Whether `row` is the short last row of a paragraph whose first row `first` is
// indented: `first` starts up to four sizes right of it, in its size (or holding the
// text's face beside a name scaled to its letters, `pitch` over it) and weight, one line
// above it, and runs across the column past where `row` ends. Two one-row paragraphs
// have no such full first row, and a heading is set apart.
bool closes_indented_row(std::span<const TextRun> runs, std::span<const Row> rows, const Row& first, const Row& row,
                         double o, std::optional<double> pitch) {
    constexpr double kWidestIndent = 4;
    const TextRun& f = runs[first.main];
    const TextRun& r = runs[row.main];
    const double indent = first.box.x0 - row.box.x0;
    return indent > 0 && indent < kWidestIndent * o && row.box.x1 < first.box.x1 &&
           (std::fabs(f.size - r.size) < 0.01 * f.size || name_scaled_to_text_letters(runs, rows, first, row, pitch)) &&
           f.bold == r.bold && f.baseline - r.baseline < 1.5 * f.size && full_row(runs, rows, first, row, o);
}

// Whether the row begins with a footnote's mark: its first run a number or a note's
// symbol (*, †, ‡, §, ¶, ‖) raised above the row's text and smaller. A mark set after a
// word never begins a row of running text, so such a row opens a note of its own.
bool begins_with_footnote_mark(std::span<const TextRun> runs, const Row& row) {
    if (row.runs.size() < 2 || row.main == row.runs.front()) return false;
    const TextRun& mark = runs[row.runs.front()];
    const std::u32string chars = base::decode_utf8(base::trim_white_space(mark.text));
    const auto note_sign = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || c == U'*' || c == 0x2217 || c == 0x2020 || c == 0x2021 || c == 0xA7 ||
               c == 0xB6 || c == 0x2016;
    };
    return std::ranges::all_of(chars, note_sign) && raised_mark(runs[row.main], mark);
}

// Whether the text of a row, by the run that sets its baseline, is set in another size
// than the row above: by more than the rounding of a size written to a few decimals (a
// title over its authors, the authors over the date of a title block). The invisible
// words over a scan take sizes measured off its picture, which vary from row to row.
bool resized(const TextRun& above, const TextRun& row) {
    constexpr double kRounding = 0.02;
    return std::fabs(above.size - row.size) > kRounding * larger(above.size, row.size);
}

// Whether the two runs' sizes differ by more than a name of code in running text is
// scaled up to the height of the text's letters in most faces (a few hundredths).
bool clearly_resized(const TextRun& a, const TextRun& b) {
    constexpr double kNearlyTheSameSize = 0.05;
    return std::fabs(a.size - b.size) > kNearlyTheSameSize * larger(a.size, b.size);
}

// Whether the row holds text that shows more than white space in the face and size of
// `other`.
bool holds_text_like(std::span<const TextRun> runs, const Row& row, const TextRun& other) {
    return std::ranges::any_of(row.runs, [&](std::size_t index) {
        const TextRun& r = runs[index];
        return !base::trim_white_space(r.text).empty() && r.base_font == other.base_font &&
               std::fabs(r.size - other.size) < 0.01;
    });
}

// Whether the two rows hold text in one face and size: the text of a paragraph, whatever
// else either row holds (a name of code in a typewriter face scaled up a little, a
// heading run in to the first row in italic).
bool share_text_face(std::span<const TextRun> runs, const Row& a, const Row& b) {
    return std::ranges::any_of(a.runs, [&](std::size_t index) {
        return !base::trim_white_space(runs[index].text).empty() && holds_text_like(runs, b, runs[index]);
    });
}

// Whether another of the page's rows stands on the row's baseline: the row is a cell of
// a table's row (or a line of one of two columns).
bool beside_another_row(std::span<const TextRun> runs, std::span<const Row> rows, const Row& row) {
    return std::ranges::any_of(rows, [&](const Row& other) {
        return other.runs.front() != row.runs.front() && on_baseline(runs[other.main], runs[row.main]);
    });
}

// The height of the run's small letters on the page, where its font gives it or its
// glyphs show it.
std::optional<double> letter_height(const TextRun& run) {
    if (!run.x_height || !(run.em > 0)) return std::nullopt;
    return *run.x_height * run.size / run.em;
}

// How far the run's letter_height may stand off its face's design height on the page:
// a pixel of a bitmap face whose glyphs gave it, nothing for a font's own x-height.
double letter_height_slack(const TextRun& run) {
    return run.em > 0 && std::isfinite(run.x_height_slack) ? run.x_height_slack * run.size / run.em : 0;
}

// Whether a row ending at `end` ends at `edge`, where the page's justified rows end
// (shared_row_ends): no more than a quarter of a point short of it, or past it by less
// than half of `o`, a size, as far as a row's last hyphen or stop may stand out into the
// margin.
bool at_justified_edge(double end, double edge, double o) {
    constexpr double kAtEdge = 0.25;      // points
    constexpr double kFurthestOut = 0.5;  // sizes
    return end > edge - kAtEdge && end < edge + kFurthestOut * o;
}

// Whether the row ends where the page's justified rows end (at_justified_edge), the rows
// ending together to `same_end` (shared_row_ends).
bool ends_at_justified_edge(std::span<const TextRun> runs, std::span<const Row> rows, const Row& row, double o,
                            double same_end = kSameEnd) {
    return std::ranges::any_of(shared_row_ends(runs, rows, CodeRows::Counted, same_end),
                               [&](double edge) { return at_justified_edge(row.box.x1, edge, o); });
}

// Whether the row ends at the page's justified edge (at_justified_edge) or, ending in a
// closing bracket or quote, short of it by up to a word space of its size (a third of
// it): TeX keeps a kern set after such a sign at the end of a row it justifies, so the
// row "… A ⟨file spec⟩" fills its line 2.7 points short of where the rows of words end.
// A paragraph's last row ends in a stop.
bool fills_to_justified_edge(std::span<const TextRun> runs, std::span<const Row> rows, const Row& row, double o,
                             double same_end = kSameEnd) {
    constexpr double kWordSpace = 1.0 / 3;  // sizes
    if (ends_at_justified_edge(runs, rows, row, o, same_end)) return true;
    const std::u32string text = base::decode_utf8(base::trim_white_space(row_text(runs, row)));
    if (text.empty()) return false;
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(text.back())));
    if (type != U_END_PUNCTUATION && type != U_FINAL_PUNCTUATION) return false;
    const double size = std::max(runs[row.main].size, 1.0);
    return std::ranges::any_of(shared_row_ends(runs, rows, CodeRows::Counted, same_end), [&](double edge) {
        return row.box.x1 <= edge && edge - row.box.x1 <= kWordSpace * size;
    });
}

// Whether of the two rows, `last` over `row`, the one whose text is set larger holds a
// name in a face scaled so that its small letters stand as high as those of the text it
// sits in, the other row's face and size (a typewriter or sans face set near a tenth
// larger beside a roman face with tall small letters), as far as the two faces' measures
// of them tell (a bitmap face's letters stand to a pixel). A name in a face whose letters
// stand lower than the text's (code set a size smaller) is none.
bool scaled_to_text_letters(std::span<const TextRun> runs, const Row& last, const Row& row) {
    constexpr double kSameLetters = 0.04;    // of the text's letter height
    constexpr double kWidestScaling = 0.15;  // of the text's size
    const TextRun& l = runs[last.main];
    const TextRun& v = runs[row.main];
    const bool row_larger = v.size > l.size;
    const Row& scaled = row_larger ? row : last;
    const TextRun& name = row_larger ? v : l;
    const TextRun& text = row_larger ? l : v;
    if (name.base_font == text.base_font || !(name.size < (1 + kWidestScaling) * text.size) ||
        !holds_text_like(runs, scaled, text))
        return false;
    const std::optional<double> name_letters = letter_height(name), text_letters = letter_height(text);
    return name_letters && text_letters &&
           std::fabs(*name_letters - *text_letters) <
               kSameLetters * *text_letters + letter_height_slack(name) + letter_height_slack(text);
}

bool in_typewriter(const TextRun& run);
bool begins_with_caption_label(std::string_view text);

// Whether the text is a page of an index entry's or a list of them ("263, 265–267,"),
// figures or small roman numerals, ranges of them and commas between.
bool index_pages_alone(std::u32string_view text) {
    bool page = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if ((c >= U'0' && c <= U'9') || std::u32string_view(U"ivxlc").find(c) != std::u32string_view::npos) {
            page = true;
            continue;
        }
        if (!page) return false;
        if (c == U'\u2013' || c == U'-') {
            page = false;
        } else if (c == U',') {
            if (i + 1 < text.size() && text[++i] != U' ') return false;
            page = false;
        } else {
            return false;
        }
    }
    return page || (!text.empty() && text.back() == U',');
}

// Whether the row ends an entry of an index: its text ends in a page it points to, a
// number in figures or in small roman numerals or a range of them ("240", "xxiii",
// "71–74") in the roman text's face (code sets its numbers in its typewriter face), after
// a comma, and the row ends short of where the page's justified rows do. A row of pages
// alone ends an entry only where it hangs under the entry's first row (a date's years
// over an address, "2001, 2002", are none).
// TeX sets each entry and subentry as a paragraph of its own, flush with the entries over
// it, and breaks an entry too long for its column after a comma, never after its last
// page; a row of running text ends so only where its paragraph does.
bool ends_index_entry(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                      const Row& row, double o) {
    const auto shown = std::ranges::find_if(row.runs | std::views::reverse, [&](std::size_t index) {
        return !base::trim_white_space(runs[index].text).empty();
    });
    if (shown == (row.runs | std::views::reverse).end() || in_typewriter(runs[*shown])) return false;
    const std::string text = row_text(runs, row);
    const std::u32string letters = base::decode_utf8(base::trim_white_space(text));
    std::size_t start = letters.size();
    const auto in_page = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || std::u32string_view(U"ivxlc\u2013-").find(c) != std::u32string_view::npos;
    };
    while (start > 0 && in_page(letters[start - 1])) --start;
    if (start == letters.size() || start < 2 || letters[start - 1] != U' ' || letters[start - 2] != U',') return false;
    const bool hung = building.paragraph.bbox.x0 < row.box.x0 - o;
    if (index_pages_alone(letters) && !hung) return false;
    const char32_t first = letters[start], last = letters.back();
    const bool figures = first >= U'0' && first <= U'9' && last >= U'0' && last <= U'9';
    const bool roman = std::u32string_view(U"ivxlc").find(first) != std::u32string_view::npos &&
                       std::u32string_view(U"ivxlc").find(last) != std::u32string_view::npos;
    return (figures || roman) && !ends_at_justified_edge(runs, rows, row, o);
}

// Whether `row` goes on the index entry of `last`, broken after a comma: it holds pages
// alone (index_pages_alone) and hangs right of the entry's first row, a line under it.
bool goes_on_index_entry(std::span<const TextRun> runs, const Row& last, const Row& row, double o) {
    const std::string above = row_text(runs, last), below = row_text(runs, row);
    const std::string_view a = base::trim_white_space(above);
    const double d = runs[last.main].baseline - runs[row.main].baseline;
    return !a.empty() && a.back() == ',' && row.box.x0 > last.box.x0 + o && d > 0 && d < 1.5 * o &&
           index_pages_alone(base::decode_utf8(base::trim_white_space(below)));
}

// Whether the row holds an index's cross-reference: the word "see" or "see also" in an
// italic face right after a comma ("dots, see ellipsis dots", "type, see also
// typeface"), an entry that points to another one instead of to pages.
bool holds_cross_reference(std::span<const TextRun> runs, const Row& row) {
    std::string before;
    for (std::size_t index : row.runs) {
        const TextRun& r = runs[index];
        const std::string_view word = base::trim_white_space(r.text);
        const std::string_view text = base::trim_white_space(before);
        if ((word == "see" || word == "see also") && set_in_italic(r) && !text.empty() && text.back() == ',')
            return true;
        before += r.text;
    }
    return false;
}

// Whether the row's text ends in pages an index entry points to after a comma
// ("hyperindex, 312", "equation, 1, 4, 6, 9"), not in pages alone.
bool ends_in_index_pages(std::span<const TextRun> runs, const Row& row) {
    const std::u32string letters = base::decode_utf8(base::trim_white_space(row_text(runs, row)));
    const std::size_t comma = letters.find(U", ");
    return comma != std::u32string::npos && comma > 0 && index_pages_alone(std::u32string_view(letters).substr(comma + 2));
}

// Whether the page's rows read as an index's: three of them or more end in the pages
// their entries point to or hold a cross-reference.
bool rows_of_an_index(std::span<const TextRun> runs, std::span<const Row> rows) {
    constexpr std::size_t kFewestEntries = 3;
    std::size_t entries = 0;
    for (const Row& r : rows)
        if ((holds_cross_reference(runs, r) || ends_in_index_pages(runs, r)) && ++entries >= kFewestEntries) return true;
    return false;
}

// Whether `row`, hung under `last`, holds the rest of an entry of an index that TeX broke
// at its column's edge: its first word would not have fitted on `last`, which ends a size
// or less short of the widest row of its column, or whose end and that word reach past
// that row's end.
bool broken_at_column_edge(std::span<const TextRun> runs, std::span<const Row> rows, const Row& last, const Row& row,
                           double o) {
    constexpr double kWidestIndent = 5;  // sizes
    double edge = last.box.x1;
    for (const Row& r : rows)
        if (r.box.x0 >= last.box.x0 - kWidestIndent * o && r.box.x0 < last.box.x1) edge = std::max(edge, r.box.x1);
    const std::u32string text = base::decode_utf8(base::trim_white_space(row_text(runs, row)));
    if (text.empty()) return false;
    const std::size_t space = std::min(text.find(U' '), text.size());
    const double word = (row.box.x1 - row.box.x0) * static_cast<double>(space) / static_cast<double>(text.size());
    return edge - last.box.x1 <= o || last.box.x1 + word > edge;
}

// Whether `row` opens the index entry after the cross-reference the paragraph being built
// is: the entry's own rows carry no page to end on, so TeX ends them where the next entry
// begins. That entry starts at the cross-reference's left edge or left of it (an entry
// after it, or the next entry of the level above), or holds pages or a cross-reference
// of its own under a row that ends short of its column (a subentry hung under it). A row
// hung under the entry holding neither, or under a row TeX broke at the column's edge,
// is the rest of the entry.
bool opens_entry_after_cross_reference(std::span<const TextRun> runs, std::span<const Row> rows,
                                       const Building& building, const Row& row, double o) {
    const Row& first = building.first;
    if (!holds_cross_reference(runs, first) && !holds_cross_reference(runs, building.last)) return false;
    if (!rows_of_an_index(runs, rows)) return false;
    if (!(row.box.x0 > first.box.x0 + 0.5 * o)) return true;
    return (holds_cross_reference(runs, row) || ends_in_index_pages(runs, row)) &&
           !broken_at_column_edge(runs, rows, building.last, row, o);
}

// Whether `row` goes on the cross-reference of an index that the paragraph's one row
// holds, broken at its column's edge (broken_at_column_edge): it hangs right of the
// entry's row by up to five sizes (TeX hangs the rest of an entry further in than its
// subentries start), a line under it, and holds no cross-reference of its own.
bool goes_on_cross_reference(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                             const Row& row, double o) {
    constexpr double kWidestIndent = 5;  // sizes
    const Row& first = building.first;
    if (building.paragraph.rows.size() != 1 || !holds_cross_reference(runs, first)) return false;
    const double hang = row.box.x0 - first.box.x0;
    const double d = runs[first.main].baseline - runs[row.main].baseline;
    if (!(hang > 0.5 * o) || !(hang <= kWidestIndent * o) || !(d > 0.8 * o) || !(d < 1.5 * o)) return false;
    return !holds_cross_reference(runs, row) && rows_of_an_index(runs, rows) &&
           broken_at_column_edge(runs, rows, first, row, o);
}

// Whether the two rows, `last` over `row`, differ in size only by a name scaled to the
// letters of the text (scaled_to_text_letters), stand `pitch`, the paragraph's line
// spacing, apart, a line's step (no more than one and a half of the text's size), and
// `last` ends where the page's justified rows do: TeX changed the face for a name there,
// not the size of the text. A DVI driver that draws a bitmap face places each row's end
// to its pixels, so that where one of the two rows is set in such a face the justified
// rows end together only to a pixel more (xkeyval's abstract, its rows at 473.40, 473.52
// and 473.64 beside a 600 dpi typewriter face). A row its author ended short of the
// column, a heading with space under it, the entries of a list set apart by more than a
// line (a bibliography's) and the short entries of an index, whose columns no justified
// rows edge, keep the rows apart.
bool name_scaled_to_text_letters(std::span<const TextRun> runs, std::span<const Row> rows, const Row& last,
                                 const Row& row, std::optional<double> pitch) {
    constexpr double kSameStep = 0.05;  // of the smaller size
    constexpr double kLineStep = 1.5;   // sizes
    const TextRun& l = runs[last.main];
    const TextRun& v = runs[row.main];
    const double text = smaller(l.size, v.size);
    if (!pitch || !(*pitch > 0) || !(*pitch < kLineStep * text) || !scaled_to_text_letters(runs, last, row))
        return false;
    const double o = std::max(larger(l.size, v.size), 1.0);
    const double pixel = std::max(letter_height_slack(l), letter_height_slack(v));
    return std::fabs(l.baseline - v.baseline - *pitch) < kSameStep * text &&
           fills_to_justified_edge(runs, rows, last, o, kSameEnd + pixel);
}

// Whether the text of `row` is set in another size than that of `last`, the row above
// it. A name of code in running text, its typewriter face scaled a few hundredths up to
// the height of the text's letters, gives its row a baseline run in that size; the two
// rows still share the text's face in its own size, and read together, as they do where
// the name's face is scaled further to letters as high as the text's and the rows stand
// `pitch`, the paragraph's line spacing, apart (name_scaled_to_text_letters). A cell of
// a table's row keeps to its size: the cells of a column of names of code and those of
// a column of text part by it.
bool rows_resized(std::span<const TextRun> runs, std::span<const Row> rows, const Row& last, const Row& row,
                  std::optional<double> pitch = std::nullopt) {
    const TextRun& l = runs[last.main];
    const TextRun& v = runs[row.main];
    if (!resized(l, v)) return false;
    if (!share_text_face(runs, last, row)) return true;
    if (clearly_resized(l, v) && !name_scaled_to_text_letters(runs, rows, last, row, pitch)) return true;
    return beside_another_row(runs, rows, last) || beside_another_row(runs, rows, row);
}

// How a heading run in to its text is set apart from the text beside it.
enum class HeadPhrase {
    Italic,  // an italic or slanted roman phrase, the text going on upright
    Bold,    // a bold phrase, the text going on in a roman face, upright or italic
};

// Whether the row opens with a phrase in the face `phrase` names that ends as a heading
// run in to its text does, in "." or ":" ("Proof.", "Remark 2.1.", "Theorem 6.5.", with
// upright pieces that hold no letter inside, as in "Proof (necessity)." or "Note 1:"),
// the row going on in a roman face beside it. A row under a display that opens with a
// letter of a formula in math italic is none.
bool opens_with_phrase(std::span<const TextRun> runs, const Row& row, HeadPhrase phrase) {
    const auto shows = [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); };
    const auto upright_roman = [&](std::size_t index) {
        return in_roman_text_face(runs[index]) && !set_in_italic(runs[index]) && !set_in_bold(runs[index]);
    };
    const auto in_phrase = [&](std::size_t index) {
        const TextRun& r = runs[index];
        if (!in_roman_text_face(r) || detail::math_font_name(r.base_font)) return false;
        return phrase == HeadPhrase::Bold ? set_in_bold(r) : set_in_italic(r) && !set_in_bold(r);
    };
    const auto goes_on = [&](std::size_t index) {
        return phrase == HeadPhrase::Bold ? in_roman_text_face(runs[index]) && !set_in_bold(runs[index])
                                          : upright_roman(index);
    };
    const auto no_letter = [&](std::size_t index) {
        return std::ranges::none_of(base::decode_utf8(runs[index].text),
                                    [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; });
    };
    auto at = std::ranges::find_if(row.runs, shows);
    if (at == row.runs.end() || !in_phrase(*at)) return false;
    for (; at != row.runs.end(); ++at) {
        if (!shows(*at)) continue;
        if (in_phrase(*at)) {
            const std::string_view piece = base::trim_white_space(runs[*at].text);
            if (piece.ends_with('.') || piece.ends_with(':')) break;
        } else if (!upright_roman(*at) || !no_letter(*at)) {
            return false;
        }
    }
    if (at == row.runs.end()) return false;
    const auto next = std::find_if(at + 1, row.runs.end(), shows);
    return next != row.runs.end() && goes_on(*next) && !no_letter(*next);
}

// Whether the row's first piece of text and the run that sets its baseline are in an
// upright roman face: running text, not italic text nor a formula opening in a math face.
bool opens_upright_roman(std::span<const TextRun> runs, const Row& row) {
    const auto upright = [&](const TextRun& r) {
        return in_roman_text_face(r) && !set_in_italic(r) && !detail::math_font_name(r.base_font);
    };
    const auto first = std::ranges::find_if(
        row.runs, [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); });
    return first != row.runs.end() && upright(runs[*first]) && upright(runs[row.main]);
}

// Whether the row opens with a heading run in to its text, set apart from the paragraph
// above by more space than its rows have between them (more than one and a fifth of
// their pitch and one and a half sizes): a phrase in bold, or in a sans or small-capitals
// face under roman text, the row going on in a roman face beside it, a phrase in italic
// ending as such a heading does (above; under roman or italic text, or a display), or a
// phrase in a sans or small-capitals face filling the row (a name of code in it) to run
// on into the next. A bold row of the paragraph stays, and without two rows above to
// measure them by, so does a bold word opening a row; an italic or bold phrase ending as
// a heading does needs more than one and a half usual leadings above it there (a proof's
// head under the one-row proof before it, a theorem's under a one-row paragraph).
bool opens_with_run_in_heading(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kUsualLeading = 1.2;  // a row's pitch in sizes, as TeX's and most setters' is
    const TextRun& l = runs[building.last.main];
    const TextRun& v = runs[row.main];
    const double d = l.baseline - v.baseline;
    const double o = larger(l.size, v.size);
    const bool roman_above = in_roman_text_face(l);
    if (!(d > 1.5 * o)) return false;
    // Under italic text (a theorem's) or a display, a head going on upright stands out by
    // its face alone, however far apart the rows above are set (a list's items).
    if (!opens_upright_roman(runs, building.last) && opens_with_phrase(runs, row, HeadPhrase::Italic)) return true;
    if (!building.pitch || !(*building.pitch > 0))
        return d > 1.5 * kUsualLeading * o &&
               (opens_with_phrase(runs, row, HeadPhrase::Italic) || opens_with_phrase(runs, row, HeadPhrase::Bold));
    if (!(d > 1.2 * *building.pitch)) return false;
    if (opens_with_phrase(runs, row, HeadPhrase::Italic)) return true;
    const auto shows = [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); };
    const auto marked = [&](std::size_t index) {
        return set_in_bold(runs[index]) || (roman_above && in_heading_typeface(runs[index]));
    };
    const auto first = std::ranges::find_if(row.runs, shows);
    if (first == row.runs.end() || !marked(*first)) return false;
    const bool goes_on_in_roman = std::any_of(first + 1, row.runs.end(), [&](std::size_t index) {
        return shows(index) && in_roman_text_face(runs[index]) && !set_in_bold(runs[index]);
    });
    const bool runs_on_into_the_next_row =
        roman_above && in_heading_typeface(runs[*first]) && typeface_heading_runs(runs, row);
    return goes_on_in_roman || runs_on_into_the_next_row;
}

// Whether a run is set in a typewriter face.
bool in_typewriter(const TextRun& run) { return font_family_class(run.base_font) == StandardFamily::Courier; }

// Whether every run of the row that shows a letter or a figure is set in a typewriter
// face (code, its brackets and signs perhaps in other faces), and one is.
bool typewriter_row(std::span<const TextRun> runs, const Row& row) {
    const auto signs_only = [](const TextRun& r) {
        return std::ranges::none_of(base::decode_utf8(r.text),
                                    [](char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; });
    };
    return row_marked(runs, row, in_typewriter, signs_only);
}

// Whether the row is a page number and nothing else.
bool page_number_alone(std::span<const TextRun> runs, const Row& row) {
    const std::optional<std::string_view> before = before_page_number(row_text(runs, row));
    return before && before->empty();
}

// Whether the row is an entry of a table of contents, or of a list of figures or tables.
bool contents_row(std::span<const TextRun> runs, const Row& row) { return detail::contents_entry_text(row_text(runs, row)); }

// The baseline step the page's rows keep most often, one for each size of their text (to
// a tenth of a point), where `fewest` steps or more keep it: the line spacing of its
// running text in that size. Where `names` says so, a row holding a name scaled to the
// letters of the text of the row next to it steps as rows of that text do.
enum class ScaledNames { Apart, WithTheirText };
std::map<long, double> usual_pitches(std::span<const TextRun> runs, std::span<const Row> rows, std::size_t fewest,
                                     ScaledNames names) {
    std::map<long, std::map<long, std::size_t>> steps;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const TextRun& l = runs[rows[i - 1].main];
        const TextRun& v = runs[rows[i].main];
        const double d = l.baseline - v.baseline;
        double size = v.size;
        if (rows_resized(runs, rows, rows[i - 1], rows[i])) {
            if (names == ScaledNames::Apart || !share_text_face(runs, rows[i - 1], rows[i]) ||
                !scaled_to_text_letters(runs, rows[i - 1], rows[i]) ||
                beside_another_row(runs, rows, rows[i - 1]) || beside_another_row(runs, rows, rows[i]))
                continue;
            size = smaller(l.size, v.size);
        }
        if (!std::isfinite(d) || !(d > 0.8 * size) || !(d < 2.5 * size)) continue;
        ++steps[std::lround(size * 10)][std::lround(d * 10)];
    }
    std::map<long, double> out;
    for (const auto& [size, counts] : steps) {
        const auto most = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; });
        if (most->second >= fewest) out[size] = static_cast<double>(most->first) / 10;
    }
    return out;
}

// The page's usual step for rows of text in `size` (usual_pitches), where it has one.
std::optional<double> usual_pitch(const std::map<long, double>& pitches, double size) {
    if (!std::isfinite(size)) return std::nullopt;
    const auto usual = pitches.find(std::lround(size * 10));
    return usual == pitches.end() ? std::nullopt : std::optional(usual->second);
}

// The paragraph's line spacing: the step between its last two rows, or with one row so
// far the page's usual step for rows of the size of `row`.
std::optional<double> line_pitch(std::span<const TextRun> runs, const Building& building, const Row& row,
                                 const std::map<long, double>& pitches) {
    if (building.pitch) return building.pitch;
    return usual_pitch(pitches, runs[row.main].size);
}

// Whether the row stands further below the paragraph's last row than `lines` of its line spacing.
bool set_lower_than(std::span<const TextRun> runs, const Building& building, const Row& row,
                    const std::map<long, double>& pitches, double lines) {
    const std::optional<double> pitch = line_pitch(runs, building, row, pitches);
    return pitch && *pitch > 0 && runs[building.last.main].baseline - runs[row.main].baseline > lines * *pitch;
}

// Whether the row goes on with the block of code the paragraph being built is: a row in
// the block's typewriter face one line of code below its last row (a blank line parts
// two blocks), nested anywhere right of the block's rows or stepping back out of their
// nesting to up to three sizes left of them (a closing brace of code that began above
// the page's top).
bool code_goes_on(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kCodeLine = 1.5;
    constexpr double kWidestStepBack = 3;
    const TextRun& l = runs[building.last.main];
    const TextRun& v = runs[row.main];
    const double o = std::max(larger(l.size, v.size), 1.0);
    const double d = l.baseline - v.baseline;
    return building.code && typewriter_row(runs, row) && d > 0 && d < kCodeLine * o &&
           row.box.x0 > building.paragraph.bbox.x0 - kWidestStepBack * o;
}

double row_baseline(std::span<const TextRun> runs, const Row& row);

// Whether rows[at], a row of code, stands set apart inside the text of the paragraph
// being built: more than 1.2 of the text's line spacing under the paragraph's last row
// and over the row after it, which is text again, starts left of it (the paragraph goes
// on at its column's edge, the code indented from it) and is not centred on it. Such a
// row displays code even where it starts near where the row above does or happens to
// be centred on it ("Line 13 puts" over "\\begin{figure}", both short).
bool code_set_apart_in_text(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                            std::size_t at, const std::map<long, double>& pitches) {
    constexpr double kSpacedCode = 1.2;  // lines
    const Row& row = rows[at];
    if (at + 1 >= rows.size() || !set_lower_than(runs, building, row, pitches, kSpacedCode)) return false;
    const Row& next = rows[at + 1];
    if (typewriter_row(runs, next)) return false;
    const double o = std::max(larger(runs[row.main].size, runs[next.main].size), 1.0);
    const std::optional<double> pitch = usual_pitch(pitches, runs[next.main].size);
    const double d = row_baseline(runs, row) - row_baseline(runs, next);
    const bool centred = std::fabs((row.box.x0 + row.box.x1) / 2 - (next.box.x0 + next.box.x1) / 2) < o;
    return pitch && *pitch > 0 && d > kSpacedCode * *pitch && next.box.x0 < row.box.x0 - 0.5 * o && !centred;
}

// Whether the first run of the row that shows more than white space is set in a
// typewriter face: a line of code, or of a command's declaration whose arguments stand
// in italic between angle brackets ("\\checkthelayout[<algorithm>]").
bool opens_in_typewriter(std::span<const TextRun> runs, const std::vector<std::size_t>& row) {
    const auto shown = std::ranges::find_if(row, [&](std::size_t index) {
        return !base::trim_white_space(runs[index].text).empty();
    });
    return shown != row.end() && in_typewriter(runs[*shown]);
}

// Whether the row, opening in another face than a typewriter one, leaves the block of
// code or of commands' declarations the paragraph being built is (every row of it opening
// in that face): its baseline stands lower under the block's last row than the block's
// own line spacing by more than 0.15 of the size. TeX sets such a display apart from the
// text under it by the space around a display, though that text starts near where the
// code does (a paragraph's indent under code indented as far).
bool text_spaced_under_code(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kMoreThanItsPitch = 0.15;  // sizes
    if (!building.pitch || !(*building.pitch > 0) || opens_in_typewriter(runs, row.runs) ||
        !std::ranges::all_of(building.paragraph.rows, [&](const auto& r) { return opens_in_typewriter(runs, r); }))
        return false;
    const double o = std::max(larger(runs[building.last.main].size, runs[row.main].size), 1.0);
    const double d = row_baseline(runs, building.last) - row_baseline(runs, row);
    return d > *building.pitch + kMoreThanItsPitch * o;
}

// The display rows[at] opens under the paragraph being built: a contents entry after
// another or after the page number that ends one; or, under a row that ends short of its
// column (an author-ended row: the paragraph goes on after the display), code set wholly
// in a typewriter face under roman text with space above it (ragged text breaks before a
// long name of code too), or rows starting more than half a size right of that row, code
// or two rows or more (the next starting where it does: a paragraph's first row indented
// as TeX indents one is followed by a row at its left edge). Rows
// centred on the one above or ending where it does, a table's rows, the rows of a list
// item (its text hung right of its label) and the items of a list are no displays, nor
// is a heading's next row.
std::optional<Display> display_under(std::span<const TextRun> runs, std::span<const Row> rows,
                                     const Building& building, std::size_t at, const std::map<long, double>& pitches) {
    constexpr double kSpacedCode = 1.2;
    const Row& last = building.last;
    const Row& row = rows[at];
    if (contents_row(runs, row)) {
        if (contents_row(runs, last) || page_number_alone(runs, last))
            return Display{DisplayKind::Contents, row.box.x0};
        return std::nullopt;
    }
    if (code_goes_on(runs, building, row)) return std::nullopt;
    const double o = std::max(larger(runs[last.main].size, runs[row.main].size), 1.0);
    const bool code = typewriter_row(runs, row) && !typewriter_row(runs, last);
    const bool block = at + 1 < rows.size() && std::fabs(rows[at + 1].box.x0 - row.box.x0) < 0.5 * o &&
                       runs[row.main].baseline > runs[rows[at + 1].main].baseline &&
                       !begins_with_item_label(runs, row) && !begins_with_item_label(runs, rows[at + 1]);
    const bool indented = row.box.x0 - last.box.x0 > 0.5 * o && (code || block);
    if ((!indented && !(code && set_lower_than(runs, building, row, pitches, kSpacedCode))) || building.heading)
        return std::nullopt;
    const geom::Rect& a = last.box;
    const geom::Rect& b = row.box;
    const bool set_apart = code && code_set_apart_in_text(runs, rows, building, at, pitches);
    if (!set_apart && (std::fabs((a.x0 + a.x1) / 2 - (b.x0 + b.x1) / 2) < o || std::fabs(a.x1 - b.x1) < o))
        return std::nullopt;
    if (spread_into_cells(runs, last) || spread_into_cells(runs, row) || begins_with_item_label(runs, building.first))
        return std::nullopt;
    if (full_row(runs, rows, last, row, o)) return std::nullopt;
    return Display{code ? DisplayKind::Code : DisplayKind::Indented, row.box.x0};
}

// Whether the row goes on with the display the paragraph began as: a contents entry is
// a paragraph of its own; code goes on in its typewriter face, in rows that start no
// further left than its own (its nested rows further right) or step back out of its
// nesting on the next line, an indented display in rows that start where it does.
bool continues_display(std::span<const TextRun> runs, const Building& building, const Display& display,
                       const Row& row) {
    const double half = 0.5 * std::max(runs[row.main].size, 1.0);
    switch (display.kind) {
        case DisplayKind::Contents: return false;
        case DisplayKind::Code:
            return (typewriter_row(runs, row) && row.box.x0 > display.left - half) || code_goes_on(runs, building, row);
        case DisplayKind::Indented: return std::fabs(row.box.x0 - display.left) < half;
    }
    return false;
}

// Whether the white between the row and the paragraph's row above it holds all the space
// it stands lower than the line spacing by, and a twentieth of a size besides: the two
// rows would fit a line apart, so no tall letter or formula pushed them apart (TeX then
// leaves only a point between them), and TeX put that space between two paragraphs. A
// paragraph's last row that TeX shrank to the full width reads so ("Note: ...
// subsection." over the next paragraph, 18 pt lower where the page's lines are 12 apart).
bool spaced_apart_by_more_than_its_rows(std::span<const TextRun> runs, const Building& building, const Row& row,
                                        const std::map<long, double>& pitches, double o) {
    constexpr double kClearOfTheRows = 0.05;  // sizes
    const std::optional<double> pitch = line_pitch(runs, building, row, pitches);
    if (!pitch) return false;
    const double lower = runs[building.last.main].baseline - runs[row.main].baseline - *pitch;
    const double white = building.last.box.y0 - row.box.y1;
    return white > lower + kClearOfTheRows * o;
}

// Whether a note set in the margin stands beside the paragraph being built or the row
// under it, a row of the note on a line between the paragraph's top and that row's foot.
bool beside_a_margin_note(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                          const Row& row) {
    const double top = building.paragraph.bbox.y1, foot = row.box.y0;
    return std::ranges::any_of(rows, [&](const Row& r) {
        return r.margin_note && runs[r.main].baseline > foot && runs[r.main].baseline < top;
    });
}

// The baseline most of the row's letters stand on, among its runs of its main size: a
// raised accent, a logo's raised or lowered letter, a superscript or a footnote mark
// moves the row's top or foot, not this line.
double row_baseline(std::span<const TextRun> runs, const Row& row) {
    constexpr double kSameLine = 0.01;  // points
    const TextRun& main = runs[row.main];
    std::vector<std::pair<double, std::size_t>> lines;
    for (std::size_t index : row.runs) {
        const TextRun& r = runs[index];
        if (!std::isfinite(r.baseline) || !(std::fabs(r.size - main.size) <= 0.01 * main.size)) continue;
        const std::size_t letters = base::decode_utf8(base::trim_white_space(r.text)).size();
        const auto line =
            std::ranges::find_if(lines, [&](const auto& l) { return std::fabs(l.first - r.baseline) < kSameLine; });
        if (line == lines.end())
            lines.emplace_back(r.baseline, letters);
        else
            line->second += letters;
    }
    const auto most = std::ranges::max_element(lines, {}, [](const auto& l) { return l.second; });
    return most == lines.end() ? main.baseline : most->first;
}

// Whether the paragraph's last row, set in a typewriter face, ends its running text: the
// row above it is not in that face and stands the page's usual line spacing above it
// (within a twentieth of the size; code shown in a paragraph stands set off by space).
bool ends_text_in_typewriter(std::span<const TextRun> runs, const Building& building,
                             const std::map<long, double>& pitches, double o) {
    constexpr double kSameStep = 0.05;  // sizes
    const std::vector<std::vector<std::size_t>>& rows = building.paragraph.rows;
    if (rows.size() < 2 || !building.pitch || !typewriter_row(runs, building.last)) return false;
    const std::vector<std::size_t>& above = rows[rows.size() - 2];
    if (above.empty() || detail::row_in_typewriter(runs, above)) return false;
    const std::optional<double> usual = usual_pitch(pitches, runs[building.last.main].size);
    return usual && std::fabs(*building.pitch - *usual) < kSameStep * o;
}

// Whether the row starts where the rows of the list item the paragraph is hang, right of
// its label: the left edge of the item's text, where a paragraph of the item after its
// first starts.
bool at_hung_text_edge(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kSameEdge = 0.5;  // points
    return building.lefts.size() >= 2 && begins_with_item_label(runs, building.first) &&
           label_hangs_left_of(runs, building.first, row) && std::fabs(row.box.x0 - building.lefts[1]) < kSameEdge;
}

// Whether the row stands lower under the paragraph's last row than its line spacing by
// more than a tenth of a size, the white between the two rows holding all of it: the
// little space TeX sets between the paragraphs of a list's item (memman's lists part
// them by 1.3 points under rows 12 points apart). No taller letter pushed the row down,
// as the rows fit a line apart.
bool spaced_as_paragraphs_of_a_list(std::span<const TextRun> runs, const Building& building, const Row& row,
                                    const std::map<long, double>& pitches, double o) {
    constexpr double kMoreThanItsPitch = 0.1;  // sizes
    const double d = row_baseline(runs, building.last) - row_baseline(runs, row);
    return building.pitch && d > *building.pitch + kMoreThanItsPitch * o &&
           spaced_apart_by_more_than_its_rows(runs, building, row, pitches, o);
}

// Whether the row, under a paragraph of several rows whose last row its author ended,
// opens the next paragraph set apart by space alone: it starts at the paragraph's left
// edge, or at that of a list item's text hung right of its label (within half a point: a
// row a little off it goes on with the paragraph past something set beside it), is no
// line of a listing, and its baseline stands lower under the last row's than the
// paragraph's own line spacing by more than 0.15 of the size, or by more than a tenth of
// it where the white between the rows holds that space (spaced_as_paragraphs_of_a_list).
// Baselines, not the rows' boxes, measure it, so that a raised accent or a superscript in
// either row reads the same paragraphs: TeX keeps its line spacing between a paragraph's
// rows unless a tall formula pushes them apart, and a row at the left edge under a row
// its author ended opens no such formula. Where a typewriter face sets either row, the
// sentence after code a paragraph shows goes on with it, and so does a block of code:
// the row parts from a paragraph wholly in that face only in that face too (the lines of
// code keep one step, a blank line among them stands a whole line lower, and a text set
// in that face stands lower by its space between paragraphs), and from a paragraph whose
// running text ends in that face (ends_text_in_typewriter) only in another face.
bool parted_by_space_at_left_edge(std::span<const TextRun> runs, const Building& building, const Row& row,
                                  const std::map<long, double>& pitches, double o) {
    constexpr double kSameEdge = 0.5;           // points
    constexpr double kMoreThanItsPitch = 0.15;  // sizes
    if (!building.pitch || !(*building.pitch > 0) || detail::listing_number(runs, row.runs) ||
        (!(std::fabs(row.box.x0 - building.paragraph.bbox.x0) < kSameEdge) && !at_hung_text_edge(runs, building, row)))
        return false;
    const bool in_typewriter = typewriter_row(runs, row);
    const bool typewriter_text = building.code ? in_typewriter
                                 : typewriter_row(runs, building.last)
                                     ? !in_typewriter && ends_text_in_typewriter(runs, building, pitches, o)
                                     : !in_typewriter;
    if (!typewriter_text) return false;
    const double d = row_baseline(runs, building.last) - row_baseline(runs, row);
    return d > *building.pitch + kMoreThanItsPitch * o || spaced_as_paragraphs_of_a_list(runs, building, row, pitches, o);
}

// Whether the row begins a paragraph set apart by space alone under a paragraph of text
// a column wide (not a label or a note set at the right; a heading's row, in its face or
// opening in bold, reads with the text under it). Under a paragraph of one row, the row
// stands more than 1.15 of the line spacing below it and that row ends short of its
// column or no tall letter in the two rows made that space; under a paragraph of more
// rows, set at its own spacing, that row ends short of its column (its author ended it)
// and, with a note in the margin beside it or the row, or with rows that differ in size
// by a name scaled to the text's letters, no taller row pushed that space in (the note's
// rows stood between the two paragraphs before they were moved apart, and the size of
// such rows parted them before it was read as the text's), or, with neither, the row
// opens at the paragraph's left edge that much lower (parted_by_space_at_left_edge; so
// too under text that began as an indented display, as a command's description under
// its declaration), under a last row TeX ended short, or filled to the edge with the row
// opening in the last row's face and the white between the two rows holding that space
// (spaced_apart_by_more_than_its_rows).
// TeX leaves such space between paragraphs that it does not indent.
bool spaced_after_short_row(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                            const Row& row, const std::map<long, double>& pitches) {
    constexpr double kMoreThanALine = 1.15;
    const bool indented_text = building.display && building.display->kind == DisplayKind::Indented;
    if (building.heading || (building.pitch && building.display && !indented_text) ||
        set_in_bold(runs[building.last.runs.front()]))
        return false;
    const double o = std::max(larger(runs[building.last.main].size, runs[row.main].size), 1.0);
    const geom::Rect& last = building.last.box;
    const geom::Rect& text = building.pitch ? building.paragraph.bbox : last;
    // A short row of its own that leads in to a display with a colon ("which produces:"
    // over the verse it produces), the space TeX sets around a display under it: it ends
    // the text above it however narrow it is.
    constexpr double kDisplaySpace = 1.5;  // lines
    const std::string last_text = row_text(runs, building.last);
    if (!building.pitch && base::trim_white_space(last_text).ends_with(':') && set_lower_than(runs, building, row, pitches, kDisplaySpace))
        return true;
    if (!(text.x1 - text.x0 >= kNarrowestColumn * o)) return false;
    const bool parted = building.pitch && parted_by_space_at_left_edge(runs, building, row, pitches, o);
    const bool noted = building.pitch && !building.display &&
                       (beside_a_margin_note(runs, rows, building, row) || building.scaled_names);
    if (!parted && building.pitch && !noted) return false;
    if (!parted && !set_lower_than(runs, building, row, pitches, kMoreThanALine)) return false;
    // Short of the edge where the page's lines of text end together to a tenth of a point,
    // as TeX's justified rows do, by a point or more: TeX ended the row.
    constexpr double kShortOfEdge = 1;  // points
    const bool short_of_edge =
        std::ranges::any_of(shared_row_ends(runs, rows, CodeRows::Counted),
                            [&](double end) { return end - last.x1 >= kShortOfEdge && end - last.x1 < o; });
    const bool ended = short_of_edge || !full_row(runs, rows, building.last, row, o);
    // Under a row filled to the edge, the next paragraph opens in the face of the text (a
    // row opening with a formula or set in bold goes on with the paragraph).
    if (parted && !ended)
        return !row.runs.empty() && runs[row.runs.front()].base_font == runs[building.last.main].base_font &&
               spaced_apart_by_more_than_its_rows(runs, building, row, pitches, o);
    if (parted) return ended;
    const bool clear = spaced_apart_by_more_than_its_rows(runs, building, row, pitches, o);
    return building.pitch ? ended && clear : ended || clear;
}

// The step from the row's baseline down to that of the row under it, where there is one
// under it: two rows of a paragraph in a row keep its line spacing.
std::optional<double> step_to_row_below(std::span<const TextRun> runs, const Row& row, const Row* below) {
    if (!below) return std::nullopt;
    const double d = row_baseline(runs, row) - row_baseline(runs, *below);
    return std::isfinite(d) && d > 0 ? std::optional(d) : std::nullopt;
}

// Whether the row opens a list under the paragraph being built: it begins with an item's
// label at the paragraph's left edge, under a last row its author ended short of the
// column, and stands more than 1.15 of the text's line spacing below it (the paragraph's
// own, or the page's for rows of its size where eight steps or, failing that, three keep
// it: a page of a few rows of text among listings). TeX sets a list apart by space; a
// label at the left edge a line under the row above goes on with the text.
bool opens_list_under_ended_row(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                                const Row& row, const std::map<long, double>& pitches,
                                const std::map<long, double>& text_pitches) {
    constexpr double kMoreThanALine = 1.15;
    const Row& last = building.last;
    if (building.heading || building.code || building.display || !begins_with_item_label(runs, row) ||
        label_alone(runs, row))
        return false;
    const double o = std::max(larger(runs[last.main].size, runs[row.main].size), 1.0);
    if (!(std::fabs(row.box.x0 - building.paragraph.bbox.x0) < 0.5 * o) || full_row(runs, rows, last, row, o))
        return false;
    std::optional<double> spacing = line_pitch(runs, building, row, pitches);
    if (!spacing) spacing = usual_pitch(text_pitches, runs[row.main].size);
    const double d = row_baseline(runs, last) - row_baseline(runs, row);
    return spacing && *spacing > 0 && d > kMoreThanALine * *spacing;
}

// Whether the row is the first row of a paragraph indented as TeX indents one: it runs
// across its column, and `below`, the row under it in its size and weight a line lower,
// goes on at the text's edge half a size to four sizes left of it.
bool indented_first_row(std::span<const TextRun> runs, std::span<const Row> rows, const Row& row, const Row* below) {
    constexpr double kWidestIndent = 4;  // sizes
    if (!below) return false;
    const TextRun& r = runs[row.main];
    const TextRun& b = runs[below->main];
    const double o = std::max(larger(r.size, b.size), 1.0);
    const double indent = row.box.x0 - below->box.x0;
    const std::optional<double> step = step_to_row_below(runs, row, below);
    return indent > 0.5 * o && indent < kWidestIndent * o && std::fabs(r.size - b.size) < 0.01 * r.size &&
           r.bold == b.bold && step && *step < 1.5 * o && full_row(runs, rows, row, *below, o);
}

// Whether the row, under a block of code (every row of the paragraph so far in a
// typewriter face), opens a paragraph of text indented as TeX indents one
// (indented_first_row) right of the block's left edge: the text after a display of code
// that goes on with the paragraph above it starts at the text's edge ("\end{figure}"
// over "The three points used to specify").
bool opens_paragraph_under_code(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                                const Row& row, const Row* below) {
    if (!building.code || building.heading || typewriter_row(runs, row)) return false;
    const double o = std::max(larger(runs[building.last.main].size, runs[row.main].size), 1.0);
    return row.box.x0 > building.paragraph.bbox.x0 + 0.5 * o && indented_first_row(runs, rows, row, below);
}

// Whether the row opens a figure's or a table's caption under the paragraph being built:
// it begins with a caption's label ("Figure 10.2: Example framed figure and caption")
// and stands more than 1.15 of the text's line spacing below the row above (the
// paragraph's own, or the page's for rows of its size; on a page that keeps none, as a
// page of figures and code, more than one and a half of its size), where TeX leaves
// space over a caption; a row a line under text that begins "Figure 2 shows" goes on
// with it.
bool opens_caption(std::span<const TextRun> runs, const Building& building, const Row& row,
                   const std::map<long, double>& pitches, const std::map<long, double>& text_pitches) {
    constexpr double kMoreThanALine = 1.15;
    constexpr double kWellBelow = 1.5;  // sizes, where the page keeps no line spacing for the row's size
    if (!begins_with_caption_label(row_text(runs, row)) || begins_with_caption_label(row_text(runs, building.first)))
        return false;
    std::optional<double> spacing = line_pitch(runs, building, row, pitches);
    if (!spacing) spacing = usual_pitch(text_pitches, runs[row.main].size);
    const double d = row_baseline(runs, building.last) - row_baseline(runs, row);
    if (!spacing) return d > kWellBelow * std::max(runs[row.main].size, 1.0);
    return *spacing > 0 && d > kMoreThanALine * *spacing;
}

// Whether the row, hung under the text of a list item's only row so far, stands more than
// 1.15 of the page's line spacing below it: TeX sets an item's rows a line apart, and a
// line set off by space under it (the key a step of a manual's list names, set in its
// own face under the step) begins a paragraph of its own.
bool spaced_under_item_row(std::span<const TextRun> runs, const Building& building, const Row& row,
                           const std::map<long, double>& pitches) {
    constexpr double kMoreThanALine = 1.15;
    return building.paragraph.rows.size() == 1 && !building.pitch && hangs_over(runs, building.last, row) &&
           set_lower_than(runs, building, row, pitches, kMoreThanALine);
}

// Whether the row, at the left edge of the rows hung under a description list's label,
// stands more than 1.15 of their line spacing below the last of them: a paragraph of the
// item after its first (TeX parts an item's paragraphs by a little space). The rows are
// as tall as the label's row, so no tall letter or formula pushed them apart.
bool spaced_under_hung_rows(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kMoreThanALine = 1.15;
    const Row& first = building.first;
    const Row& last = building.last;
    if (building.paragraph.rows.size() < 2 || !building.pitch || !(*building.pitch > 0) ||
        !begins_with_bold_label(runs, first) || !label_hangs_left_of(runs, first, last))
        return false;
    const double o = std::max(larger(runs[last.main].size, runs[row.main].size), 1.0);
    const auto height = [](const Row& r) { return r.box.y1 - r.box.y0; };
    const bool plain_rows =
        std::fabs(height(last) - height(first)) < 0.1 * o && std::fabs(height(row) - height(first)) < 0.1 * o;
    const double d = runs[last.main].baseline - runs[row.main].baseline;
    return std::fabs(row.box.x0 - last.box.x0) < 0.5 * o && plain_rows && d > kMoreThanALine * *building.pitch;
}

// Whether the row opens the next item of a description list under the item the paragraph
// being built is: both begin with a bold label (begins_with_bold_label) at one left edge,
// and the item's rows after its first hang right of its label, or its one row ends short
// of its column or stands more than a line above the row. The rows of a paragraph opening
// with a bold phrase go on at its left edge.
bool opens_next_described_item(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                               const Row& row, const std::map<long, double>& pitches) {
    constexpr double kMoreThanALine = 1.15;
    const Row& first = building.first;
    if (!begins_with_bold_label(runs, row) || !begins_with_bold_label(runs, first)) return false;
    const double o = std::max(larger(runs[first.main].size, runs[row.main].size), 1.0);
    if (!(std::fabs(row.box.x0 - first.box.x0) < 0.5 * o)) return false;
    if (building.paragraph.rows.size() >= 2) return label_hangs_left_of(runs, first, building.last);
    return set_lower_than(runs, building, row, pitches, kMoreThanALine) || !full_row(runs, rows, first, row, o);
}

// Whether the row, on a page groff set, stands under a row its author ended short of the
// paragraph's right edge by a wider step than the paragraph's own rows keep (more than
// 1.3 of it): groff sets its paragraphs, tagged paragraphs and list items apart so, under
// the short last row of the paragraph before, at the same left edge. TeX's paragraphs
// keep their reading: a display or a list inside one stands so too.
bool spaced_after_ended_row(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kWiderStep = 1.3;
    const std::optional<double> pitch = building.pitch;
    const Row& last = building.last;
    if (!pitch || !(*pitch > 0) || building.heading || !runs[last.main].set_by_groff ||
        !runs[row.main].set_by_groff)
        return false;
    const double o = std::max(larger(runs[last.main].size, runs[row.main].size), 1.0);
    const double d = runs[last.main].baseline - runs[row.main].baseline;
    return building.paragraph.bbox.x1 - last.box.x1 > o && d > kWiderStep * *pitch;
}

// The box of `before` when `row` stands right of its text on its baseline: a piece of
// that line that the gap between them reads apart.
std::optional<geom::Rect> text_beside(std::span<const TextRun> runs, const Row& before, const Row& row) {
    if (!on_baseline(runs[before.main], runs[row.main]) || !(row.box.x0 > before.box.x1)) return std::nullopt;
    return before.box;
}

// Whether `row`, under a piece set beside other text on its line, hangs under that line
// as a description under the name it explains: it starts right of where the line's text
// starts, under that text, and left of the piece. The rows of a paragraph whose first
// line a gap parts start at that line's start or left of it (its indent), and a cell's
// next rows under the cell.
bool hangs_under_line(const Building& building, const Row& row, double o) {
    const geom::Rect& piece = building.last.box;
    const geom::Rect& b = row.box;
    return building.beside && building.paragraph.rows.size() == 1 && b.x0 > building.beside->x0 + 0.5 * o &&
           b.x0 < building.beside->x1 && b.x0 < piece.x0 - o;
}

// Whether a rule the page draws between the rows parts them, as a table's rule parts
// its head from its body: over the row, under the last row's box, in the lower three
// quarters of the white between them (an underline keeps close under its text), and
// running across both rows, one of them of more than one word (a fraction's bar parts
// the single pieces of a formula over and under it, which read together).
bool ruled_between(std::span<const TextRun> runs, const Row& last, const Row& row) {
    constexpr double kSlack = 0.5;
    const std::optional<Ruling>& rule = runs[row.main].rule_above;
    const auto words_apart = [&](const Row& r) {
        return base::trim_white_space(row_text(runs, r)).find(' ') != std::string_view::npos;
    };
    if (!rule || (!words_apart(last) && !words_apart(row))) return false;
    const geom::Rect& a = last.box;
    const geom::Rect& b = row.box;
    const double white = a.y0 - b.y1;
    return white > 0 && rule->position > b.y1 && rule->position < a.y0 - 0.25 * white &&
           rule->low <= std::min(a.x0, b.x0) + kSlack && rule->high >= std::max(a.x1, b.x1) - kSlack;
}

// Whether the row is a row of a ruled table whose cells one string draws across a column
// rule (TextRun::ruled_row): each row of such a table is a row of cells of its own, though
// no rule parts it from the next.
bool in_ruled_row(std::span<const TextRun> runs, const Row& row) {
    return std::ranges::any_of(row.runs, [&](std::size_t index) { return runs[index].ruled_row; });
}

// Whether the row and the last row of the block of code being built show their pieces in
// a typewriter face on one grid of letters: each piece is a whole number of letters wide
// (its spaces, however many, as wide as a letter), and the pieces start a whole number of
// letters apart, to a fiftieth of a letter. The letter is the narrowest width a piece of two
// letters or more of the block or the row shows per letter, the white its spaces take
// left out.
bool on_one_letter_grid(std::span<const TextRun> runs, const Building& building, const Row& row) {
    constexpr double kOffGrid = 0.02;  // letters
    const auto shown = [&](std::size_t index) {
        return in_typewriter(runs[index]) && !base::trim_white_space(runs[index].text).empty();
    };
    double letter = 0;
    const auto measure = [&](std::size_t index) {
        const TextRun& r = runs[index];
        const std::u32string text = base::decode_utf8(base::trim_white_space(r.text));
        const auto spaces = std::ranges::count(text, U' ');
        const double n = static_cast<double>(text.size()) - static_cast<double>(spaces);
        const double w = r.bbox.x1 - r.bbox.x0 - (spaces > 0 ? r.gaps : 0);
        if (!shown(index) || (spaces > 0 && !(r.gaps > 0)) || !(n >= 2) || !(w > 0)) return;
        if (letter == 0 || w / n < letter) letter = w / n;
    };
    std::ranges::for_each(building.paragraph.runs, measure);
    std::ranges::for_each(row.runs, measure);
    std::vector<const TextRun*> pieces;
    for (const Row* r : {&building.last, &row})
        for (std::size_t index : r->runs)
            if (shown(index)) pieces.push_back(&runs[index]);
    if (!(letter > 0) || pieces.empty()) return false;
    const auto whole = [&](double length) {
        const double letters = length / letter;
        return std::fabs(letters - std::round(letters)) < kOffGrid;
    };
    const double left = pieces.front()->bbox.x0;
    return std::ranges::all_of(pieces, [&](const TextRun* r) {
        return whole(r->bbox.x1 - r->bbox.x0) && whole(r->bbox.x0 - left);
    });
}

// Whether the row goes on the block of code the paragraph being built is (code_goes_on),
// a line of code whose spaces line up its pieces in columns ("/Title       (example.pdf)"
// under "\\pdfinfo {"): the typewriter face sets every space as wide as a letter, and a
// block of code keeps its author's spaces, all on one grid of letters with the row
// above (on_one_letter_grid), where a table's gutters fall anywhere.
bool code_spaced_into_columns(std::span<const TextRun> runs, const Building& building, const Row& row) {
    return code_goes_on(runs, building, row) && on_one_letter_grid(runs, building, row);
}

// Whether a row continues the paragraph being built, `pitch` below the row before it
// once it has two: a row further below than 1.8 times that is text set apart from it
// (a display, a diagram under the paragraph). A row set out as a table's is a row of
// its table, apart from the rows above and below it (a table's head over its body), as
// is a row of a ruled table drawn across its column rules, and a rule drawn between two
// rows parts them. A numbered heading's second row hangs under its title
// (hangs_under_heading_title). A piece set beside other text on its line (a key's note
// set flush right of its name) takes no row that hangs under that line unless the row
// starts where the piece does or is centred under it: the full first row of the key's
// description ends where the note does, and no more joins them. Rows that differ in size
// by a name scaled to the text's letters read together a line of the paragraph's spacing
// apart, or of the step `text_pitches` gives rows of the text's size on the page, or,
// where it gives none, of the step from the row to the one `below` it.
bool joins_paragraph(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building, const Row& row,
                     const Row* below, const std::map<long, double>& text_pitches, bool styled) {
    const Row& last = building.last;
    const std::optional<double> pitch = building.pitch;
    const TextRun& l = runs[last.main];
    const TextRun& v = runs[row.main];
    const double o = std::max(larger(l.size, v.size), 1.0);
    // The line spacing of the paragraph, or of the page's text in the smaller size of the
    // two rows, or where the page keeps none (a few rows of text under a listing) the step
    // from the row to the one under it.
    std::optional<double> spacing = pitch ? pitch : usual_pitch(text_pitches, smaller(l.size, v.size));
    if (!spacing) spacing = step_to_row_below(runs, row, below);
    const geom::Rect& a = last.box;
    const geom::Rect& b = row.box;
    // groff hangs a tagged paragraph's tag out of its indent whatever the tag's word, its
    // text going on after it on the tag's row.
    const bool groff_tag = l.set_by_groff && v.set_by_groff && tag_hangs_over(runs, last, row);
    const bool hanging = building.paragraph.rows.size() == 1 && (hangs_over(runs, last, row) || groff_tag);
    const bool centred = std::fabs((a.x0 + a.x1) / 2 - (b.x0 + b.x1) / 2) < o && !spread_into_cells(runs, last) &&
                         !spread_into_cells(runs, row);
    const bool left_aligned = std::fabs(a.x0 - b.x0) < o;
    if (goes_on_index_entry(runs, last, row, o) || goes_on_cross_reference(runs, rows, building, row, o)) return true;
    if (!left_aligned && !centred && !code_goes_on(runs, building, row) && hangs_under_line(building, row, o))
        return false;
    // A short piece set a gutter's white right of the text on its line (a display's
    // number) ends where the rows of text under it end, but they are no rows of it; a
    // table's cell ends where the cell under it does.
    constexpr double kGutter = 3;     // sizes
    constexpr double kManyTimes = 8;  // the piece's width, the row under it at least
    if (!left_aligned && !centred && building.paragraph.rows.size() == 1 && building.beside &&
        last.box.x0 - building.beside->x1 > kGutter * o && b.x0 < building.beside->x1 &&
        b.x1 - b.x0 > kManyTimes * (a.x1 - a.x0))
        return false;
    const bool aligned = left_aligned || centred || std::fabs(a.x1 - b.x1) < o || hanging ||
                         (building.paragraph.rows.size() == 1 && hangs_under_heading_title(runs, rows, last, row)) ||
                         (!pitch && closes_indented_row(runs, rows, last, row, o, spacing)) ||
                         code_goes_on(runs, building, row);
    if (!aligned || opens_next_item(runs, building, row) || begins_with_footnote_mark(runs, row)) return false;
    if (ends_index_entry(runs, rows, building, last, o) || opens_entry_after_cross_reference(runs, rows, building, row, o))
        return false;
    const bool code_spaced = code_spaced_into_columns(runs, building, row);
    if ((!code_spaced && (set_out_as_table_row(runs, last) || set_out_as_table_row(runs, row) ||
                          next_line_of_last_cell(runs, last, row, o))) ||
        ruled_between(runs, last, row) || in_ruled_row(runs, last) || in_ruled_row(runs, row))
        return false;
    if (styled ? is_invisible(l) != is_invisible(v) : !same_run_style(l, v)) return false;
    if (!runs_aligned(l, v)) return false;
    const double d = l.baseline - v.baseline;
    const double s_min = smaller(l.size, v.size), s_max = larger(l.size, v.size);
    if (pitch && *pitch > 0 && !(d < 1.8 * *pitch)) return false;
    if (heading_over(runs, last, row) || numbered_heading_between(runs, building, row) ||
        numbered_heading_row_over(runs, rows, building, row))
        return false;
    if (building.heading && !in_heading_face(runs, *building.heading, row)) return false;
    if (opens_with_run_in_heading(runs, building, row)) return false;
    if (!is_invisible(v) && rows_resized(runs, rows, last, row, spacing)) return false;
    return d < 2.5 * s_max && s_min >= 0.4 * s_max && d > 0.8 * s_min;
}

// Whether a row starts a paragraph of its own by its indent: it starts more than one of
// its sizes right of the paragraph's last row, which reaches as far right and starts
// where an earlier row of the paragraph does (the left edge of justified text; the rows
// of ragged-left text or a hanging indent keep no such edge). Rows of code that end at
// one place by chance are no justified text: a nested row of code goes on with its block.
bool indented_after_full_row(std::span<const TextRun> runs, const Building& b, const Row& row) {
    constexpr double kSameEdge = 0.5;
    if (code_goes_on(runs, b, row)) return false;
    const geom::Rect& a = b.last.box;
    const double o = std::max(larger(runs[b.last.main].size, runs[row.main].size), 1.0);
    if (!(row.box.x0 - a.x0 > o) || !(std::fabs(a.x1 - row.box.x1) < o)) return false;
    return std::ranges::count_if(b.lefts, [&](double x) { return std::fabs(x - a.x0) <= kSameEdge; }) >= 2;
}

// Whether a row starts the next paragraph at the indent the paragraph being built
// opened with: the paragraph's first row starts right of its other rows, which all start
// at one left edge, by more than half a size and up to four, the row starts where that
// first row does, and the paragraph's last row ends short of its right edge by a point or
// more (TeX ended it). A paragraph of two rows shows its left edge only once, and its
// next paragraph indented under its short last row ("... implement it." over "The
// \\checkthelayout macro ...") opens so. Code keeps its own nesting: a row opening in
// a typewriter face, or under a block of code, goes on.
bool indented_as_its_first_row(std::span<const TextRun> runs, const Building& b, const Row& row) {
    constexpr double kSameEdge = 0.5;     // points
    constexpr double kShortOfEdge = 1;    // points
    constexpr double kWidestIndent = 4;   // sizes
    if (b.lefts.size() < 2 || b.code || opens_in_typewriter(runs, row.runs)) return false;
    const double o = std::max(larger(runs[b.last.main].size, runs[row.main].size), 1.0);
    const double edge = b.lefts[1];
    const double indent = b.lefts.front() - edge;
    if (!(indent > 0.5 * o) || !(indent <= kWidestIndent * o) || !(std::fabs(row.box.x0 - b.lefts.front()) < kSameEdge))
        return false;
    if (!std::ranges::all_of(b.lefts | std::views::drop(1), [&](double x) { return std::fabs(x - edge) < kSameEdge; }))
        return false;
    return b.paragraph.bbox.x1 - b.last.box.x1 >= kShortOfEdge;
}

Building start_paragraph(std::span<const TextRun> runs, const Row& row) {
    const TextRun& v = runs[row.main];
    Building b;
    Paragraph& p = b.paragraph;
    p.frame = v.frame;
    p.base_font = v.base_font;
    p.size = v.size;
    p.color = v.color;
    p.bold = v.bold;
    p.italic = v.italic;
    p.angle = run_angle_degrees(v);
    p.bbox = row.box;
    p.invisible = true;
    p.editable = true;
    return b;
}

// The words of letters the page's runs hold, each run's text cut at every character that
// is no letter, and the compounds among them joined by single hyphens ("active-frac").
std::unordered_set<std::u32string> letter_words(std::span<const TextRun> runs) {
    std::unordered_set<std::u32string> out;
    for (const TextRun& run : runs) {
        std::u32string word;
        std::u32string compound;
        const auto end_word = [&] {
            if (word.empty()) return;
            out.insert(word);
            compound += word;
            if (compound.size() > word.size()) out.insert(compound);
            word.clear();
        };
        for (char32_t c : base::decode_utf8(run.text)) {
            if (u_isalpha(static_cast<UChar32>(c))) {
                word.push_back(c);
                continue;
            }
            const bool links = c == U'-' && !word.empty();
            end_word();
            if (links)
                compound.push_back(U'-');
            else
                compound.clear();
        }
        end_word();
    }
    return out;
}

// How the text so far, ending in a hyphen, goes on into the next row.
enum class RowHyphen {
    BreaksAWord,  // TeX put it in to break a word: the text drops it to join the word again
    OfTheWord,    // the word's own ("ε-TEX", "TEX-friendly"): it stays, the word goes on
    StandsAlone,  // a word of its own after a space: it stays, a space follows
};

// Whether the word opening the next row goes on, after its first `end` letters, with a
// hyphen of its own and another letter ("to-left" after "right-").
bool goes_on_as_a_compound(std::u32string_view next_word, std::size_t end) {
    return end + 1 < next_word.size() && next_word[end] == U'-' &&
           u_isalpha(static_cast<UChar32>(next_word[end + 1]));
}

// TeX breaks a word at a hyphen of its own at the end of a row only with two letters or
// more before it and a small letter after it, and never inside a logo ("TEX-", "BibTEX-":
// a capital after the first letter). Where the word joined without the hyphen stands
// elsewhere on the page (`words`), the hyphen broke it whatever its letters; where only
// the compound with it does ("active-frac"), it is the word's. A word with a hyphen of
// its own before ("left-to-") or after ("right-" over "to-left") breaks only at its
// hyphens, and a command's name ("\wide-") holds none. Nor does TeX break a word in a
// typewriter face (`typewriter`: the row's last run is in one) unless a document asks it
// to, so there the hyphen is the word's when the page says nothing else. groff (`groff`:
// the document says it set the page) breaks a word inside a compound as anywhere else.
RowHyphen row_hyphen(std::string_view text, std::string_view next_row, bool typewriter, bool groff,
                     const std::unordered_set<std::u32string>& words) {
    const std::u32string before = base::decode_utf8(text.substr(text.find_last_of(' ') + 1));
    if (before.size() < 2 && text.size() >= 2 && text[text.size() - 2] == ' ') return RowHyphen::StandsAlone;
    std::size_t start = before.size() - 1;
    while (start > 0 && u_isalpha(static_cast<UChar32>(before[start - 1]))) --start;
    const std::u32string letters = before.substr(start, before.size() - 1 - start);
    const std::u32string next_word = base::decode_utf8(next_row.substr(0, next_row.find(' ')));
    std::size_t end = 0;
    while (end < next_word.size() && u_isalpha(static_cast<UChar32>(next_word[end]))) ++end;
    const std::u32string after = next_word.substr(0, end);
    if (letters.empty() || after.empty()) return RowHyphen::OfTheWord;
    if (!groff && start > 0 && before[start - 1] == U'-') return RowHyphen::OfTheWord;
    if (goes_on_as_a_compound(next_word, end)) return RowHyphen::OfTheWord;
    if (words.contains(letters + after)) return RowHyphen::BreaksAWord;
    if (words.contains(letters + U'-' + after)) return RowHyphen::OfTheWord;
    const std::u32string_view opening = std::u32string_view(before).substr(0, start);
    const std::size_t slash = opening.rfind(U'\\');
    if (slash != opening.npos && opening.find_first_not_of(U'@', slash + 1) == opening.npos)
        return RowHyphen::BreaksAWord;
    if (typewriter) return RowHyphen::OfTheWord;
    const bool logo = std::any_of(letters.begin() + 1, letters.end(),
                                  [](char32_t c) { return u_isupper(static_cast<UChar32>(c)) != 0; });
    return letters.size() >= 2 && !logo && u_islower(static_cast<UChar32>(after.front())) ? RowHyphen::BreaksAWord
                                                                                          : RowHyphen::OfTheWord;
}

// Whether the last run of the row that shows more than white space is set in a
// typewriter face.
bool ends_in_typewriter_face(std::span<const TextRun> runs, const Row& row) {
    const auto last = std::ranges::find_if(row.runs.rbegin(), row.runs.rend(), [&](std::size_t index) {
        return !base::trim_white_space(runs[index].text).empty();
    });
    return last != row.runs.rend() && font_family_class(runs[*last].base_font) == StandardFamily::Courier;
}

void add_row(std::span<const TextRun> runs, const std::unordered_set<std::u32string>& words, Building& b,
             const Row& row) {
    Paragraph& p = b.paragraph;
    if (!p.rows.empty()) p.raw_text += '\n';
    std::string row_text;
    std::vector<std::size_t> starts_in_row;
    const TextRun* previous = nullptr;
    for (std::size_t index : row.runs) {
        const TextRun& n = runs[index];
        if (previous && spaced_apart(row_text, *previous, n)) {
            row_text += ' ';
            p.raw_text += ' ';
        }
        const std::size_t before = p.raw_text.size();
        p.raw_text += n.text;
        p.spans.push_back({before, p.raw_text.size(), index});
        starts_in_row.push_back(row_text.size());
        row_text += n.text;
        if (!is_invisible(n)) p.invisible = false;
        if (!n.decoded) p.editable = false;
        p.runs.push_back(index);
        previous = &n;
    }
    std::size_t lead = 0;
    const std::string_view kept = trimmed(row_text, lead);
    if (!p.text.empty()) {
        const std::optional<RowHyphen> hyphen =
            p.text.back() == '-'
                ? std::optional(row_hyphen(p.text, kept, ends_in_typewriter_face(runs, b.last),
                                                 runs[b.last.main].set_by_groff, words))
                : std::nullopt;
        if (hyphen == RowHyphen::BreaksAWord)
            p.text.pop_back();
        else if (hyphen != RowHyphen::OfTheWord)
            p.text += ' ';
    }
    const std::size_t base = p.text.size();
    p.text += kept;
    for (std::size_t start : starts_in_row)
        b.starts.push_back(base + std::min(start > lead ? start - lead : 0, kept.size()));
    p.bbox = united(p.bbox, row.box);
    if (!p.rows.empty()) b.pitch = runs[b.last.main].baseline - runs[row.main].baseline;
    if (p.rows.empty()) b.first = row;
    b.code = (p.rows.empty() || b.code) && typewriter_row(runs, row);
    p.rows.push_back(row.runs);
    b.lefts.push_back(row.box.x0);
    b.last = row;
}

// The ranges over the text: each run from where it begins to where the next does; the
// first and the last row's boxes.
Paragraph finished(std::span<const TextRun> runs, Building b) {
    Paragraph p = std::move(b.paragraph);
    if (!p.runs.empty()) {
        // A letter's scripts name no size of the text, however many letters they hold:
        // neither a script beside its letter nor a stacked pair over each other.
        std::vector<std::size_t> sized = runs_on_their_rows(runs, p.rows);
        for (const std::vector<std::size_t>& row : p.rows)
            for (const detail::StackedScripts& pair : detail::stacked_scripts(runs, row))
                for (const auto* part : {&pair.first, &pair.second})
                    for (std::size_t index : *part) std::erase(sized, index);
        const TextRun& text = runs[text_size_run(runs, sized, b.first.main)];
        p.base_font = text.base_font;
        p.size = text.size;
        p.color = text.color;
        p.bold = text.bold;
        p.italic = text.italic;
    }
    p.first_row = b.first.box;
    p.last_row = b.last.box;
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        const std::size_t start = std::min(b.starts[i], p.text.size());
        const std::size_t end = i + 1 < p.runs.size() ? std::min(b.starts[i + 1], p.text.size()) : p.text.size();
        if (end > start) p.ranges.push_back({start, end, p.runs[i]});
    }
    return p;
}

// The runs as each reads along its own baseline: a turned run turned so that its
// baseline points right, where rows and paragraphs are measured as on an upright page.
// None when every run is upright.
// Runs at nearly the same angle share one frame, the first such run's, so that their
// places along and across the baseline compare.
std::vector<TextRun> runs_along_their_baselines(std::span<const TextRun> runs) {
    std::vector<TextRun> upright;
    const auto turned = [](const TextRun& run) { return !detail::same_angle(run_angle_degrees(run), 0); };
    if (std::ranges::none_of(runs, turned)) return upright;
    upright.reserve(runs.size());
    std::vector<double> frames;
    for (const TextRun& run : runs) {
        if (!turned(run)) {
            upright.push_back(run);
            continue;
        }
        const double angle = run_angle_degrees(run);
        auto frame = std::ranges::find_if(frames, [&](double f) { return detail::same_angle(f, angle); });
        if (frame == frames.end()) frame = frames.insert(frames.end(), angle);
        upright.push_back(detail::turned_run(run, *frame));
    }
    return upright;
}

// A paragraph found among the runs turned upright, with its box and angle on the page.
void place_on_page(Paragraph& paragraph, std::span<const TextRun> runs) {
    if (paragraph.rows.empty() || paragraph.rows.front().empty()) return;
    paragraph.angle = run_angle_degrees(runs[detail::row_main_run(paragraph.rows.front(), runs)]);
    paragraph.bbox = detail::row_box(paragraph.runs, runs);
}

}  // namespace

bool detail::same_angle(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d) < 0.01;
}

geom::Matrix detail::upright_turn(double degrees) {
    const double t = degrees / kDegreesPerRadian;
    return {std::cos(t), -std::sin(t), std::sin(t), std::cos(t), 0, 0};
}

double detail::baseline_degrees(const geom::Matrix& text_to_user) {
    return std::atan2(text_to_user.b, text_to_user.a) * kDegreesPerRadian;
}

TextRun detail::turned_run(const TextRun& run, double degrees) {
    const geom::Matrix turn = upright_turn(degrees);
    TextRun turned = run;
    const geom::Point origin = turn.transform_point(run.origin_x, run.baseline);
    turned.bbox = run.along_box ? run.along_box->transform(upright_turn(degrees - run_angle_degrees(run)))
                                : run.bbox.transform(turn);
    turned.along_box = turned.bbox;
    turned.origin_x = origin.x;
    turned.baseline = origin.y;
    turned.ctm = geom::Matrix::multiply(run.ctm, turn);
    return turned;
}

bool detail::same_direction(double ax, double ay, double bx, double by) {
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (!(la > 0) || !(lb > 0)) return false;
    return std::fabs(ax / la - bx / lb) < 0.001 && std::fabs(ay / la - by / lb) < 0.001;
}

bool detail::set_off_line(const TextRun& line, const TextRun& piece) {
    return piece.size < 0.9 * line.size && std::isfinite(piece.baseline - line.baseline) &&
           std::fabs(piece.baseline - line.baseline) < 0.5 * std::max(line.size, piece.size);
}

namespace {

// Whether the run's text is one or more of the large operators of mathematics (∑, ∏, ∫,
// ⋃, ⨁ …) and nothing else but white space.
bool large_operators_only(const TextRun& run) {
    const std::u32string text = base::decode_utf8(base::trim_white_space(run.text));
    const auto large = [](char32_t c) {
        return (c >= U'\u220F' && c <= U'\u2211') || (c >= U'\u222B' && c <= U'\u2233') ||
               (c >= U'\u22C0' && c <= U'\u22C3') || (c >= U'\u2A00' && c <= U'\u2A06');
    };
    return !text.empty() && std::ranges::all_of(text, large);
}

}  // namespace

bool detail::operator_on_axis(const TextRun& line, const TextRun& piece) {
    const double rise = piece.baseline - line.baseline;
    return large_operators_only(piece) && std::isfinite(rise) && rise > 0 && rise < 1.5 * piece.size &&
           piece.size >= 0.9 * line.size && piece.size <= 1.1 * line.size;
}

bool detail::letter_off_line(const TextRun& line, const TextRun& piece) {
    constexpr std::size_t kMostLetters = 2;
    const double offset = std::fabs(piece.baseline - line.baseline);
    return piece.size >= 0.9 * line.size && piece.size <= line.size && std::isfinite(offset) &&
           offset >= 0.1 * piece.size && offset < 0.5 * line.size && !piece.text.empty() &&
           base::decode_utf8(piece.text).size() <= kMostLetters && !begins_with_white_space(piece.text) &&
           !ends_with_white_space(piece.text);
}

std::size_t detail::row_main_run(std::span<const std::size_t> row, std::span<const TextRun> runs) {
    std::optional<std::size_t> main;
    for (std::size_t index : row)
        if (index < runs.size() && (!main || runs[index].size > runs[*main].size)) main = index;
    return main.value_or(row.empty() ? 0 : row.front());
}

double run_angle_degrees(const TextRun& run) {
    return detail::baseline_degrees(geom::Matrix::multiply(run.text_matrix, run.ctm));
}

bool detail::drawn_upright(const TextRun& run) {
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double up = run.turned_over ? -m.d : m.d;
    return std::fabs(m.b) <= 1e-9 * std::fabs(m.a) && m.a > 0 && up > 0;
}

bool runs_aligned(const TextRun& r, const TextRun& s) {
    if (r.block != s.block || r.form_call != s.form_call || !same_cell(r.cell, s.cell)) return false;
    const geom::Matrix a = geom::Matrix::multiply(r.text_matrix, r.ctm);
    const geom::Matrix b = geom::Matrix::multiply(s.text_matrix, s.ctm);
    // The way the glyphs stand up: a font whose matrix turns its glyphs over is set with
    // the text turned over too, and its letters stand as those of the fonts beside it.
    const double r_up = r.turned_over ? -1 : 1, s_up = s.turned_over ? -1 : 1;
    return detail::same_direction(a.a, a.b, b.a, b.b) &&
           detail::same_direction(r_up * a.c, r_up * a.d, s_up * b.c, s_up * b.d);
}

bool same_run_style(const TextRun& r, const TextRun& s) {
    const bool same_font = r.resource == s.resource || (r.font_identity && s.font_identity && *r.font_identity == *s.font_identity);
    return same_font && r.base_font == s.base_font && r.bold == s.bold && r.italic == s.italic && r.color == s.color &&
           detail::same_angle(run_angle_degrees(r), run_angle_degrees(s)) && std::fabs(r.size - s.size) < 0.01;
}

namespace {

// Whether the row, leaving the indented display the paragraph began as, goes on with
// that paragraph past a hanging indent: each of the display's rows runs to the edge
// where the page's justified rows end, as the text's do, nothing stands beside its last
// row on its line, and the row starts left of them one line of their spacing under the
// last (TeX hung the paragraph's first rows; a display set apart stands further above
// the text under it, or ends a row short of that edge, as a paragraph's short row does
// where two indented rows of two paragraphs read as one, and the column of text beside a
// figure set into a paragraph has the figure and the text's other column left of it).
bool goes_on_past_hanging_indent(std::span<const TextRun> runs, std::span<const Row> rows, const Building& building,
                                 const Row& row) {
    constexpr double kSameStep = 0.05;  // sizes
    const double o = std::max(larger(runs[building.last.main].size, runs[row.main].size), 1.0);
    if (!building.display || building.display->kind != DisplayKind::Indented || !building.pitch ||
        !(row.box.x0 < building.display->left - 0.5 * o))
        return false;
    const double d = row_baseline(runs, building.last) - row_baseline(runs, row);
    if (!(std::fabs(d - *building.pitch) < kSameStep * o) || beside_another_row(runs, rows, building.last)) return false;
    const std::vector<double> ends = shared_row_ends(runs, rows, CodeRows::Counted);
    return std::ranges::all_of(building.paragraph.rows, [&](const std::vector<std::size_t>& indices) {
        if (indices.empty()) return false;
        double end = runs[indices.front()].bbox.x1;
        for (std::size_t index : indices) end = std::max(end, runs[index].bbox.x1);
        return std::ranges::any_of(ends, [&](double e) { return at_justified_edge(end, e, o); });
    });
}

// Rows of an index on one baseline, each a word or a few of one entry, that TeX set apart
// by stretching the entry's spaces to its column's edge ("New Baskerville,   see   New"
// over the rest hung under it): run on within two and a half sizes of each other, short
// of the gutter between the index's columns, and read together as a cross-reference or
// as an entry ending in its pages, they are one row.
std::vector<Row> stretched_index_rows_joined(std::span<const TextRun> runs, std::vector<Row> rows) {
    constexpr double kWidestStretch = 2.5;  // sizes
    if (!rows_of_an_index(runs, rows)) return rows;
    const auto runs_on = [&](const Row& a, const Row& b) {
        if (a.cell || b.cell || a.margin_note || b.margin_note || a.runs.empty() || b.runs.empty()) return false;
        const TextRun& m = runs[a.runs.back()];
        const TextRun& p = runs[b.runs.front()];
        const double gap = p.bbox.x0 - m.bbox.x1;
        return on_baseline(runs[a.main], runs[b.main]) && std::fabs(runs[a.main].size - runs[b.main].size) < 0.05 * runs[a.main].size &&
               gap > 0 && gap < kWidestStretch * larger(m.size, p.size);
    };
    std::vector<Row> out;
    for (std::size_t at = 0; at < rows.size();) {
        Row joined = rows[at];
        std::size_t end = at + 1;
        while (end < rows.size() && runs_on(rows[end - 1], rows[end])) {
            joined.runs.insert(joined.runs.end(), rows[end].runs.begin(), rows[end].runs.end());
            joined.box = united(joined.box, rows[end].box);
            if (runs[rows[end].main].size > runs[joined.main].size) joined.main = rows[end].main;
            ++end;
        }
        if (end > at + 1 && (holds_cross_reference(runs, joined) || ends_in_index_pages(runs, joined))) {
            out.push_back(std::move(joined));
            at = end;
        } else {
            out.push_back(std::move(rows[at]));
            ++at;
        }
    }
    return out;
}

}  // namespace

std::vector<Paragraph> detect_paragraphs(std::span<const TextRun> runs, bool styled) {
    const std::vector<TextRun> upright = runs_along_their_baselines(runs);
    const std::span<const TextRun> along = upright.empty() ? runs : std::span<const TextRun>(upright);
    const std::vector<std::size_t> order = reading_order(along);
    std::vector<Paragraph> out;
    std::optional<Building> building;
    const std::vector<Row> rows =
        stretched_index_rows_joined(along, margin_notes_apart(along, cells_apart(along, rows_of(along, order, styled))));
    const std::unordered_set<std::u32string> words = letter_words(along);
    const double running = running_text_size(along);
    // The line spacing of the page's running text where eight steps keep it; where a few
    // do, the step a row holding a name scaled to the text's letters keeps to its text.
    constexpr std::size_t kFewestSteps = 8, kFewestTextSteps = 3;
    const std::map<long, double> pitches = usual_pitches(along, rows, kFewestSteps, ScaledNames::Apart);
    const std::map<long, double> text_pitches = usual_pitches(along, rows, kFewestTextSteps, ScaledNames::WithTheirText);
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const Row& row = rows[at];
        const Row* below = at + 1 < rows.size() ? &rows[at + 1] : nullptr;
        const std::optional<HeadingFace> heading = heading_apart(along, rows, building ? &*building : nullptr, at, running);
        const bool past_display = building && building->display && !continues_display(along, *building, *building->display, row);
        const bool hung = past_display && goes_on_past_hanging_indent(along, rows, *building, row);
        if (hung) building->display.reset();
        const bool leaves_display = past_display && !hung;
        // A row that leaves a display may open another one under it (code under an indented description).
        const std::optional<Display> display = building && (!building->display || leaves_display)
                                                   ? display_under(along, rows, *building, at, pitches)
                                                   : std::nullopt;
        if (!building || heading || display || leaves_display || row.cell || building->last.cell ||
            !joins_paragraph(along, rows, *building, row, below, text_pitches, styled) || indented_after_full_row(along, *building, row) ||
            indented_as_its_first_row(along, *building, row) ||
            spaced_after_short_row(along, rows, *building, row, pitches) ||
            opens_list_under_ended_row(along, rows, *building, row, pitches, text_pitches) ||
            opens_paragraph_under_code(along, rows, *building, row, below) ||
            opens_caption(along, *building, row, pitches, text_pitches) ||
            spaced_under_item_row(along, *building, row, pitches) || spaced_under_hung_rows(along, *building, row) ||
            opens_next_described_item(along, rows, *building, row, pitches) ||
            spaced_after_ended_row(along, *building, row) || text_spaced_under_code(along, *building, row)) {
            if (building) out.push_back(finished(along, std::move(*building)));
            building = start_paragraph(along, row);
            building->heading = heading;
            building->display = display;
            if (at > 0) building->beside = text_beside(along, rows[at - 1], row);
            if (!display && contents_row(along, row)) building->display = Display{DisplayKind::Contents, row.box.x0};
        }
        if (!building->paragraph.rows.empty() && !is_invisible(along[row.main]) &&
            clearly_resized(along[building->last.main], along[row.main]))
            building->scaled_names = true;
        add_row(along, words, *building, row);
    }
    if (building) out.push_back(finished(along, std::move(*building)));
    if (!upright.empty())
        for (Paragraph& paragraph : out) place_on_page(paragraph, runs);
    return out;
}

EditResult<std::vector<Paragraph>> page_paragraphs(const cos::Document& document, std::uint64_t page) {
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    return detect_paragraphs(*runs, true);
}

bool detail::contents_entry_text(std::string_view text) {
    const std::optional<std::string_view> before = before_page_number(text);
    if (!before || before->empty() || (before->back() != ' ' && before->back() != '.')) return false;
    std::size_t dots = 0, end = before->size();
    while (end > 0 && ((*before)[end - 1] == '.' || (*before)[end - 1] == ' ')) dots += (*before)[--end] == '.' ? 1 : 0;
    return dots >= kFewestLeaderDots;
}

bool detail::row_spread_into_cells(std::span<const TextRun> runs, const Paragraph& paragraph) {
    if (paragraph.rows.size() != 1 || paragraph.rows.front().empty()) return false;
    const std::vector<std::size_t>& row = paragraph.rows.front();
    if (std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); })) return false;
    // Looser than the reading's two sizes: the cells of every row the outside check reads
    // as cells (two heights of its word boxes, lower than the size) stay where they are.
    constexpr double kCellRowMeanSpace = 1.5;
    return spread_into_cells(runs, Row{row, paragraph.bbox, row.front()}, kCellRowMeanSpace);
}

bool detail::flush_right_label_cell(std::span<const TextRun> runs, const Paragraph& paragraph) {
    if (paragraph.rows.size() != 1 || paragraph.runs.empty() || !detail::same_angle(paragraph.angle, 0) ||
        std::ranges::any_of(paragraph.runs, [&](std::size_t index) { return index >= runs.size(); }))
        return false;
    const std::vector<TextRun> upright = runs_along_their_baselines(runs);
    const std::span<const TextRun> along = upright.empty() ? runs : std::span<const TextRun>(upright);
    const std::vector<Row> rows = rows_of(along, reading_order(along), true);
    const std::vector<double> columns = flush_right_label_columns(along, rows);
    if (columns.empty()) return false;
    // The cell after it on its row starts the second column, a gutter after its last run.
    for (const Row& row : rows) {
        const auto last = std::ranges::find(row.runs, paragraph.runs.back());
        if (last == row.runs.end()) continue;
        if (last + 1 == row.runs.end()) return false;
        const TextRun& next = along[*(last + 1)];
        return after_column_gap(along[*last], next) && at_column_place(columns, next.bbox.x0);
    }
    return false;
}

namespace {

// Whether the text opens with a caption's label and goes on after it: a capitalised word
// of letters (a full stop may shorten it, "Fig.") and a number after it ("10", "3.2",
// "A.1"), ended by a colon, a full stop or nothing ("Figure 10:", "Table 3.", "Fig. 2").
bool begins_with_caption_label(std::string_view text) {
    text = base::trim_white_space(text);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0) return false;
    std::string_view name = text.substr(0, space);
    if (name.ends_with('.')) name.remove_suffix(1);
    if (name.size() < 2 || !(name[0] >= 'A' && name[0] <= 'Z') ||
        !std::ranges::all_of(name.substr(1), [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    const std::string_view rest = text.substr(space + 1);
    const std::size_t end = rest.find(' ');
    if (end == std::string_view::npos) return false;
    std::string_view number = rest.substr(0, end);
    if (number.ends_with(':') || number.ends_with('.')) number.remove_suffix(1);
    return !number.empty() && is_section_number(number);
}

// Whether the paragraph is a caption set with its label hanging: its first row opens with
// a caption's label (begins_with_caption_label) at the paragraph's left edge, and each row
// after it starts at one place right of that, where the label's width ends, a line under
// the row before, in the first row's size, the first row reaching as far right as the
// second.
bool caption_hangs_over(std::span<const TextRun> runs, const Paragraph& paragraph, const Row& first,
                        const Row& second) {
    const double size = std::max(larger(runs[first.main].size, runs[second.main].size), 1.0);
    constexpr double kSameLeft = 0.05;  // of the size: rows that start at one place
    if (!(second.box.x0 - first.box.x0 > 0.5 * size) || first.box.x1 < second.box.x1 - size ||
        std::fabs(runs[first.main].size - runs[second.main].size) >= 0.1 * size ||
        !begins_with_caption_label(row_text(runs, first)))
        return false;
    for (std::size_t r = 1; r < paragraph.rows.size(); ++r) {
        const std::vector<std::size_t>& row = paragraph.rows[r];
        const std::vector<std::size_t>& above = paragraph.rows[r - 1];
        if (std::fabs(detail::row_box(row, runs).x0 - second.box.x0) > kSameLeft * size) return false;
        const double d = runs[detail::row_main_run(above, runs)].baseline - runs[detail::row_main_run(row, runs)].baseline;
        if (!(d > 0.8 * size && d < 1.5 * size)) return false;
    }
    return true;
}

// The paragraph's first two rows, when it has them upright.
std::optional<std::pair<Row, Row>> first_two_rows(std::span<const TextRun> runs, const Paragraph& paragraph) {
    if (paragraph.rows.size() < 2 || !detail::same_angle(paragraph.angle, 0)) return std::nullopt;
    const auto row_of = [&](const std::vector<std::size_t>& indices) -> std::optional<Row> {
        if (indices.empty() || std::ranges::any_of(indices, [&](std::size_t index) { return index >= runs.size(); }))
            return std::nullopt;
        return Row{indices, detail::row_box(indices, runs), detail::row_main_run(indices, runs)};
    };
    std::optional<Row> first = row_of(paragraph.rows[0]);
    std::optional<Row> second = row_of(paragraph.rows[1]);
    if (!first || !second) return std::nullopt;
    return std::pair(std::move(*first), std::move(*second));
}

}  // namespace

std::optional<double> detail::hanging_heading_edge(std::span<const TextRun> runs, const Paragraph& paragraph) {
    const std::optional<std::pair<Row, Row>> two = first_two_rows(runs, paragraph);
    if (!two || paragraph.rows.size() != 2 || !numbered_heading(runs, two->first)) return std::nullopt;
    const std::vector<Row> rows = rows_of(runs, reading_order(runs), true);
    if (!hangs_under_heading_title(runs, rows, two->first, two->second)) return std::nullopt;
    return two->second.box.x0;
}

std::optional<double> detail::hanging_item_edge(std::span<const TextRun> runs, const Paragraph& paragraph) {
    const std::optional<std::pair<Row, Row>> two = first_two_rows(runs, paragraph);
    if (!two) return std::nullopt;
    if (hangs_over(runs, two->first, two->second)) return two->second.box.x0;
    // A caption's rows of more than its first are read whole: none of them is empty.
    const bool whole = std::ranges::none_of(paragraph.rows, [&](const std::vector<std::size_t>& row) {
        return row.empty() || std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); });
    });
    if (whole && caption_hangs_over(runs, paragraph, two->first, two->second)) return two->second.box.x0;
    return hanging_heading_edge(runs, paragraph);
}

std::optional<double> detail::tagged_row_edge(std::span<const TextRun> runs, const Paragraph& paragraph) {
    if (paragraph.rows.size() < 2 || !detail::same_angle(paragraph.angle, 0)) return std::nullopt;
    const auto row_of = [&](const std::vector<std::size_t>& indices) -> std::optional<Row> {
        if (indices.empty() || std::ranges::any_of(indices, [&](std::size_t index) { return index >= runs.size(); }))
            return std::nullopt;
        return Row{indices, detail::row_box(indices, runs), detail::row_main_run(indices, runs)};
    };
    const std::optional<Row> first = row_of(paragraph.rows[0]);
    const std::optional<Row> second = row_of(paragraph.rows[1]);
    if (!first || !second || !tag_hangs_over(runs, *first, *second)) return std::nullopt;
    return second->box.x0;
}

bool detail::set_as_code(std::span<const TextRun> runs, const Paragraph& paragraph) {
    return paragraph.rows.size() >= 2 && set_in_typewriter(runs, paragraph);
}

std::optional<std::size_t> detail::line_number_run(std::span<const TextRun> runs, const std::vector<std::size_t>& row) {
    if (std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); })) return std::nullopt;
    const auto first = std::ranges::find_if(
        row, [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); });
    if (first == row.end() || first + 1 == row.end() || in_typewriter(runs[*first])) return std::nullopt;
    const std::string_view number = base::trim_white_space(runs[*first].text);
    if (!std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return static_cast<std::size_t>(first - row.begin());
}

std::optional<std::size_t> detail::listing_number(std::span<const TextRun> runs, const std::vector<std::size_t>& row) {
    constexpr double kSmaller = 0.95;  // of the size of the text after it: a number set smaller
    const std::optional<std::size_t> at = line_number_run(runs, row);
    if (!at || !(runs[row[*at]].size < kSmaller * runs[row[*at + 1]].size)) return std::nullopt;
    return at;
}

bool detail::numbered_listing(std::span<const TextRun> runs, const Paragraph& paragraph) {
    return paragraph.rows.size() >= 2 && std::ranges::all_of(paragraph.rows, [&](const std::vector<std::size_t>& row) {
               return listing_number(runs, row).has_value();
           });
}

namespace {

// The row without the line's number it begins with (line_number_run). None for a row
// that begins otherwise.
std::optional<std::vector<std::size_t>> after_line_number(std::span<const TextRun> runs,
                                                          const std::vector<std::size_t>& row) {
    const std::optional<std::size_t> number = detail::line_number_run(runs, row);
    if (!number) return std::nullopt;
    return std::vector<std::size_t>(row.begin() + static_cast<std::ptrdiff_t>(*number) + 1, row.end());
}

}  // namespace

bool detail::row_in_typewriter(std::span<const TextRun> runs, const std::vector<std::size_t>& row) {
    if (row.empty() || std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); }))
        return false;
    if (typewriter_row(runs, Row{row, {}, row.front()})) return true;
    const std::optional<std::vector<std::size_t>> code = after_line_number(runs, row);
    return code && typewriter_row(runs, Row{*code, {}, code->front()});
}

bool detail::set_in_typewriter(std::span<const TextRun> runs, const Paragraph& paragraph) {
    if (paragraph.rows.empty()) return false;
    return std::ranges::all_of(paragraph.rows,
                               [&](const std::vector<std::size_t>& row) { return row_in_typewriter(runs, row); });
}

std::vector<std::size_t> detail::run_in_heading_runs(std::span<const TextRun> runs, const Paragraph& paragraph) {
    constexpr std::size_t kLongestHeading = 3;
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < paragraph.rows.size() && r < kLongestHeading; ++r) {
        std::vector<std::size_t> row = paragraph.rows[r];
        if (std::ranges::any_of(row, [&](std::size_t index) { return index >= runs.size(); })) return {};
        std::ranges::stable_sort(row, {}, [&](std::size_t index) { return runs[index].bbox.x0; });
        order.insert(order.end(), row.begin(), row.end());
    }
    const auto shows = [&](std::size_t index) { return !base::trim_white_space(runs[index].text).empty(); };
    const auto marked = [&](std::size_t index) { return set_in_bold(runs[index]) || in_heading_typeface(runs[index]); };
    const auto roman = [&](std::size_t index) { return in_roman_text_face(runs[index]) && !set_in_bold(runs[index]); };
    const auto code = [&](std::size_t index) { return font_family_class(runs[index].base_font) == StandardFamily::Courier; };
    const auto text = std::ranges::find_if(order, [&](std::size_t index) { return shows(index) && roman(index); });
    const auto first = std::find_if(order.begin(), text, shows);
    if (text == order.end() || first == text || !marked(*first) ||
        !std::all_of(first, text, [&](std::size_t index) { return !shows(index) || marked(index) || code(index); }))
        return {};
    return {order.begin(), text};
}

namespace detail {

bool math_font_name(std::string_view font_name) {
    const std::string name = base::ascii_lower(font_name.substr(font_name.find('+') + 1));
    return name.starts_with("cmmi") || name.find("math") != std::string::npos;
}

bool formula_font_name(std::string_view font_name) {
    const std::string name = base::ascii_lower(font_name.substr(font_name.find('+') + 1));
    return math_font_name(font_name) ||
           std::ranges::any_of(std::initializer_list<std::string_view>{"cmsy", "cmex", "msam", "msbm"},
                               [&](std::string_view face) { return name.starts_with(face); });
}

}  // namespace detail

}  // namespace zantorel::edit
