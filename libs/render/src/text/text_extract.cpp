#include "text/text_extract.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "text/text_assembly.hpp"
#include "text/text_unicode.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::render {

namespace {

using textu::total_key;
constexpr std::uint64_t kNoOrder = std::numeric_limits<std::uint64_t>::max();

std::int64_t cell_of(double v) {
    double f = std::floor(v * 0.125);
    if (f != f) return 0;
    if (f >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (f <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

struct CellHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const noexcept {
        std::uint64_t v = static_cast<std::uint64_t>(p.first) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(p.second);
        return static_cast<std::size_t>(v ^ (v >> 31));
    }
};

// Glyphs drawn again outside their ActualText span take the span's text too.
void replace_span_copies(std::vector<CapturedGlyph>& glyphs, const std::vector<SpanRecord>& spans) {
    if (spans.empty()) return;
    std::vector<std::uint8_t> marked(glyphs.size(), 0);
    for (const auto& r : spans)
        if (r.replaced && r.replacement_index < marked.size()) marked[r.replacement_index] = 1;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, CellHash> grid;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (!marked[i]) grid[{cell_of(glyphs[i].glyph.box()[0]), cell_of(glyphs[i].glyph.box()[1])}].push_back(i);

    struct Run {
        std::size_t first;
        const SpanRecord* span;
    };
    std::vector<Run> runs;
    std::uint64_t budget = 4194304;
    bool stop = false;
    for (const auto& rec : spans) {
        if (stop) break;
        std::size_t k = rec.covered.size();
        if (k == 0) continue;
        const auto& b0 = rec.covered[0].second;
        double x = b0[0], y = b0[1];
        double h = static_cast<double>(b0[3]) - b0[1];
        double t = 0.2 * (h > 0.1 ? h : 0.1);
        std::int64_t cx0 = cell_of(x - t), cx1 = cell_of(x + t), cy0 = cell_of(y - t), cy1 = cell_of(y + t);
        double cells = (static_cast<double>(cx1) - cx0 + 1) * (static_cast<double>(cy1) - cy0 + 1);
        if (!(cells <= 4096)) continue;
        for (std::int64_t cx = cx0; cx <= cx1 && !stop; ++cx) {
            for (std::int64_t cy = cy0; cy <= cy1 && !stop; ++cy) {
                if (budget == 0) {
                    stop = true;
                    break;
                }
                --budget;
                auto it = grid.find({cx, cy});
                if (it == grid.end()) continue;
                for (std::size_t f : it->second) {
                    if (2 * static_cast<std::uint64_t>(k) >= budget) {
                        stop = true;
                        break;
                    }
                    budget -= 2 * static_cast<std::uint64_t>(k) + 1;
                    if (f + k > glyphs.size()) continue;
                    bool ok = true;
                    for (std::size_t j = 0; j < k && ok; ++j) {
                        const auto& g = glyphs[f + j];
                        const auto& [ctext, cbox] = rec.covered[j];
                        double ch = static_cast<double>(cbox[3]) - cbox[1];
                        double tol = 0.2 * (ch > 0.1 ? ch : 0.1);
                        ok = !marked[f + j] && g.glyph.text == ctext &&
                             std::fabs(static_cast<double>(g.glyph.box()[0]) - cbox[0]) < tol &&
                             std::fabs(static_cast<double>(g.glyph.box()[1]) - cbox[1]) < tol;
                    }
                    if (!ok) continue;
                    for (std::size_t j = 0; j < k; ++j) marked[f + j] = 1;
                    runs.push_back(Run{f, &rec});
                }
            }
        }
    }
    if (runs.empty()) return;
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    std::vector<CapturedGlyph> out;
    out.reserve(glyphs.size());
    std::size_t i = 0;
    for (const auto& run : runs) {
        for (; i < run.first; ++i) out.push_back(std::move(glyphs[i]));
        std::size_t k = run.span->covered.size();
        std::span<const CapturedGlyph> part(glyphs.data() + run.first, k);
        if (textu::has_non_control(run.span->text)) {
            if (auto rep = replacement_glyph(part, run.span->text)) {
                out.push_back(std::move(*rep));
            } else {
                for (std::size_t j = 0; j < k; ++j) out.push_back(std::move(glyphs[run.first + j]));
            }
        }
        i = run.first + k;
    }
    for (; i < glyphs.size(); ++i) out.push_back(std::move(glyphs[i]));
    glyphs = std::move(out);
}

struct Frame {
    double c, s;
    double along(double x, double y) const { return x * c + y * s; }
    double across(double x, double y) const { return y * c - x * s; }
};

// Along values of the start-edge and end-edge midpoints of a glyph.
std::pair<double, double> edge_alongs(const Frame& fr, const TextGlyph& g) {
    const auto& q = g.quad;
    double sx = (static_cast<double>(q[0]) + q[6]) / 2, sy = (static_cast<double>(q[1]) + q[7]) / 2;
    double ex = (static_cast<double>(q[2]) + q[4]) / 2, ey = (static_cast<double>(q[3]) + q[5]) / 2;
    return {fr.along(sx, sy), fr.along(ex, ey)};
}

std::pair<double, double> across_range(const Frame& fr, const TextGlyph& g) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < 4; ++i) {
        double n = fr.across(g.quad[2 * i], g.quad[2 * i + 1]);
        lo = std::min(lo, n), hi = std::max(hi, n);
    }
    return {lo, hi};
}

bool parallel(double c, double s, double c2, double s2) {
    return c * c2 + s * s2 > 0 && std::fabs(c * s2 - s * c2) <= 0.15;
}

bool slanted(const CapturedGlyph& g) { return std::min(std::fabs(g.cos), std::fabs(g.sin)) > 0.15; }

bool continues_run(const CapturedGlyph& prev, const CapturedGlyph& cur) {
    Frame fr{prev.cos, prev.sin};
    double dot = prev.cos * cur.cos + prev.sin * cur.sin, cross = prev.cos * cur.sin - prev.sin * cur.cos;
    if (!(std::fabs(cross) < dot)) return false;
    auto [p0, p1] = across_range(fr, prev.glyph);
    auto [c0, c1] = across_range(fr, cur.glyph);
    auto [o0, o1] = across_range(Frame{cur.cos, cur.sin}, cur.glyph);
    double hj = o1 - o0;
    double h = std::isnan(hj) ? p1 - p0 : std::min(hj, p1 - p0);
    h = std::max(h, 0.1);
    if (!(std::fabs((c0 + c1) / 2 - (p0 + p1) / 2) < h / 2)) return false;
    auto [a0, a1] = edge_alongs(fr, prev.glyph);
    auto [b0, b1] = edge_alongs(fr, cur.glyph);
    double b = std::min(b0, b1);
    return b - a1 < 3 * h && b > a0 - 2 * h;
}

// The one character a glyph reads as, or none.
std::optional<char32_t> single_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t pos = 0;
    const char32_t c = textu::next_char(text, pos);
    return pos == text.size() ? std::optional(c) : std::nullopt;
}

