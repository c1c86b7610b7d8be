// The rest of a page before and after a paragraph rewrite, compared glyph by glyph.
#include "zantorel/edit/kept_glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ranges>
#include <set>
#include <tuple>
#include <unordered_set>

#include "reading.hpp"
#include "text_edits.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/kept_breaks.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

std::vector<TextOperation> detail::placed_operations(const cos::Document& document, const detail::PageReading& reading) {
    FontCache cache;
    TextWalkRecord record;
    record.place_glyphs = true;
    return walk_text_operations(document, reading.operations, reading.fonts, cache, record, nullptr, true);
}

namespace {

// The ligature glyphs a show draws: each one's ligature character and code ("fi" read
// as its letters or as U+FB01).
std::vector<std::pair<char32_t, std::uint32_t>> drawn_ligatures(const TextOperation& op) {
    std::vector<std::pair<char32_t, std::uint32_t>> out;
    for (const PlacedGlyph& g : op.glyphs) {
        if (!g.shown || g.text.empty()) continue;
        if (const std::optional<char32_t> ligature = fonts::ligature_character(fonts::ligatures_as_letters(g.text)))
            out.emplace_back(*ligature, g.code);
    }
    return out;
}

// The ligatures whose letters a show draws with a glyph each, one after the other.
std::set<char32_t> ligatures_drawn_apart(const TextOperation& op) {
    std::set<char32_t> out;
    for (std::u32string_view letters : fonts::ligature_letter_sequences())
        for (std::size_t i = 0; i + letters.size() <= op.glyphs.size(); ++i)
            if (std::ranges::all_of(std::views::iota(std::size_t{0}, letters.size()), [&](std::size_t k) {
                    const PlacedGlyph& g = op.glyphs[i + k];
                    return g.shown && g.text.size() == 1 && g.text.front() == letters[k];
                }))
                if (const std::optional<char32_t> ligature = fonts::ligature_character(letters)) out.insert(*ligature);
    return out;
}

}  // namespace

detail::PageCodes detail::page_codes(const cos::Document& document, const detail::PageReading& reading,
                                     std::span<const TextRun> runs) {
    std::unordered_set<std::size_t> own;
    for (const TextRun& run : runs) own.insert(run.ops.begin(), run.ops.end());
    // By font and character, how many glyphs of each code draw it.
    std::map<std::pair<std::string, char32_t>, std::map<std::uint32_t, std::size_t>> drawn;
    // Ligatures whose letters the runs also draw one by one, side by side in one show.
    std::set<std::pair<std::string, char32_t>> drawn_apart;
    for (const TextOperation& op : placed_operations(document, reading)) {
        if (!own.contains(op.operation)) continue;
        for (const PlacedGlyph& g : op.glyphs)
            if (g.shown && g.text.size() == 1) ++drawn[{op.font_resource, g.text.front()}][g.code];
        for (const auto& [ligature, code] : drawn_ligatures(op)) ++drawn[{op.font_resource, ligature}][code];
        for (char32_t ligature : ligatures_drawn_apart(op)) drawn_apart.insert({op.font_resource, ligature});
    }
    PageCodes codes;
    // The code that draws the character most often, where one does.
    const auto most_drawn = [](const std::map<std::uint32_t, std::size_t>& counts) -> std::optional<std::uint32_t> {
        std::optional<std::uint32_t> most;
        std::size_t times = 0;
        bool tied = false;
        for (const auto& [code, count] : counts) {
            if (count == times) tied = true;
            if (count > times) std::tie(most, times, tied) = std::tuple(code, count, false);
        }
        return tied ? std::nullopt : most;
    };
    for (const auto& [drawn_char, drawn_codes] : drawn)
        if (const std::optional<std::uint32_t> code = most_drawn(drawn_codes); code && !drawn_apart.contains(drawn_char))
            codes[drawn_char.first][drawn_char.second] = *code;
    return codes;
}

