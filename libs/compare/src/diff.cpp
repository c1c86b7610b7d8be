// The edit script of two token sequences.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zantorel/compare/compare.hpp"

namespace zantorel::compare {
namespace {

// Middles up to this many tokens in all are searched; longer ones are cut first.
constexpr std::size_t kSearchLimit = 3000;
// Cutting at unique tokens goes this deep; deeper pieces are replaced whole.
constexpr unsigned kDeepestCut = 8;

void append(std::vector<DiffOp>& out, DiffOp op, std::size_t count) { out.insert(out.end(), count, op); }

void replace_whole(std::size_t n, std::size_t m, std::vector<DiffOp>& out) {
    append(out, DiffOp::Delete, n);
    append(out, DiffOp::Insert, m);
}

// True when pass d, on diagonal k, came down from k + 1 (an insertion); on a tie the
// step right from k - 1 (a deletion) wins.
bool came_down(const std::int32_t* v, std::int32_t k, std::int32_t d) {
    return k == -d || (k != d && v[k - 1] < v[k + 1]);
}

// Myers' greedy search. The trace of pass d keeps the 2d + 3 entries of V for the
// diagonals -d-1 .. d+1 as they were before the pass, in 32 bits each.
void myers(std::span<const Token> a, std::span<const Token> b, std::vector<DiffOp>& out) {
    const auto n = static_cast<std::int32_t>(a.size());
    const auto m = static_cast<std::int32_t>(b.size());
    const std::int32_t max = n + m;
    std::vector<std::int32_t> v(static_cast<std::size_t>(2 * max + 3), 0);
    std::int32_t* const vk = v.data() + max + 1;  // vk[k] for k in -max-1 .. max+1
    std::vector<std::int32_t> trace;
    std::vector<std::size_t> trace_start;
    std::int32_t last_pass = -1;
    for (std::int32_t d = 0; d <= max && last_pass < 0; ++d) {
        trace_start.push_back(trace.size());
        trace.insert(trace.end(), vk - d - 1, vk + d + 2);
        for (std::int32_t k = -d; k <= d; k += 2) {
            std::int32_t x = came_down(vk, k, d) ? vk[k + 1] : vk[k - 1] + 1;
            std::int32_t y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
            vk[k] = x;
            if (x >= n && y >= m) {
                last_pass = d;
                break;
            }
        }
    }
    if (last_pass < 0) return replace_whole(a.size(), b.size(), out);

    std::vector<DiffOp> steps;
    std::int32_t x = n, y = m;
    for (std::int32_t d = last_pass; d >= 0; --d) {
        const std::int32_t* t = trace.data() + trace_start[static_cast<std::size_t>(d)] + d + 1;  // t[k]
        const std::int32_t k = x - y;
        const std::int32_t prev_k = came_down(t, k, d) ? k + 1 : k - 1;
        const std::int32_t px = t[prev_k];
        const std::int32_t py = px - prev_k;
        while (x > px && y > py) {
            steps.push_back(DiffOp::Equal);
            --x, --y;
        }
        if (d > 0) steps.push_back(x == px ? DiffOp::Insert : DiffOp::Delete);
        x = px, y = py;
    }
    out.insert(out.end(), steps.rbegin(), steps.rend());
}

struct Occurrence {
    std::uint32_t count = 0;
    std::size_t position = 0;
};

struct Anchor {
    std::size_t in_a = 0, in_b = 0;
};

// The pairs of positions of tokens that occur exactly once in each sequence, by
// their place in a.
std::vector<Anchor> unique_pairs(std::span<const Token> a, std::span<const Token> b) {
    std::unordered_map<Token, Occurrence> in_a, in_b;
    in_a.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        Occurrence& o = in_a[a[i]];
        ++o.count;
        o.position = i;
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (!in_a.contains(b[j])) continue;
        Occurrence& o = in_b[b[j]];
        ++o.count;
        o.position = j;
    }
    std::vector<Anchor> pairs;
    for (const auto& [token, o] : in_a) {
        if (o.count != 1) continue;
        const auto found = in_b.find(token);
        if (found != in_b.end() && found->second.count == 1) pairs.push_back({o.position, found->second.position});
    }
    std::ranges::sort(pairs, [](const Anchor& l, const Anchor& r) {
        return l.in_a != r.in_a ? l.in_a < r.in_a : l.in_b < r.in_b;
    });
    return pairs;
}

// The longest chain of pairs whose positions in b increase, by patience sorting.
std::vector<Anchor> longest_chain(const std::vector<Anchor>& pairs) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> tops;
    std::vector<std::size_t> link(pairs.size(), none);
    for (std::size_t c = 0; c < pairs.size(); ++c) {
        const auto pile = static_cast<std::size_t>(
            std::ranges::partition_point(tops, [&](std::size_t top) { return pairs[top].in_b < pairs[c].in_b; }) -
            tops.begin());
        if (pile > 0) link[c] = tops[pile - 1];
        if (pile == tops.size())
            tops.push_back(c);
        else
            tops[pile] = c;
    }
    std::vector<Anchor> chain;
    for (std::size_t c = tops.empty() ? none : tops.back(); c != none; c = link[c]) chain.push_back(pairs[c]);
    std::ranges::reverse(chain);
    return chain;
}

void cut_at_anchors(std::span<const Token> a, std::span<const Token> b, std::vector<DiffOp>& out, unsigned depth) {
    const std::vector<Anchor> anchors = longest_chain(unique_pairs(a, b));
    if (anchors.empty()) return replace_whole(a.size(), b.size(), out);
    std::size_t from_a = 0, from_b = 0;
    for (const Anchor& anchor : anchors) {
        diff_sequences(a.subspan(from_a, anchor.in_a - from_a), b.subspan(from_b, anchor.in_b - from_b), out,
                       depth + 1);
        out.push_back(DiffOp::Equal);
        from_a = anchor.in_a + 1;
        from_b = anchor.in_b + 1;
    }
    diff_sequences(a.subspan(from_a), b.subspan(from_b), out, depth + 1);
}

}  // namespace

void diff_sequences(std::span<const Token> a, std::span<const Token> b, std::vector<DiffOp>& out, unsigned depth) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    append(out, DiffOp::Equal, prefix);
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const std::span<const Token> mid_a = a.subspan(prefix, a.size() - prefix - suffix);
    const std::span<const Token> mid_b = b.subspan(prefix, b.size() - prefix - suffix);
    if (mid_a.size() + mid_b.size() <= kSearchLimit) {
        if (mid_a.empty() || mid_b.empty())
            replace_whole(mid_a.size(), mid_b.size(), out);
        else
            myers(mid_a, mid_b, out);
    } else if (depth <= kDeepestCut) {
        cut_at_anchors(mid_a, mid_b, out, depth);
    } else {
        replace_whole(mid_a.size(), mid_b.size(), out);
    }
    append(out, DiffOp::Equal, suffix);
}

}  // namespace zantorel::compare
