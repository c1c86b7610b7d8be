// Page text assembly of one glyph group: overprints, lines, repeated lines,
// fragment merging, blocks, block order, in-line order, spaces and
// right-to-left runs.
#include "text_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>

#include "text_unicode.hpp"

namespace zantorel::render {

namespace {

using textu::nan_max;
using textu::nan_min;
using textu::total_key;

using Box = std::array<float, 4>;

float height_of(const Box& b) {
    float d = b[3] - b[1];
    return d > 0.1f ? d : 0.1f;  // a NaN difference also gives 0.1
}
float width_of(const Box& b) { return b[2] - b[0]; }
float centre_of(const Box& b) { return (b[1] + b[3]) * 0.5f; }

void unite(Box& r, const Box& b) {
    r[0] = nan_min(r[0], b[0]);
    r[1] = nan_min(r[1], b[1]);
    r[2] = nan_max(r[2], b[2]);
    r[3] = nan_max(r[3], b[3]);
}

std::int32_t saturate_i32(float v) {
    if (v != v) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t add_sat(std::int32_t a, std::int32_t b) {
    std::int64_t s = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The kept items, addressed by kept position.
struct Kept {
    std::span<const TextItem> items;
    const std::vector<std::size_t>& kept;
    const TextItem& at(std::size_t pos) const { return items[kept[pos]]; }
    const Box& box(std::size_t pos) const { return at(pos).box; }
    float h(std::size_t pos) const { return height_of(box(pos)); }
    float x0(std::size_t pos) const { return box(pos)[0]; }
    float x1(std::size_t pos) const { return box(pos)[2]; }
    float y0(std::size_t pos) const { return box(pos)[1]; }
    std::string_view text(std::size_t pos) const { return at(pos).text; }
};

// ---- overprint removal ----

std::vector<std::size_t> remove_overprints(std::span<const TextItem> items) {
    std::vector<std::uint8_t> keep(items.size(), 1);
    for (std::size_t d = 1; d < items.size(); ++d) {
        const Box& bd = items[d].box;
        float h = height_of(bd), w = width_of(bd);
        float htol = w > 0.05f * h ? std::min(0.5f * w, 0.2f * h) : 0.2f * h;
        float vtol = 0.2f * h;
        for (std::size_t k = 1; k <= 4 && k <= d; ++k) {
            std::size_t j = d - k;
            if (!keep[j] || items[j].text != items[d].text) continue;
            if (std::fabs(items[j].box[0] - bd[0]) < htol && std::fabs(items[j].box[1] - bd[1]) < vtol) {
                keep[d] = 0;
                break;
            }
        }
    }
    std::vector<std::size_t> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

// ---- line building ----

bool close_copy(const Kept& k, std::size_t a, std::size_t b, float h) {
    return k.text(a) == k.text(b) && std::fabs(k.x0(a) - k.x0(b)) < 0.2f * h &&
           std::fabs(k.y0(a) - k.y0(b)) < 0.2f * h;
}

std::vector<TextLine> build_lines(const Kept& k) {
    std::vector<TextLine> lines;
    float start_x = 0.0f, extent = 0.0f;
    std::size_t n = k.kept.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!lines.empty()) {
            TextLine& line = lines.back();
            std::size_t prev = line.end - 1;
            float m = std::min(k.h(prev), k.h(i));
            bool joins = k.x0(i) - k.x1(prev) < 3.0f * m &&
                         std::fabs(centre_of(k.box(i)) - centre_of(k.box(prev))) < 0.5f * m &&
                         k.x0(i) > k.x0(prev) - 2.0f * m;
            if (joins) {
                std::size_t f = line.first;
                bool repeat = close_copy(k, f, i, k.h(i)) && std::isfinite(extent) && k.h(f) < extent &&
                              i + 2 < n && close_copy(k, f + 1, i + 1, k.h(i + 1)) &&
                              close_copy(k, f + 2, i + 2, k.h(i + 2));
                if (!repeat) {
                    line.end = i + 1;
                    unite(line.box, k.box(i));
                    if (k.h(i) > line.tallest) line.tallest = k.h(i);
                    float a = std::fabs(k.x0(i) - start_x), b = std::fabs(k.x1(i) - start_x);
                    if (a > extent) extent = a;
                    if (b > extent) extent = b;
                    continue;
                }
            }
        }
        TextLine line;
        line.first = i;
        line.end = i + 1;
        line.box = k.box(i);
        line.tallest = k.h(i);
        lines.push_back(std::move(line));
        start_x = k.x0(i);
        extent = 0.0f;
    }
    return lines;
}

// ---- repeated-line removal ----

std::uint64_t span_hash(const Kept& k, const TextLine& line) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto feed = [&](unsigned char b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (std::size_t p = line.first; p < line.end; ++p) {
        std::uint64_t len = k.text(p).size();
        for (int i = 0; i < 8; ++i) feed(static_cast<unsigned char>(len >> (8 * i)));
        for (char c : k.text(p)) feed(static_cast<unsigned char>(c));
    }
    return h;
}

struct LineKey {
    std::uint64_t hash;
    std::int32_t cx, cy;
    bool operator==(const LineKey&) const = default;
};
struct LineKeyHash {
    std::size_t operator()(const LineKey& k) const noexcept {
        std::uint64_t v = k.hash ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.cx)) * 0x9E3779B97F4A7C15ull) ^
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.cy)) << 32);
        return static_cast<std::size_t>(v ^ (v >> 29));
    }
};