std::map<std::size_t, OperationList> detail::removed_operation_edits(const cos::Document& document,
                                                                    const detail::PageReading& reading,
                                                                    const std::unordered_set<std::size_t>& removed) {
    const std::span<const content::Operation> operations = reading.operations;
    std::map<std::size_t, OperationList> edits;
    for (std::size_t index : removed)
        if (index < operations.size()) edits[index] = detail::line_move_of(operations[index]);
    const auto plain_show = [](const content::Operation& op) { return op.is("Tj") || op.is("TJ"); };
    const auto kept_show_follows = [&](std::size_t index) {
        for (std::size_t i = index + 1; i < operations.size(); ++i) {
            const content::Operation& op = operations[i];
            if (op.is("BT") || op.is("ET") || op.is("Td") || op.is("TD") || op.is("Tm") || op.is("T*") || op.is("'") ||
                op.is("\""))
                return false;
            if (plain_show(op) && !removed.contains(i)) return true;
        }
        return false;
    };
    if (std::ranges::none_of(removed, [&](std::size_t index) {
            return index < operations.size() && plain_show(operations[index]) && kept_show_follows(index);
        }))
        return edits;
    FontCache cache;
    TextWalkRecord record;
    for (const TextOperation& op :
         walk_text_operations(document, reading.operations, reading.fonts, cache, record, nullptr, true)) {
        const double unit = op.state.font_size * op.state.horizontal_scaling;
        if (!removed.contains(op.operation) || !op.extra_operations.empty() || op.operation >= operations.size() ||
            !plain_show(operations[op.operation]) || std::fabs(unit) < 1e-9 || !kept_show_follows(op.operation))
            continue;
        edits[op.operation].emplace_back(
            "TJ", std::vector{cos::Object::array({content::number_object(-op.advance * 1000 / unit)})});
    }
    return edits;
}

// How far a show's box may reach past the runs that hold it and still be wholly theirs:
// the numbers of a run's box keep four decimals.
constexpr double kInRunSlack = 0.01;  // points

std::vector<PlacedGlyph> detail::shown_glyphs(const cos::Document& document, const detail::PageReading& reading,
                                              std::span<const TextRun> runs, const std::optional<std::string>& font) {
    // By operation, the runs' extent along x: a run that holds a show's first letters
    // only (its accent taken by the letter after it) ends before the rest of the show.
    std::unordered_map<std::size_t, std::pair<double, double>> own;
    for (const TextRun& run : runs)
        for (std::size_t op : run.ops) {
            auto [at, fresh] = own.try_emplace(op, run.bbox.x0, run.bbox.x1);
            if (!fresh) at->second = {std::min(at->second.first, run.bbox.x0), std::max(at->second.second, run.bbox.x1)};
        }
    std::vector<PlacedGlyph> glyphs;
    for (TextOperation& op : detail::placed_operations(document, reading)) {
        const auto extent = own.find(op.operation);
        if (extent == own.end()) continue;
        if (font && op.font_resource != *font) return {};
        const auto [x0, x1] = extent->second;
        const bool in_part = op.box.x0 < x0 - kInRunSlack || op.box.x1 > x1 + kInRunSlack;
        for (PlacedGlyph& g : op.glyphs) {
            const double middle = g.origin.x + g.width / 2;
            if (in_part && (middle < x0 || middle > x1)) continue;
            if (g.shown && std::ranges::any_of(g.text, [](char32_t c) { return c != U' '; })) glyphs.push_back(std::move(g));
        }
    }
    std::ranges::stable_sort(glyphs, {}, [](const PlacedGlyph& g) { return g.origin.x; });
    return glyphs;
}

namespace {

using detail::placed_operations;

// How far a glyph may stand from its old place and still be where it was: the
// numbers of rewritten content keep four decimals.
constexpr double kSamePlace = 0.05;  // points

EditResult<std::vector<PlacedGlyph>> page_glyphs(const cos::Document& document, std::uint64_t page) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    std::vector<PlacedGlyph> out;
    for (TextOperation& op : placed_operations(document, *reading))
        out.insert(out.end(), std::make_move_iterator(op.glyphs.begin()), std::make_move_iterator(op.glyphs.end()));
    return out;
}