// The accented letter two glyphs drawn one after the other make when one is an accent
// set over the other, a letter, on the same line.
std::optional<fonts::AccentOverLetter> accent_over_letter(const CapturedGlyph& first, const CapturedGlyph& second) {
    const auto a = single_char(first.glyph.text), b = single_char(second.glyph.text);
    if (!a || !b || !parallel(first.cos, first.sin, second.cos, second.sin)) return std::nullopt;
    const Frame fr{first.cos, first.sin};
    const auto [a0, a1] = across_range(fr, first.glyph);
    const auto [b0, b1] = across_range(fr, second.glyph);
    if (!(std::min(a1, b1) > std::max(a0, b0))) return std::nullopt;
    const auto [as, ae] = edge_alongs(fr, first.glyph);
    const auto [bs, be] = edge_alongs(fr, second.glyph);
    return fonts::accent_over_letter({*a, std::min(as, ae), std::max(as, ae)},
                                     {*b, std::min(bs, be), std::max(bs, be)});
}

// An accent set as a glyph of its own over the letter drawn just before or after it, as
// TeX sets accents in fonts without accented letters, reads with it as the accented
// letter, in the letter's place.
void compose_accents(std::vector<CapturedGlyph>& glyphs) {
    std::size_t kept = 0;
    bool holds_accent = false;  // the last glyph kept took an accent already
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (kept > 0 && !holds_accent)
            if (const auto composed = accent_over_letter(glyphs[kept - 1], glyphs[i])) {
                CapturedGlyph& letter = glyphs[kept - 1];
                if (!composed->letter_first) letter = std::move(glyphs[i]);
                std::string text;
                for (char32_t c : composed->text()) base::append_utf8(text, c);
                letter.glyph.text = text;
                holds_accent = true;
                continue;
            }
        holds_accent = false;
        if (kept != i) glyphs[kept] = std::move(glyphs[i]);
        ++kept;
    }
    glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(kept), glyphs.end());
}