std::vector<TextLine> drop_repeated_lines(const Kept& k, std::vector<TextLine> lines) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::unordered_map<LineKey, std::size_t, LineKeyHash> newest;
    std::vector<std::size_t> predecessor(lines.size(), kNone);
    std::vector<std::uint8_t> keep(lines.size(), 1);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const TextLine& line = lines[li];
        std::size_t count = line.end - line.first;
        if (count < 2) continue;
        float cell = 0.2f * line.tallest;
        LineKey key{span_hash(k, line), saturate_i32(std::floor(k.x0(line.first) / cell)),
                    saturate_i32(std::floor(k.y0(line.first) / cell))};
        bool matched = false;
        int budget = 32;
        for (int dx = -1; dx <= 1 && !matched && budget > 0; ++dx) {
            for (int dy = -1; dy <= 1 && !matched && budget > 0; ++dy) {
                auto it = newest.find(LineKey{key.hash, add_sat(key.cx, dx), add_sat(key.cy, dy)});
                std::size_t other = it == newest.end() ? kNone : it->second;
                while (other != kNone) {
                    if (budget == 0) break;
                    --budget;
                    const TextLine& o = lines[other];
                    if (o.end - o.first == count) {
                        bool same = true;
                        for (std::size_t j = 0; j < count && same; ++j) {
                            std::size_t a = line.first + j, b = o.first + j;
                            float tol = 0.2f * k.h(a);
                            same = k.text(a) == k.text(b) && std::fabs(k.x0(a) - k.x0(b)) < tol &&
                                   std::fabs(k.y0(a) - k.y0(b)) < tol;
                        }
                        if (same) {
                            matched = true;
                            break;
                        }
                    }
                    other = predecessor[other];
                }
            }
        }
        if (matched) {
            keep[li] = 0;
            continue;
        }
        auto [it, inserted] = newest.try_emplace(key, li);
        if (!inserted) {
            predecessor[li] = it->second;
            it->second = li;
        }
    }
    std::vector<TextLine> out;
    out.reserve(lines.size());
    for (std::size_t li = 0; li < lines.size(); ++li)
        if (keep[li]) out.push_back(std::move(lines[li]));
    return out;
}