bool same_glyph(const PlacedGlyph& a, const PlacedGlyph& b) {
    return a.code == b.code && a.text == b.text && std::fabs(a.size - b.size) <= 0.01 * std::max(a.size, b.size);
}

bool same_place(const PlacedGlyph& a, const PlacedGlyph& b) {
    return std::fabs(a.origin.x - b.origin.x) <= kSamePlace && std::fabs(a.origin.y - b.origin.y) <= kSamePlace;
}

// A copy drawn over a glyph: the same letter, standing off it by less than a fifth of its size.
bool drawn_over(const PlacedGlyph& copy, const PlacedGlyph& glyph) {
    const double near = 0.2 * std::max(glyph.size, 1e-3);
    return copy.text == glyph.text && !copy.text.empty() && std::fabs(copy.origin.x - glyph.origin.x) <= near &&
           std::fabs(copy.origin.y - glyph.origin.y) <= near;
}

bool is_blank(const PlacedGlyph& glyph) {
    return std::ranges::all_of(glyph.text, [](char32_t c) { return base::is_white_space(c); });
}

// The glyph's ink, roughly: its width along the baseline, from a fifth of its size
// below the baseline to seven tenths above, as an upright box around it.
geom::Rect ink_box(const PlacedGlyph& glyph) {
    const double w = std::max(glyph.width, 0.0), s = glyph.size;
    return geom::Rect{glyph.origin.x, glyph.origin.y - 0.2 * s, glyph.origin.x + w, glyph.origin.y + 0.7 * s};
}

// Whether the boxes share more than a sliver: a tenth of a point each way.
bool inks_meet(const geom::Rect& a, const geom::Rect& b) {
    constexpr double kSliver = 0.1;
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kSliver && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > kSliver;
}

std::string glyph_name(const PlacedGlyph& glyph) {
    if (glyph.text.empty()) return "the glyph of code " + std::to_string(glyph.code);
    std::string text;
    for (char32_t c : glyph.text) base::append_utf8(text, c);
    return "\u201C" + text + "\u201D";
}

std::string place_text(const PlacedGlyph& glyph) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f)", glyph.origin.x, glyph.origin.y);
    return buffer;
}

// The glyphs after the rewrite, ordered by x, with the ones already taken marked.
class GlyphsAfter {
public:
    explicit GlyphsAfter(std::vector<PlacedGlyph> glyphs) : glyphs_(std::move(glyphs)), taken_(glyphs_.size(), false) {
        std::ranges::sort(glyphs_, {}, [](const PlacedGlyph& g) { return g.origin.x; });
    }

    // Takes a glyph not yet taken that `wanted` accepts among those standing within
    // `reach` of x; its index.
    template <class Wanted>
    std::optional<std::size_t> take(double x, double reach, Wanted wanted) {
        auto from = std::ranges::lower_bound(glyphs_, x - reach, {}, [](const PlacedGlyph& g) { return g.origin.x; });
        for (auto it = from; it != glyphs_.end() && it->origin.x <= x + reach; ++it) {
            const std::size_t i = static_cast<std::size_t>(it - glyphs_.begin());
            if (taken_[i] || !wanted(*it)) continue;
            taken_[i] = true;
            return i;
        }
        return std::nullopt;
    }

    const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }
    bool taken(std::size_t i) const { return taken_[i]; }

private:
    std::vector<PlacedGlyph> glyphs_;
    std::vector<bool> taken_;
};

// A glyph missing from its place that is found this many of its sizes away, each way,
// was moved; farther, it is taken for lost.
constexpr double kNearby = 2;

