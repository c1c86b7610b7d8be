// Queries over an extracted page text.
#include "zantorel/render/page_text.hpp"

#include <algorithm>
#include <cmath>

#include "text/char_search.hpp"
#include "text/text_unicode.hpp"
#include "zantorel/render/search_fold.hpp"

namespace zantorel::render {

namespace {

using textu::nan_max;
using textu::nan_min;

// Union of two rectangles; a NaN coordinate of either side is ignored.
void unite(TextRect& r, const TextRect& b) {
    r[0] = nan_min(r[0], b[0]);
    r[1] = nan_min(r[1], b[1]);
    r[2] = nan_max(r[2], b[2]);
    r[3] = nan_max(r[3], b[3]);
}

// Runs of glyphs on one line with consecutive indices, each with its union box.
class RunBuilder {
public:
    void add(std::size_t index, std::uint32_t line, const TextRect& box) {
        if (!runs_.empty() && runs_.back().line == line && runs_.back().last + 1 == index) {
            unite(runs_.back().rect, box);
            runs_.back().last = index;
            return;
        }
        runs_.push_back(Run{index, line, box});
    }

    std::vector<TextRect> rects() const {
        std::vector<TextRect> out;
        out.reserve(runs_.size());
        for (const auto& r : runs_) out.push_back(r.rect);
        return out;
    }

private:
    struct Run {
        std::size_t last;
        std::uint32_t line;
        TextRect rect;
    };
    std::vector<Run> runs_;
};

// Folded (or plain) characters of a text.
void push_chars(std::u32string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(textu::next_char(text, pos));
}

}  // namespace

namespace textsearch {

std::u32string normalised_query(std::string_view query, bool case_sensitive) {
    std::u32string raw;
    push_chars(raw, case_sensitive ? std::string(query) : search_fold(query));
    std::u32string q;
    for (char32_t c : raw) {
        if (textu::is_white_space(c)) {
            if (!q.empty() && q.back() != U' ') q.push_back(U' ');
        } else {
            q.push_back(c);
        }
    }
    while (!q.empty() && q.back() == U' ') q.pop_back();
    return q;
}

PageChars page_chars(const PageText& text, bool fold) {
    PageChars out;
    std::vector<char32_t>& chars = out.chars;
    std::vector<std::uint32_t>& owner = out.owner;
    const auto& glyphs = text.glyphs;
    const auto& lines = text.lines;
    const auto& space_before = text.space_before;
    auto push = [&](char32_t c, std::size_t g) {
        chars.push_back(c);
        owner.push_back(static_cast<std::uint32_t>(g));
    };
    chars.reserve(glyphs.size() + glyphs.size() / 4);
    owner.reserve(glyphs.size() + glyphs.size() / 4);
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (g > 0) {
            bool brk = (g < space_before.size() && space_before[g]);
            std::uint32_t a = g - 1 < lines.size() ? lines[g - 1] : 0, b = g < lines.size() ? lines[g] : 0;
            bool a_in = g - 1 < lines.size(), b_in = g < lines.size();
            if (a_in != b_in || a != b) brk = true;
            if (brk && (chars.empty() || chars.back() != U' ')) push(U' ', g);
        }
        // Folded character by character, as `search_fold` folds a text; most glyphs
        // are one ASCII character, folded here without the Unicode tables.
        const std::string_view glyph_text = glyphs[g].text;
        auto push_folded = [&](char32_t c) {
            const bool white = c < 0x80 ? c == U' ' || (c >= 0x09 && c <= 0x0D) : textu::is_white_space(c);
            if (white) {
                if (chars.empty() || chars.back() != U' ') push(U' ', g);
            } else {
                push(c, g);
            }
        };
        if (glyph_text.size() == 1 && static_cast<unsigned char>(glyph_text[0]) < 0x80) {
            char32_t c = static_cast<unsigned char>(glyph_text[0]);
            if (fold && c >= U'A' && c <= U'Z') c += U'a' - U'A';
            push_folded(c);
            continue;
        }
        std::size_t pos = 0;
        while (pos < glyph_text.size()) {
            char32_t c = textu::next_char(glyph_text, pos);
            if (fold) c = search_fold_char(c);
            push_folded(c);
        }
    }
    return out;
}

std::vector<GlyphMatch> match_chars(const std::vector<char32_t>& chars, const std::vector<std::uint32_t>& owner,
                                    const std::u32string& q, bool whole_words, std::size_t max_count) {
    std::vector<GlyphMatch> matches;
    if (q.empty() || max_count == 0) return matches;
    std::size_t m = q.size();
    std::size_t i = 0;
    while (i + m <= chars.size()) {
        if (chars[i] != q[0]) {  // most places: no comparison of the whole query
            ++i;
            continue;
        }
        if (whole_words && ((i > 0 && textu::is_alphanumeric(chars[i - 1])) ||
                            (i + m < chars.size() && textu::is_alphanumeric(chars[i + m])))) {
            ++i;
            continue;
        }
        if (std::equal(q.begin(), q.end(), chars.begin() + static_cast<std::ptrdiff_t>(i))) {
            matches.emplace_back(owner[i], std::size_t{owner[i + m - 1]} + 1);
            if (matches.size() >= max_count) break;
            i += m;
        } else {
            ++i;
        }
    }
    return matches;
}

}  // namespace textsearch