// ---- fragment merging ----
//
// Merging restarts from the first line after every merge. The restart only
// matters for lines before the grown line (everything else was already found
// to have no partner), so the search keeps a position and looks back only for
// partners of the line that grew; candidates come from an index by line centre.
// The merges happen in exactly the order of the plain restarting scan.

class FragmentMerger {
public:
    explicit FragmentMerger(std::vector<TextLine>& lines) : lines_(lines), alive_(lines.size(), 1), where_(lines.size()) {
        for (std::size_t i = 0; i < lines_.size(); ++i) insert(i);
    }

    void run() {
        std::size_t pos = 0;
        while (pos < lines_.size()) {
            if (!alive_[pos]) {
                ++pos;
                continue;
            }
            std::size_t b = first_match(pos, [&](std::size_t cand) { return cand != pos && merges(pos, cand); });
            if (b == kNone) {
                ++pos;
                continue;
            }
            absorb(pos, b);
            std::size_t cur = pos;
            for (;;) {
                std::size_t a = first_match(cur, [&](std::size_t cand) { return cand < cur && merges(cand, cur); });
                if (a == kNone) break;
                absorb(a, cur);
                cur = a;
            }
            pos = cur;
        }
        std::vector<TextLine> out;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (alive_[i]) out.push_back(std::move(lines_[i]));
        lines_ = std::move(out);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    using Index = std::multimap<float, std::size_t>;

    bool merges(std::size_t a, std::size_t b) const {
        const TextLine& la = lines_[a];
        const TextLine& lb = lines_[b];
        float m = std::min(la.tallest, lb.tallest);
        if (!(std::fabs(centre_of(la.box) - centre_of(lb.box)) < 0.3f * m)) return false;
        if (!(std::fabs(la.tallest / lb.tallest - 1.0f) < 0.35f)) return false;
        float gap = std::max(lb.box[0] - la.box[2], la.box[0] - lb.box[2]);
        return gap < 1.2f * m;
    }

    // The smallest alive line id near line `around`'s centre that passes `ok`.
    template <class Ok>
    std::size_t first_match(std::size_t around, Ok ok) const {
        const TextLine& l = lines_[around];
        float c = centre_of(l.box);
        if (c != c) return kNone;
        float r = 0.3f * l.tallest;
        float slack = 1e-4f * (std::fabs(c) + r) + 1e-6f;
        float lo = c - r - slack, hi = c + r + slack;
        std::size_t best = kNone;
        for (auto it = index_.lower_bound(lo); it != index_.end() && !(it->first > hi); ++it) {
            std::size_t cand = it->second;
            if (cand < best && ok(cand)) best = cand;
        }
        return best;
    }

    void absorb(std::size_t a, std::size_t b) {
        TextLine& la = lines_[a];
        TextLine& lb = lines_[b];
        erase(a);
        erase(b);
        alive_[b] = 0;
        unite(la.box, lb.box);
        la.tallest = std::max(la.tallest, lb.tallest);
        if (!la.merged) la.merged.emplace();
        la.merged->emplace_back(lb.first, lb.end);
        if (lb.merged) la.merged->insert(la.merged->end(), lb.merged->begin(), lb.merged->end());
        insert(a);
    }

    void insert(std::size_t i) {
        float c = centre_of(lines_[i].box);
        where_[i] = c != c ? index_.end() : index_.emplace(c, i);
    }
    void erase(std::size_t i) {
        if (where_[i] != index_.end()) index_.erase(where_[i]);
        where_[i] = index_.end();
    }

    std::vector<TextLine>& lines_;
    std::vector<std::uint8_t> alive_;
    Index index_;
    std::vector<Index::iterator> where_;
};

// ---- ordering ----

struct LineBlock {
    std::vector<std::size_t> lines;
    Box box;
};

bool key_less(float ax, std::size_t ap, float bx, std::size_t bp) {
    auto ka = total_key(ax), kb = total_key(bx);
    return ka != kb ? ka < kb : ap < bp;
}

// ---- space threshold ----

// A leader is a run of at least this many neighbouring entries of a line that
// are all the same single punctuation character (". . . . ." in a table of contents).
constexpr std::size_t kLeaderRun = 4;

bool is_single_punctuation(std::string_view text) {
    std::size_t pos = 0;
    if (text.empty() || !textu::is_punctuation(textu::next_char(text, pos))) return false;
    return pos == text.size();
}

// The gap past which two neighbours of a line are two words: the line's threshold,
// lowered to the lower-third gap plus 0.15 of the smaller neighbour's height, so that a
// tall glyph on the line does not hide the gaps between the small words beside it.
float word_gap_threshold(const Kept& k, std::size_t prev, std::size_t next, float base, float line_threshold) {
    const float h = std::min(k.h(prev), k.h(next));
    return h > 0.0f ? std::min(line_threshold, base + 0.15f * h) : line_threshold;
}

// The base of a line's space threshold: the gap at index floor(count / 3) of
// the gaps sorted in total order, raised to 0 when negative or not a number;
// 0 without gaps.
float lower_third_gap(std::vector<float> gaps) {
    if (gaps.empty()) return 0.0f;
    std::size_t at = gaps.size() / 3;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(at), gaps.end(),
                     [](float a, float b) { return total_key(a) < total_key(b); });
    float base = gaps[at];
    return base >= 0.0f ? base : 0.0f;
}