// The glyphs read once each, a copy drawn over a glyph left out.
std::vector<const PlacedGlyph*> without_copies(std::span<const PlacedGlyph> glyphs) {
    std::vector<const PlacedGlyph*> sorted;
    for (const PlacedGlyph& g : glyphs)
        if (!g.text.empty()) sorted.push_back(&g);
    std::ranges::stable_sort(sorted, {}, [](const PlacedGlyph* g) { return g->origin.x; });
    std::vector<const PlacedGlyph*> out;
    for (const PlacedGlyph* g : sorted) {
        const double near = 0.2 * std::max(g->size, 1e-3);
        bool copy = false;
        for (auto it = out.rbegin(); it != out.rend() && (*it)->origin.x >= g->origin.x - near && !copy; ++it)
            copy = drawn_over(*g, **it);
        if (!copy) out.push_back(g);
    }
    return out;
}

// The glyphs in rows by their baselines, top down: a glyph whose baseline stands less than
// this share of its size (or the one above it, if larger) under the baseline above it
// belongs to that one's row, so a raised or lowered piece keeps to its row and the next
// row, a line's pitch down, starts its own.
constexpr double kSameRow = 0.45;

std::vector<std::vector<const PlacedGlyph*>> glyph_rows(std::vector<const PlacedGlyph*> glyphs) {
    std::ranges::stable_sort(glyphs, std::ranges::greater{}, [](const PlacedGlyph* g) { return g->origin.y; });
    std::vector<std::vector<const PlacedGlyph*>> rows;
    const PlacedGlyph* above = nullptr;
    for (const PlacedGlyph* g : glyphs) {
        if (!above || above->origin.y - g->origin.y > kSameRow * std::max(above->size, g->size)) rows.emplace_back();
        rows.back().push_back(g);
        above = g;
    }
    for (auto& row : rows) std::ranges::stable_sort(row, {}, [](const PlacedGlyph* g) { return g->origin.x; });
    return rows;
}

// White between two glyphs of a row wider than this share of their size parts two words:
// narrower than any word space TeX shrinks a row to, wider than the kerns inside a word.
constexpr double kWordWhite = 0.12;

// The words glyphs of one paragraph set in upright rows make, in reading order: rows by
// their baselines from the top of the page down (a raised or lowered smaller glyph with
// its row), each from left to right, a word ending at a blank glyph or at white wider
// than a word space could shrink to. A copy drawn over a glyph (a shadow, a second print
// for bold) is read once. Boxes are in user space, around the glyphs' inks (ink_box).
std::vector<BoxedWord> words_of_glyphs(std::span<const PlacedGlyph> glyphs) {
    std::vector<BoxedWord> out;
    for (const std::vector<const PlacedGlyph*>& row : glyph_rows(without_copies(glyphs))) {
        const PlacedGlyph* last = nullptr;
        bool open = false;
        for (const PlacedGlyph* g : row) {
            if (is_blank(*g)) {
                open = false;
                continue;
            }
            const geom::Rect ink = ink_box(*g);
            if (open && ink.x0 - ink_box(*last).x1 > kWordWhite * std::max(g->size, last->size)) open = false;
            if (!open) out.push_back({{}, ink.x0, ink.y0, ink.x1, ink.y1});
            BoxedWord& word = out.back();
            for (char32_t c : g->text) base::append_utf8(word.text, c);
            word.x1 = std::max(word.x1, ink.x1);
            word.y0 = std::min(word.y0, ink.y0);
            word.y1 = std::max(word.y1, ink.y1);
            last = g;
            open = true;
        }
    }
    return out;
}

}  // namespace