std::vector<TextRect> PageText::range_rects(std::size_t start, std::size_t end) const {
    RunBuilder runs;
    std::size_t limit = std::min(glyphs.size(), lines.size());
    for (std::size_t i = start; i < end && i < limit; ++i) runs.add(i, lines[i], glyphs[i].box());
    return runs.rects();
}

std::vector<TextRect> PageText::rects_for_glyphs(std::span<const std::size_t> indices) const {
    RunBuilder runs;
    std::size_t limit = std::min(glyphs.size(), lines.size());
    for (std::size_t i : indices) {
        if (i >= limit) break;
        runs.add(i, lines[i], glyphs[i].box());
    }
    return runs.rects();
}

std::optional<std::size_t> PageText::glyph_near(float x, float y) const {
    std::optional<std::size_t> best;
    std::int32_t best_key = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const auto b = glyphs[i].box();
        float dx = x < b[0] ? b[0] - x : (x > b[2] ? x - b[2] : 0.0f);
        float dy = y < b[1] ? b[1] - y : (y > b[3] ? y - b[3] : 0.0f);
        float score = dx + 3.0f * dy;
        auto key = textu::total_key(score);
        if (!best || key < best_key) {
            best = i;
            best_key = key;
        }
    }
    return best;
}

std::optional<GlyphSpan> PageText::line_at(std::size_t index) const {
    if (index >= glyphs.size() || index >= lines.size()) return std::nullopt;
    std::uint32_t line = lines[index];
    std::size_t first = index;
    while (first > 0 && lines[first - 1] == line) --first;
    std::size_t last = index;
    while (last + 1 < lines.size() && lines[last + 1] == line) ++last;
    return GlyphSpan{first, last};
}

std::optional<GlyphSpan> PageText::word_at(std::size_t index) const {
    std::size_t n = glyphs.size();
    if (index >= n) return std::nullopt;
    // Whether glyph p (p >= 1) stays in one word with glyph p - 1.
    auto joins_previous = [&](std::size_t p) {
        if (p >= space_before.size() || space_before[p]) return false;
        bool a_out = p - 1 >= lines.size(), b_out = p >= lines.size();
        if (a_out != b_out) return false;
        if (!a_out && lines[p - 1] != lines[p]) return false;
        return !textu::is_blank(glyphs[p - 1].text);
    };
    std::size_t p = index;
    while (p > 0 && joins_previous(p)) --p;
    std::size_t q = index + 1;
    while (q < n && joins_previous(q)) ++q;
    return GlyphSpan{p, q - 1};
}

std::string PageText::text_between(std::size_t start, std::size_t end) const {
    std::string out;
    bool first = true;
    std::uint32_t prev_line = 0;
    for (std::size_t i = start; i < end && i < glyphs.size(); ++i) {
        std::uint32_t line = i < lines.size() ? lines[i] : prev_line;
        if (!first) {
            if (line == prev_line) {
                if (i < space_before.size() && space_before[i]) out.push_back(' ');
            } else {
                out.push_back('\n');
            }
        }
        out += glyphs[i].text;
        prev_line = line;
        first = false;
    }
    return out;
}