// The gaps of a line that lie outside its leaders; empty when the line has no
// leader or nothing but leaders. Gap g lies between entries g and g + 1.
std::vector<float> gaps_outside_leaders(const Kept& k, const std::vector<std::size_t>& order,
                                        const std::vector<float>& gaps) {
    auto run_end = [&](std::size_t j) {  // end of the run of equal punctuation entries starting at j
        std::size_t e = j + 1;
        if (is_single_punctuation(k.text(order[j])))
            while (e < order.size() && k.text(order[e]) == k.text(order[j])) ++e;
        return e;
    };
    bool any_leader = false;
    for (std::size_t j = 0, e; j < order.size() && !any_leader; j = e) {
        e = run_end(j);
        any_leader = e - j >= kLeaderRun;
    }
    std::vector<float> outside;
    if (!any_leader) return outside;
    for (std::size_t j = 0, e; j < order.size(); j = e) {
        e = run_end(j);
        if (e - j < kLeaderRun)
            outside.insert(outside.end(), gaps.begin() + static_cast<std::ptrdiff_t>(j),
                           gaps.begin() + static_cast<std::ptrdiff_t>(e - 1));
        if (e < order.size()) outside.push_back(gaps[e - 1]);
    }
    return outside;
}

// The line indices sorted by the lines' top edges.
std::vector<std::size_t> lines_by_top(const std::vector<TextLine>& lines) {
    std::vector<std::size_t> by_top(lines.size());
    std::iota(by_top.begin(), by_top.end(), std::size_t{0});
    std::stable_sort(by_top.begin(), by_top.end(), [&](std::size_t a, std::size_t b) {
        return total_key(lines[a].box[1]) < total_key(lines[b].box[1]);
    });
    return by_top;
}

// Lines that follow each other closely and overlap horizontally form blocks.
std::vector<LineBlock> group_into_blocks(const std::vector<TextLine>& lines, const std::vector<std::size_t>& by_top) {
    std::vector<LineBlock> blocks;
    for (std::size_t li : by_top) {
        const TextLine& L = lines[li];
        float hl = L.tallest;
        bool placed = false;
        for (auto& B : blocks) {
            const TextLine& P = lines[B.lines.back()];
            float hp = P.tallest;
            float g = L.box[1] - P.box[3];
            if (!(g > -0.5f * hp)) continue;
            if (!(g < 1.1f * std::max(hp, hl))) continue;
            float overlap = std::min(B.box[2], L.box[2]) - std::max(B.box[0], L.box[0]);
            float wl = L.box[2] - L.box[0], wb = B.box[2] - B.box[0];
            if (!(overlap > 0.3f * std::max(std::min(wl, wb), 1.0f))) continue;
            if (!(std::fabs(hp / hl - 1.0f) < 0.6f)) continue;
            B.lines.push_back(li);
            unite(B.box, L.box);
            placed = true;
            break;
        }
        if (!placed) blocks.push_back(LineBlock{{li}, L.box});
    }
    return blocks;
}