EditResult<ParagraphGlyphs> paragraph_glyphs(const cos::Document& document, std::uint64_t page,
                                             std::uint64_t paragraph_index) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    const std::vector<TextRun> runs = detail::runs_of(document, *reading);
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    if (paragraph_index >= paragraphs.size())
        return edit_failure("page " + std::to_string(page + 1) + " has no paragraph " + std::to_string(paragraph_index + 1));
    std::unordered_set<std::size_t> own_operations;
    for (std::size_t run : paragraphs[static_cast<std::size_t>(paragraph_index)].runs)
        if (run < runs.size()) own_operations.insert(runs[run].ops.begin(), runs[run].ops.end());

    ParagraphGlyphs out;
    out.page = page;
    const Paragraph& paragraph = paragraphs[static_cast<std::size_t>(paragraph_index)];
    out.text = paragraph.text;
    for (std::string_view row : base::split_at_any(paragraph.raw_text, "\n")) out.rows.emplace_back(row);
    out.ended = rows_ended_early(paragraph, runs);
    out.upright = detail::same_angle(paragraph.angle, 0);
    // A string the paragraph shares with other cells of its table's row gives it the
    // glyphs of its own piece, and the white between the pieces (which a rewrite of the
    // whole row leaves out); the other cells keep their letters.
    std::vector<TextOperation> placed = placed_operations(document, *reading);
    if (detail::shared_operations(runs, paragraph.runs) == detail::SharedOperations::Outside)
        if (auto shared = detail::glyphs_of_chosen_pieces(placed, runs, paragraph.runs))
            placed = detail::with_pieces_apart(std::move(placed), *shared);
    for (TextOperation& op : placed) {
        const bool own = own_operations.contains(op.operation);
        for (PlacedGlyph& g : op.glyphs)
            (own || (op.operation == detail::kNoOperation && is_blank(g)) ? out.own : out.others).push_back(std::move(g));
    }
    // A copy drawn over the paragraph's own letters goes with them.
    const auto over_own = [&](const PlacedGlyph& g) {
        return std::ranges::any_of(out.own, [&](const PlacedGlyph& own) { return drawn_over(g, own); });
    };
    std::vector<PlacedGlyph> copies;
    std::erase_if(out.others, [&](const PlacedGlyph& g) {
        if (!over_own(g)) return false;
        copies.push_back(g);
        return true;
    });
    out.own.insert(out.own.end(), copies.begin(), copies.end());
    return out;
}

namespace {

// The page after a rewrite against the glyphs read before it: the first glyph of other
// text the new paragraph covers, if any, and the glyphs the page draws that are not
// other text's, the new paragraph's.
struct OtherGlyphsCompared {
    std::optional<CoveredGlyph> covered;
    std::vector<PlacedGlyph> written;
};

EditResult<OtherGlyphsCompared> compare_other_glyphs(const ParagraphGlyphs& before, const cos::Document& after) {
    auto read = page_glyphs(after, before.page);
    if (!read) return std::unexpected(read.error());
    GlyphsAfter now(std::move(*read));
    const auto where_it_was = [](const PlacedGlyph& g) {
        return [&g](const PlacedGlyph& h) { return same_glyph(g, h) && same_place(g, h); };
    };
    const std::string on_page = " on page " + std::to_string(before.page + 1);

    // Every glyph of other text where it was.
    for (const PlacedGlyph& g : before.others) {
        if (now.take(g.origin.x, kSamePlace, where_it_was(g))) continue;
        const double near = kNearby * g.size;
        const bool nearby = now.take(g.origin.x, near, [&](const PlacedGlyph& h) {
                                   return same_glyph(g, h) && std::fabs(h.origin.y - g.origin.y) <= near;
                               }).has_value();
        return edit_failure("the rewrite would " + std::string(nearby ? "move " : "remove ") + glyph_name(g) +
                            " of other text at " + place_text(g) + on_page);
    }
    // None drawn a second time over itself: a copy is told only after the new paragraph's
    // other glyphs are looked at, as a letter of a paragraph that runs over other text
    // may land on one of its letters by chance.
    const PlacedGlyph* twice = nullptr;
    for (const PlacedGlyph& g : before.others)
        if (now.take(g.origin.x, kSamePlace, where_it_was(g)) && !twice) twice = &g;
    const std::vector<PlacedGlyph>& glyphs = now.glyphs();
    // The glyphs left are the new paragraph's: the first of them over other text it did not cover before.
    const auto inked = [](const PlacedGlyph& g) { return g.shown && !is_blank(g); };
    std::vector<geom::Rect> old_inks;
    for (const PlacedGlyph& g : before.own)
        if (inked(g)) old_inks.push_back(ink_box(g));
    OtherGlyphsCompared out;
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (now.taken(i)) continue;
        out.written.push_back(glyphs[i]);
        if (inked(glyphs[i])) written.push_back(i);
    }
    for (const PlacedGlyph& g : before.others) {
        if (!inked(g) || out.covered) continue;
        const geom::Rect ink = ink_box(g);
        if (std::ranges::any_of(old_inks, [&](const geom::Rect& old) { return inks_meet(ink, old); })) continue;
        for (std::size_t i : written)
            if (inks_meet(ink, ink_box(glyphs[i]))) {
                out.covered = CoveredGlyph{g, glyphs[i]};
                break;
            }
    }
    if (out.covered) return out;
    if (twice)
        return edit_failure("the rewrite would draw " + glyph_name(*twice) + " of other text at " + place_text(*twice) +
                            " twice" + on_page);
    return out;
}