struct TextBlock {
    std::vector<std::size_t> glyphs;
    std::vector<std::uint32_t> line_of;
    std::vector<std::uint8_t> space_before;
    float top = std::numeric_limits<float>::infinity();
};

TextBlock assemble_group(const std::vector<CapturedGlyph>& glyphs, const std::vector<std::size_t>& members,
                         const std::vector<std::array<float, 4>>& frames) {
    std::vector<TextItem> items;
    items.reserve(members.size());
    TextBlock block;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& g = glyphs[members[i]].glyph;
        items.push_back(TextItem{g.text, frames[i]});
        float y0 = g.box()[1];
        if (y0 == y0 && y0 < block.top) block.top = y0;
    }
    TextOrder order = assemble_text(items);
    block.glyphs.reserve(order.order.size());
    for (std::size_t idx : order.order) block.glyphs.push_back(members[idx]);
    block.line_of = std::move(order.line_of);
    block.space_before = std::move(order.space_before);
    return block;
}

std::array<float, 4> orientation_frame(const TextGlyph& g, std::uint64_t cls, float w, float h) {
    const auto b = g.box();
    switch (cls) {
        case 1: return {b[1], w - b[2], b[3], w - b[0]};
        case 2: return {w - b[2], h - b[3], w - b[0], h - b[1]};
        case 3: return {h - b[3], b[0], h - b[1], b[2]};
        default: return b;
    }
}

std::array<float, 4> direction_frame(const TextGlyph& g, double c, double s) {
    Frame fr{c, s};
    auto [a, e] = edge_alongs(fr, g);
    auto [n0, n1] = across_range(fr, g);
    return {textu::to_f32(std::min(a, e)), textu::to_f32(n0), textu::to_f32(std::max(a, e)),
            textu::to_f32(n1)};
}

std::vector<std::array<float, 4>> curved_frames(const std::vector<CapturedGlyph>& glyphs,
                                                const std::vector<std::size_t>& members) {
    std::vector<std::array<float, 4>> frames;
    double x = 0, y = 0;
    double ps0 = 0, pe0 = 0, pe1 = 0;
    const CapturedGlyph* prev = nullptr;
    for (std::size_t idx : members) {
        const CapturedGlyph& g = glyphs[idx];
        Frame own{g.cos, g.sin};
        auto [sa, sb] = edge_alongs(own, g.glyph);
        double s0 = std::min(sa, sb), s1 = std::max(sa, sb);
        auto [e0, e1] = across_range(own, g.glyph);
        if (prev) {
            Frame pf{prev->cos, prev->sin};
            auto [qa, qb] = edge_alongs(pf, g.glyph);
            auto [n0, n1] = across_range(pf, g.glyph);
            x += std::min(qa, qb) - ps0;
            y += (n0 + n1) / 2 - (pe0 + pe1) / 2;
        }
        double half = (e1 - e0) / 2;
        frames.push_back({textu::to_f32(x), textu::to_f32(y - half), textu::to_f32(x + (s1 - s0)),
                          textu::to_f32(y + half)});
        prev = &g;
        ps0 = s0, pe0 = e0, pe1 = e1;
    }
    return frames;
}