// The order blocks are read in: top to bottom, a column on the left before the
// text beside it.
std::vector<std::size_t> reading_order(const std::vector<LineBlock>& blocks) {
    std::vector<std::size_t> remaining(blocks.size());
    std::iota(remaining.begin(), remaining.end(), std::size_t{0});
    std::vector<std::size_t> block_order;
    block_order.reserve(blocks.size());
    while (!remaining.empty()) {
        std::size_t ci = 0;
        for (std::size_t r = 1; r < remaining.size(); ++r)
            if (total_key(blocks[remaining[r]].box[1]) < total_key(blocks[remaining[ci]].box[1])) ci = r;
        const Box& c = blocks[remaining[ci]].box;
        std::size_t chosen = ci;
        bool found = false;
        for (std::size_t r = 0; r < remaining.size(); ++r) {
            const Box& b = blocks[remaining[r]].box;
            if (!(b[2] <= c[0] + 1.0f)) continue;
            float overlap = std::min(c[3], b[3]) - std::max(c[1], b[1]);
            if (!(overlap > 0.5f * std::min(c[3] - c[1], b[3] - b[1]))) continue;
            if (!found || total_key(b[0]) < total_key(blocks[remaining[chosen]].box[0])) chosen = r;
            found = true;
        }
        block_order.push_back(remaining[chosen]);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    return block_order;
}

}  // namespace

BuiltLines build_text_lines(std::span<const TextItem> items) {
    BuiltLines out;
    if (items.empty()) return out;
    out.kept = remove_overprints(items);
    Kept k{items, out.kept};
    auto lines = drop_repeated_lines(k, build_lines(k));
    FragmentMerger(lines).run();
    out.lines = std::move(lines);
    return out;
}