std::string PageText::full_text() const { return text_between(0, glyphs.size()); }

std::vector<GlyphMatch> PageText::find(std::string_view query, bool case_sensitive, bool whole_words,
                                       std::size_t max_count) const {
    if (max_count == 0) return {};
    const std::u32string q = textsearch::normalised_query(query, case_sensitive);
    if (q.empty()) return {};
    const textsearch::PageChars page = textsearch::page_chars(*this, !case_sensitive);
    return textsearch::match_chars(page.chars, page.owner, q, whole_words, max_count);
}

std::vector<GlyphMatch> PageText::find_all(std::string_view query, bool case_sensitive, bool whole_words) const {
    return find(query, case_sensitive, whole_words, static_cast<std::size_t>(-1));
}

std::vector<std::size_t> PageText::glyphs_in_rect(TextRect rect) const {
    float xmin = std::min(rect[0], rect[2]), xmax = std::max(rect[0], rect[2]);
    float ymin = std::min(rect[1], rect[3]), ymax = std::max(rect[1], rect[3]);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const auto b = glyphs[i].box();
        float cx = (b[0] + b[2]) / 2.0f, cy = (b[1] + b[3]) / 2.0f;
        if (xmin <= cx && cx <= xmax && ymin <= cy && cy <= ymax) out.push_back(i);
    }
    return out;
}

std::string PageText::selection_text(std::span<const std::size_t> indices) const {
    struct Group {
        std::vector<std::size_t> members;
        std::uint32_t line = 0;
        TextRect rect{};
        std::string text;
    };
    std::size_t limit = std::min(glyphs.size(), lines.size());
    std::vector<Group> groups;
    for (std::size_t i : indices) {
        if (i >= limit) continue;
        if (groups.empty() || groups.back().line != lines[i]) {
            groups.push_back(Group{{i}, lines[i], glyphs[i].box(), {}});
        } else {
            groups.back().members.push_back(i);
            unite(groups.back().rect, glyphs[i].box());
        }
    }
    for (auto& g : groups) {
        for (std::size_t k = 0; k < g.members.size(); ++k) {
            std::size_t idx = g.members[k];
            if (k > 0) {
                bool sb = idx < space_before.size() && space_before[idx];
                if (sb || idx != g.members[k - 1] + 1) g.text.push_back(' ');
            }
            g.text += glyphs[idx].text;
        }
    }

    bool rotated = false;
    for (std::size_t i : indices)
        if (i < glyphs.size() && std::fabs(glyphs[i].sin) > 0.15f) rotated = true;
    std::string out;
    if (rotated) {
        for (std::size_t k = 0; k < groups.size(); ++k) {
            if (k) out.push_back('\n');
            out += groups[k].text;
        }
        return out;
    }

    std::vector<std::size_t> order(groups.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    auto centre = [&](std::size_t k) { return (groups[k].rect[1] + groups[k].rect[3]) / 2.0f; };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return textu::total_less(centre(a), centre(b)); });
    struct Row {
        float y0, y1;
        std::vector<std::size_t> groups;
    };
    std::vector<Row> rows;
    for (std::size_t k : order) {
        float c = centre(k);
        if (!rows.empty() && rows.back().y0 <= c && c <= rows.back().y1) {
            rows.back().groups.push_back(k);
        } else {
            rows.push_back(Row{groups[k].rect[1], groups[k].rect[3], {k}});
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = rows[r];
        bool rtl = true;
        for (std::size_t k : row.groups) {
            bool any = false;
            for (std::size_t idx : groups[k].members)
                if (textu::has_rtl(glyphs[idx].text)) any = true;
            if (!any) rtl = false;
        }
        std::stable_sort(row.groups.begin(), row.groups.end(), [&](std::size_t a, std::size_t b) {
            return rtl ? textu::total_less(groups[b].rect[0], groups[a].rect[0])
                       : textu::total_less(groups[a].rect[0], groups[b].rect[0]);
        });
        if (r) out.push_back('\n');
        for (std::size_t k = 0; k < row.groups.size(); ++k) {
            if (k) out.push_back('\t');
            out += groups[row.groups[k]].text;
        }
    }
    return out;
}

}  // namespace zantorel::render