// Orientation blocks of a set of glyphs, sorted by top.
std::vector<TextBlock> orientation_blocks(const std::vector<CapturedGlyph>& glyphs,
                                          const std::array<std::vector<std::size_t>, 4>& groups, float w, float h) {
    std::vector<TextBlock> blocks;
    for (std::uint64_t cls = 0; cls < 4; ++cls) {
        const auto& members = groups[cls];
        if (members.empty()) continue;
        std::vector<std::array<float, 4>> frames;
        frames.reserve(members.size());
        for (std::size_t i : members) frames.push_back(orientation_frame(glyphs[i].glyph, cls, w, h));
        blocks.push_back(assemble_group(glyphs, members, frames));
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const TextBlock& a, const TextBlock& b) { return total_key(a.top) < total_key(b.top); });
    return blocks;
}

class Output {
public:
    // Every captured glyph is appended once at most: the page text is made at that size
    // at once, rather than grown to up to twice what it holds (texts stay in the tab's
    // cache while their pages are near).
    explicit Output(std::vector<CapturedGlyph>& glyphs) : glyphs_(glyphs), appended_(glyphs.size(), 0) {
        text_.glyphs.reserve(glyphs.size());
        text_.lines.reserve(glyphs.size());
        text_.space_before.reserve(glyphs.size());
    }

    void append(const std::vector<std::size_t>& idx, const std::vector<std::uint32_t>& rel,
                const std::vector<std::uint8_t>& space, std::size_t from, std::size_t to, bool one_line) {
        std::uint32_t base = text_.lines.empty() ? 0 : sat(text_.lines.back(), 1);
        std::size_t n = std::min({idx.size(), rel.size(), space.size(), to});
        for (std::size_t i = from; i < n; ++i) {
            std::size_t g = idx[i];
            if (g >= appended_.size() || appended_[g]) continue;
            appended_[g] = 1;
            text_.glyphs.push_back(std::move(glyphs_[g].glyph));
            text_.lines.push_back(one_line ? base : sat(base, rel[i]));
            text_.space_before.push_back(space[i]);
        }
    }

    PageText take() { return std::move(text_); }

private:
    static std::uint32_t sat(std::uint32_t a, std::uint32_t b) {
        std::uint64_t s = std::uint64_t{a} + b;
        return s > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(s);
    }
    std::vector<CapturedGlyph>& glyphs_;
    std::vector<std::uint8_t> appended_;
    PageText text_;
};

}  // namespace