// Whether a style asks for nothing but a cover over invisible text: a rewrite of the
// text alone, which keeps the paragraph's place, faces and sizes.
bool text_alone(ParagraphStyle style) {
    style.cover_colour.reset();
    return style.empty();
}

// Where a word read from glyphs begins on its baseline (its box reaches a fifth of its
// glyphs' size under it, seven tenths over it).
std::string word_place_text(const BoxedWord& word) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f)", word.x0, word.y0 + 0.2 * (word.y1 - word.y0) / 0.9);
    return buffer;
}

}  // namespace

EditResult<std::optional<CoveredGlyph>> check_other_glyphs(const ParagraphGlyphs& before, const cos::Document& after) {
    auto compared = compare_other_glyphs(before, after);
    if (!compared) return std::unexpected(compared.error());
    return std::move(compared->covered);
}

std::optional<std::string> run_on_reason(const ParagraphGlyphs& before, std::span<const PlacedGlyph> after_glyphs,
                                         std::string_view text) {
    if (!before.upright || before.ended.empty()) return std::nullopt;
    const std::vector<BoxedWord> was = words_of_glyphs(before.own), is = words_of_glyphs(after_glyphs);
    const std::optional<RunOnRow> run_on = run_on_row(was, is, before.text, text, before.rows, before.ended);
    if (!run_on) return std::nullopt;
    return "the rewrite would run the row its author ended into the next: \u201C" + run_on->first.text +
           "\u201D at " + word_place_text(run_on->first) + " would follow \u201C" + run_on->after.text +
           "\u201D on page " + std::to_string(before.page + 1);
}

std::string covered_glyph_reason(const CoveredGlyph& covered) {
    return "the paragraph would run over the text below it: " + glyph_name(covered.by) + " would cover " +
           glyph_name(covered.covered) + " at " + place_text(covered.covered);
}

EditResult<CheckedRewrite> rewrite_paragraph_checked(cos::Document& document, std::uint64_t page,
                                                     std::uint64_t paragraph, std::optional<std::string_view> text,
                                                     const ParagraphStyle& style) {
    auto before = paragraph_glyphs(document, page, paragraph);
    if (!before) return std::unexpected(before.error());
    auto note = rewrite_paragraph(document, page, paragraph, text, style);
    if (!note) return std::unexpected(note.error());
    auto compared = compare_other_glyphs(*before, document);
    if (!compared) return std::unexpected(compared.error());
    if (!compared->covered && text_alone(style))
        if (auto reason = run_on_reason(*before, compared->written, text.value_or(before->text)))
            return edit_failure(*reason);
    return CheckedRewrite{std::move(*note), std::move(compared->covered)};
}

}  // namespace zantorel::edit
