// SOM expressions read relative to a start node: the fixed prefixes, dotted names with
// an index in brackets, the descendant step "..", `parent`, and the scoped search of
// the first name among the children of the start node's ancestors. Every expression
// yields a list, usually empty when it is malformed.
#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

#include "zantorel/base/utf8.hpp"
#include "zantorel/js/xfa/script_host.hpp"

namespace zantorel::js {

namespace {

constexpr std::size_t kMaxSegments = 64;

struct Prefix {
    std::string_view text;
    bool start_node;  // the start node; otherwise the form root
};

// In the order they are tried.
constexpr std::array<Prefix, 7> kPrefixes = {{{"$form", false},
                                              {"xfa.form", false},
                                              {"$record", false},
                                              {"xfa.datasets.data", false},
                                              {"xfa.record", false},
                                              {"$", true},
                                              {"this", true}}};

bool takes_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    const std::string_view after = text.substr(prefix.size());
    return after.empty() || after.front() == '.' || after.front() == '[';
}

// One step of an expression.
struct Segment {
    bool descendant = false;
    std::string_view name;
    std::optional<std::string_view> index;  // the trimmed text in brackets
};

// Takes the next segment off the front of `rest`.
Segment next_segment(std::string_view& rest) {
    Segment segment;
    segment.descendant = rest.starts_with("..");
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find_first_of(".["), rest.size());
    segment.name = base::trim_white_space(rest.substr(0, end));
    rest.remove_prefix(end);
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = std::min(rest.find(']'), rest.size());
        segment.index = base::trim_white_space(rest.substr(1, close - 1));
        rest.remove_prefix(std::min(close + 1, rest.size()));
    }
    return segment;
}

// The position an index text names: decimal digits after at most one "+", fitting in
// 64 bits; none for anything else.
std::optional<std::uint64_t> index_position(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t position = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), position);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return position;
}

// Appends the matches the index selects.
void select(const std::vector<XfaNodeIndex>& matches, const std::optional<std::string_view>& index,
            std::vector<XfaNodeIndex>& out) {
    if (!index) {
        if (!matches.empty()) out.push_back(matches.front());
        return;
    }
    if (*index == "*") {
        out.insert(out.end(), matches.begin(), matches.end());
        return;
    }
    const std::optional<std::uint64_t> position = index_position(*index);
    if (position && *position < matches.size()) out.push_back(matches[*position]);
}

std::vector<XfaNodeIndex> without_repeats(const std::vector<XfaNodeIndex>& nodes) {
    std::vector<XfaNodeIndex> out;
    out.reserve(nodes.size());
    std::unordered_set<XfaNodeIndex> seen;
    for (const XfaNodeIndex n : nodes)
        if (seen.insert(n).second) out.push_back(n);
    return out;
}

}  // namespace

std::vector<XfaNodeIndex> XfaScriptHost::scoped_search(XfaNodeIndex start, std::string_view name) const {
    const XfaNodeRecord* at = node(start);
    for (unsigned climbed = 0; at && at->parent && climbed < kMaxDepth; ++climbed) {
        const XfaNodeIndex ancestor = *at->parent;
        std::vector<XfaNodeIndex> matches = named_children(ancestor, name);
        if (!matches.empty()) return matches;
        at = node(ancestor);
    }
    return {};
}

ScriptResult<std::vector<XfaNodeIndex>> XfaScriptHost::resolve_som(XfaNodeIndex start,
                                                                   std::string_view expression) const {
    std::string_view rest = base::trim_white_space(expression);
    if (rest.empty()) return std::vector<XfaNodeIndex>{start};
    std::vector<XfaNodeIndex> current{start};
    for (const Prefix& prefix : kPrefixes) {
        if (!takes_prefix(rest, prefix.text)) continue;
        current = {prefix.start_node ? start : XfaNodeIndex{0}};
        rest.remove_prefix(prefix.text.size());
        break;
    }
    for (std::size_t processed = 0; !rest.empty() && processed < kMaxSegments; ++processed) {
        const Segment segment = next_segment(rest);
        std::vector<XfaNodeIndex> next;
        for (const XfaNodeIndex n : current) {
            if (segment.name.empty()) continue;
            if (segment.name == "parent") {
                if (const XfaNodeRecord* record = node(n); record && record->parent) next.push_back(*record->parent);
                continue;
            }
            std::vector<XfaNodeIndex> matches;
            if (segment.descendant) {
                collect_named_descendants(n, segment.name, 0, matches);
            } else {
                matches = named_children(n, segment.name);
                if (matches.empty() && processed == 0) matches = scoped_search(n, segment.name);
            }
            select(matches, segment.index, next);
        }
        current = without_repeats(next);
        if (current.empty()) break;
    }
    return current;
}

}  // namespace zantorel::js