PageText build_page_text(TextDevice&& device, float width, float height) {
    std::vector<CapturedGlyph> glyphs = std::move(device.glyphs);
    replace_span_copies(glyphs, device.spans);
    compose_accents(glyphs);
    std::size_t n = glyphs.size();

    // Curved runs.
    std::vector<std::uint8_t> marked(n, 0);
    std::vector<std::vector<std::size_t>> curved;
    std::size_t start = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        if (j < n && continues_run(glyphs[j - 1], glyphs[j])) continue;
        // The run is [start, j).
        bool any_slanted = false, all_parallel = true;
        for (std::size_t i = start; i < j; ++i) {
            if (slanted(glyphs[i])) any_slanted = true;
            if (!parallel(glyphs[start].cos, glyphs[start].sin, glyphs[i].cos, glyphs[i].sin)) all_parallel = false;
        }
        if (any_slanted && !all_parallel) {
            std::vector<std::size_t> members;
            for (std::size_t i = start; i < j; ++i) {
                marked[i] = 1;
                members.push_back(i);
            }
            curved.push_back(std::move(members));
        }
        start = j;
    }

    // Direction and orientation groups.
    struct DirectionGroup {
        double c, s;
        std::vector<std::size_t> members;
    };
    std::vector<DirectionGroup> directions;
    std::array<std::vector<std::size_t>, 4> by_class;
    for (std::size_t i = 0; i < n; ++i) {
        if (marked[i]) continue;
        const auto& g = glyphs[i];
        if (slanted(g)) {
            auto it = std::find_if(directions.begin(), directions.end(),
                                   [&](const DirectionGroup& d) { return parallel(d.c, d.s, g.cos, g.sin); });
            if (it == directions.end()) {
                directions.push_back(DirectionGroup{g.cos, g.sin, {i}});
            } else {
                it->members.push_back(i);
            }
        } else {
            by_class[std::min<std::uint64_t>(g.orientation, 3)].push_back(i);
        }
    }

    std::vector<TextBlock> blocks = orientation_blocks(glyphs, by_class, width, height);

    // Curved and direction blocks, placed by the plain orientation order.
    std::vector<TextBlock> extra;
    for (const auto& members : curved) extra.push_back(assemble_group(glyphs, members, curved_frames(glyphs, members)));
    for (const auto& d : directions) {
        std::vector<std::array<float, 4>> frames;
        for (std::size_t i : d.members) frames.push_back(direction_frame(glyphs[i].glyph, d.c, d.s));
        extra.push_back(assemble_group(glyphs, d.members, frames));
    }
    std::vector<std::uint64_t> order_no(n, kNoOrder);
    std::vector<std::uint64_t> extra_keys;
    if (!extra.empty()) {
        std::array<std::vector<std::size_t>, 4> all_by_class;
        for (std::size_t i = 0; i < n; ++i) all_by_class[std::min<std::uint64_t>(glyphs[i].orientation, 3)].push_back(i);
        std::uint64_t next = 0;
        for (const auto& b : orientation_blocks(glyphs, all_by_class, width, height))
            for (std::size_t g : b.glyphs) order_no[g] = next++;
        std::vector<std::size_t> idx(extra.size());
        std::iota(idx.begin(), idx.end(), std::size_t{0});
        std::vector<std::uint64_t> keys(extra.size(), kNoOrder);
        for (std::size_t k = 0; k < extra.size(); ++k)
            for (std::size_t g : extra[k].glyphs) keys[k] = std::min(keys[k], order_no[g]);
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<TextBlock> sorted;
        for (std::size_t k : idx) {
            sorted.push_back(std::move(extra[k]));
            extra_keys.push_back(keys[k]);
        }
        extra = std::move(sorted);
    }

    Output out(glyphs);
    std::size_t waiting = 0;
    for (const auto& b : blocks) {
        std::size_t len = std::min({b.glyphs.size(), b.line_of.size(), b.space_before.size()});
        std::size_t i = 0;
        while (i < len) {
            std::size_t j = i + 1;
            while (j < len && b.line_of[j] == b.line_of[i]) ++j;
            std::uint64_t key = kNoOrder;
            for (std::size_t k = i; k < j; ++k) key = std::min(key, order_no[b.glyphs[k]]);
            while (waiting < extra.size() && extra_keys[waiting] < key) {
                const auto& e = extra[waiting++];
                out.append(e.glyphs, e.line_of, e.space_before, 0, e.glyphs.size(), false);
            }
            out.append(b.glyphs, b.line_of, b.space_before, i, j, true);
            i = j;
        }
    }
    while (waiting < extra.size()) {
        const auto& e = extra[waiting++];
        out.append(e.glyphs, e.line_of, e.space_before, 0, e.glyphs.size(), false);
    }
    return out.take();
}

}  // namespace zantorel::render