TextOrder order_text_lines(std::span<const TextItem> items, const std::vector<std::size_t>& kept,
                           const std::vector<TextLine>& lines) {
    Kept k{items, kept};
    TextOrder out;

    const std::vector<LineBlock> blocks = group_into_blocks(lines, lines_by_top(lines));
    const std::vector<std::size_t> block_order = reading_order(blocks);

    // The items of each line, block by block.
    std::vector<std::uint8_t> forced(kept.size(), 0);
    std::uint32_t line_no = 0;
    std::vector<std::size_t> line_order, thin, merged_order;
    std::vector<std::vector<std::size_t>> spans;
    for (std::size_t bi : block_order) {
        for (std::size_t li : blocks[bi].lines) {
            const TextLine& line = lines[li];
            float H = line.tallest;
            spans.clear();
            thin.clear();
            line_order.clear();
            auto take_span = [&](std::size_t first, std::size_t end) {
                bool is_thin = true;
                for (std::size_t p = first; p < end; ++p)
                    if (!(width_of(k.box(p)) <= 0.05f * k.h(p))) is_thin = false;
                if (is_thin) {
                    for (std::size_t p = first; p < end; ++p) thin.push_back(p);
                } else {
                    std::vector<std::size_t> s;
                    for (std::size_t p = first; p < end; ++p) s.push_back(p);
                    spans.push_back(std::move(s));
                }
            };
            take_span(line.first, line.end);
            if (line.merged)
                for (auto [f, e] : *line.merged) take_span(f, e);

            auto by_x = [&](std::size_t a, std::size_t b) { return key_less(k.x0(a), a, k.x0(b), b); };
            if (spans.size() < 2) {
                if (!spans.empty()) {
                    line_order = spans[0];
                    std::sort(line_order.begin(), line_order.end(), by_x);
                }
            } else {
                struct Pair {
                    std::size_t item, span;
                };
                std::vector<Pair> pairs;
                for (std::size_t s = 0; s < spans.size(); ++s)
                    for (std::size_t p : spans[s]) pairs.push_back({p, s});
                std::sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) { return by_x(a.item, b.item); });
                std::vector<std::size_t> parent(spans.size());
                std::iota(parent.begin(), parent.end(), std::size_t{0});
                auto find = [&](std::size_t x) {
                    while (parent[x] != x) x = parent[x] = parent[parent[x]];
                    return x;
                };
                bool joined = false, exhausted = false;
                std::size_t budget = 16 * pairs.size();
                for (std::size_t pi = 0; pi < pairs.size() && !exhausted; ++pi) {
                    float x1p = k.x1(pairs[pi].item);
                    for (std::size_t qi = pi + 1; qi < pairs.size() && k.x0(pairs[qi].item) < x1p; ++qi) {
                        if (budget == 0) {
                            exhausted = true;
                            break;
                        }
                        --budget;
                        std::size_t sp = find(pairs[pi].span), sq = find(pairs[qi].span);
                        if (sp == sq) continue;
                        std::size_t p = pairs[pi].item, q = pairs[qi].item;
                        if (std::min(k.x1(p), k.x1(q)) - k.x0(q) > 0.25f * std::min(k.h(p), k.h(q))) {
                            parent[sp] = sq;
                            joined = true;
                        }
                    }
                }
                if (exhausted) {
                    for (std::size_t s = 0; s < spans.size(); ++s) parent[s] = 0;
                }
                if (!joined && !exhausted) {
                    for (const auto& p : pairs) line_order.push_back(p.item);
                } else {
                    struct Unit {
                        float x;
                        std::size_t pos;
                        std::vector<std::size_t> items;
                    };
                    std::vector<std::vector<std::size_t>> members(spans.size());
                    for (std::size_t s = 0; s < spans.size(); ++s) members[find(s)].push_back(s);
                    std::vector<Unit> units;
                    for (std::size_t root = 0; root < spans.size(); ++root) {
                        auto& mem = members[root];
                        if (mem.empty()) continue;
                        if (mem.size() == 1) {
                            for (std::size_t p : spans[mem[0]]) units.push_back(Unit{k.x0(p), p, {p}});
                            continue;
                        }
                        struct Member {
                            std::vector<std::size_t> items;
                            float min_x;
                            std::size_t first;
                            float max_x1;
                        };
                        std::vector<Member> ms;
                        for (std::size_t s : mem) {
                            Member m{spans[s], 0.0f, spans[s].front(), -std::numeric_limits<float>::infinity()};
                            std::sort(m.items.begin(), m.items.end(), by_x);
                            m.min_x = k.x0(m.items.front());
                            for (std::size_t p : m.items) m.max_x1 = std::max(m.max_x1, k.x1(p));
                            ms.push_back(std::move(m));
                        }
                        std::sort(ms.begin(), ms.end(), [&](const Member& a, const Member& b) {
                            return key_less(a.min_x, a.first, b.min_x, b.first);
                        });
                        Unit u{ms.front().min_x, ms.front().first, {}};
                        float right = -std::numeric_limits<float>::infinity();
                        for (const auto& m : ms) {
                            if (total_key(m.min_x) < total_key(u.x)) u.x = m.min_x;
                            u.pos = std::min(u.pos, m.first);
                            if (right - 0.5f * H > m.min_x) forced[m.items.front()] = 1;
                            u.items.insert(u.items.end(), m.items.begin(), m.items.end());
                            right = std::max(right, m.max_x1);
                        }
                        units.push_back(std::move(u));
                    }
                    std::sort(units.begin(), units.end(),
                              [&](const Unit& a, const Unit& b) { return key_less(a.x, a.pos, b.x, b.pos); });
                    for (const auto& u : units) line_order.insert(line_order.end(), u.items.begin(), u.items.end());
                }
            }

            // Thin items (zero-width marks) after every item with the same x0.
            if (!thin.empty()) {
                std::stable_sort(thin.begin(), thin.end(),
                                 [&](std::size_t a, std::size_t b) { return total_key(k.x0(a)) < total_key(k.x0(b)); });
                merged_order.clear();
                std::size_t oi = 0;
                for (std::size_t t : thin) {
                    while (oi < line_order.size() && k.x0(t) >= k.x0(line_order[oi])) merged_order.push_back(line_order[oi++]);
                    merged_order.push_back(t);
                }
                merged_order.insert(merged_order.end(), line_order.begin() + static_cast<std::ptrdiff_t>(oi),
                                    line_order.end());
                line_order.swap(merged_order);
            }

            std::size_t n = line_order.size();
            // Space threshold from the lower third of the gaps.
            std::vector<float> gaps;
            gaps.reserve(n);
            for (std::size_t j = 1; j < n; ++j) gaps.push_back(k.x0(line_order[j]) - k.x1(line_order[j - 1]));
            float base = lower_third_gap(gaps);
            // The many equal gaps of a leader must not raise the threshold above the word gaps.
            if (auto outside = gaps_outside_leaders(k, line_order, gaps); !outside.empty())
                base = std::min(base, lower_third_gap(std::move(outside)));
            float threshold = base + 0.15f * H;
            std::vector<std::uint8_t> flags(n, 0);
            for (std::size_t j = 1; j < n; ++j) {
                std::size_t prev = line_order[j - 1], next = line_order[j];
                float gap = gaps[j - 1];
                std::string_view tp = k.text(prev), tn = k.text(next);
                if (gap < 0.5f * H && textu::has_cjk(tp) && textu::has_cjk(tn)) continue;
                if (gap < 0.6f * H && (textu::has_no_space(tp) || textu::has_no_space(tn))) continue;
                if (!forced[next] && !(gap > word_gap_threshold(k, prev, next, base, threshold))) continue;
                flags[j] = !textu::is_blank(tp) && !textu::is_blank(tn);
            }

            // Right-to-left runs into logical order.
            bool any_rtl = false;
            std::vector<std::uint8_t> rtl(n, 0);
            for (std::size_t j = 0; j < n; ++j)
                if (textu::has_rtl(k.text(line_order[j]))) rtl[j] = 1, any_rtl = true;
            if (any_rtl) {
                std::size_t v = 0;
                while (v < n) {
                    if (!rtl[v]) {
                        ++v;
                        continue;
                    }
                    std::size_t R = v;
                    while (R + 1 < n) {
                        if (rtl[R + 1]) {
                            ++R;
                        } else if (R + 2 < n && rtl[R + 2] && textu::is_blank(k.text(line_order[R + 1]))) {
                            ++R;
                        } else {
                            break;
                        }
                    }
                    std::reverse(line_order.begin() + static_cast<std::ptrdiff_t>(v),
                                 line_order.begin() + static_cast<std::ptrdiff_t>(R + 1));
                    std::reverse(flags.begin() + static_cast<std::ptrdiff_t>(v + 1),
                                 flags.begin() + static_cast<std::ptrdiff_t>(R + 1));
                    v = R + 1;
                }
            }

            for (std::size_t j = 0; j < n; ++j) {
                out.order.push_back(kept[line_order[j]]);
                out.line_of.push_back(line_no);
                out.space_before.push_back(flags[j]);
            }
            ++line_no;
        }
    }
    return out;
}

TextOrder assemble_text(std::span<const TextItem> items) {
    if (items.empty()) return {};
    BuiltLines built = build_text_lines(items);
    return order_text_lines(items, built.kept, built.lines);
}

}  // namespace zantorel::render
