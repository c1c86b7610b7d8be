#include "zantorel/js/testing/fake_host.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js::testing {

namespace {

constexpr int kMaxDepth = 64;

bool takes_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    const std::string_view after = text.substr(prefix.size());
    return after.empty() || after.front() == '.' || after.front() == '[';
}

}  // namespace

FakeXfaHost::FakeXfaHost(const XfaInputNode& tree, std::string_view current_som, XfaDocumentInfo document)
    : info(std::move(document)) {
    XfaInputNode root;
    root.name = "form";
    root.kind = XfaNodeKind::Form;
    root.children.push_back(tree);
    add(root, std::nullopt, 0);
    current = nodes.size() >= 2 ? 1 : 0;
    for (XfaNodeIndex i = 0; i < nodes.size(); ++i) {
        if (nodes[i].som == current_som && nodes[i].kind != XfaNodeKind::Form) {
            current = i;
            break;
        }
    }
}

XfaNodeIndex FakeXfaHost::add(const XfaInputNode& input, std::optional<XfaNodeIndex> parent, int depth) {
    const XfaNodeIndex index = nodes.size();
    nodes.push_back(xfa_node_record(input, parent));
    if (depth < kMaxDepth) {
        for (const XfaInputNode& child : input.children) {
            const XfaNodeIndex c = add(child, index, depth + 1);
            nodes[index].children.push_back(c);
        }
    }
    return index;
}

const XfaNodeRecord* FakeXfaHost::live(XfaNodeIndex index) const {
    return index < nodes.size() && !nodes[index].removed ? &nodes[index] : nullptr;
}

std::vector<XfaNodeIndex> FakeXfaHost::named(XfaNodeIndex node, std::string_view name) const {
    std::vector<XfaNodeIndex> out;
    if (node >= nodes.size()) return out;
    for (const XfaNodeIndex c : nodes[node].children)
        if (const XfaNodeRecord* child = live(c); child && child->name == name) out.push_back(c);
    return out;
}

void FakeXfaHost::descendants(XfaNodeIndex node, std::string_view name, int depth,
                              std::vector<XfaNodeIndex>& out) const {
    if (depth > kMaxDepth || node >= nodes.size()) return;
    for (const XfaNodeIndex c : nodes[node].children) {
        const XfaNodeRecord* child = live(c);
        if (!child) continue;
        if (child->name == name) {
            out.push_back(c);
        } else {
            descendants(c, name, depth + 1, out);
        }
    }
}

ScriptResult<std::uint64_t> FakeXfaHost::node_count() const { return nodes.size(); }
ScriptResult<const XfaNodeRecord*> FakeXfaHost::live_node(XfaNodeIndex index) const { return live(index); }
ScriptResult<XfaNodeIndex> FakeXfaHost::current_node() const { return current; }
ScriptResult<XfaDocumentInfo> FakeXfaHost::document_info() const { return info; }

ScriptResult<std::vector<XfaNodeIndex>> FakeXfaHost::resolve_som(XfaNodeIndex start, std::string_view expression) const {
    std::string_view rest = base::trim_white_space(expression);
    if (rest.empty()) return std::vector<XfaNodeIndex>{start};
    std::vector<XfaNodeIndex> list{start};
    for (const std::string_view prefix : {"$form", "xfa.form", "$record", "xfa.datasets.data", "xfa.record"}) {
        if (takes_prefix(rest, prefix)) {
            list = {0};
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (list.front() == start && (takes_prefix(rest, "$") || takes_prefix(rest, "this")))
        rest.remove_prefix(rest.front() == '$' ? 1 : 4);
    bool first = true;
    for (int segments = 0; !rest.empty() && segments < 64; ++segments, first = false) {
        const bool descendant = rest.starts_with("..");
        while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find_first_of(".["), rest.size());
        const std::string name(base::trim_white_space(rest.substr(0, end)));
        rest.remove_prefix(end);
        std::optional<std::string> index;
        if (!rest.empty() && rest.front() == '[') {
            const std::size_t close = std::min(rest.find(']'), rest.size());
            index = std::string(base::trim_white_space(rest.substr(1, close - 1)));
            rest.remove_prefix(std::min(close + 1, rest.size()));
        }
        std::vector<XfaNodeIndex> next;
        for (const XfaNodeIndex n : list) {
            if (name.empty() || n >= nodes.size()) continue;
            if (name == "parent") {
                if (nodes[n].parent) next.push_back(*nodes[n].parent);
                continue;
            }
            std::vector<XfaNodeIndex> matches;
            if (descendant) {
                descendants(n, name, 0, matches);
            } else {
                matches = named(n, name);
                for (auto up = nodes[n].parent; matches.empty() && first && up; up = nodes[*up].parent)
                    matches = named(*up, name);
            }
            if (!index) {
                if (!matches.empty()) next.push_back(matches.front());
            } else if (*index == "*") {
                next.insert(next.end(), matches.begin(), matches.end());
            } else if (!index->empty() && index->find_first_not_of("0123456789") == std::string::npos) {
                std::size_t at = 0;
                const auto [end, error] = std::from_chars(index->data(), index->data() + index->size(), at);
                if (error == std::errc() && at < matches.size()) next.push_back(matches[at]);
            }
        }
        std::vector<XfaNodeIndex> unique;
        for (const XfaNodeIndex n : next)
            if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
        list = std::move(unique);
        if (list.empty()) break;
    }
    return list;
}

ScriptResult<std::optional<XfaNodeIndex>> FakeXfaHost::child_named(XfaNodeIndex node, std::string_view name) const {
    const auto all = named(node, name);
    if (all.empty()) return std::optional<XfaNodeIndex>{};
    return std::optional<XfaNodeIndex>{all.front()};
}
ScriptResult<std::vector<XfaNodeIndex>> FakeXfaHost::siblings_named(XfaNodeIndex parent, std::string_view name) const {
    return named(parent, name);
}
ScriptResult<std::vector<XfaNodeIndex>> FakeXfaHost::children_named(XfaNodeIndex node, std::string_view name) const {
    return named(node, name);
}
ScriptResult<std::vector<XfaNodeIndex>> FakeXfaHost::find_named_descendants(XfaNodeIndex node,
                                                                            std::string_view name) const {
    std::vector<XfaNodeIndex> out;
    descendants(node, name, 0, out);
    return out;
}

ScriptResult<bool> FakeXfaHost::set_value(XfaNodeIndex node, std::string text) {
    const XfaNodeRecord* record = live(node);
    if (!record || (record->kind != XfaNodeKind::Field && record->kind != XfaNodeKind::ExclGroup)) return false;
    nodes[node].value = text;
    effects.push_back(XfaEffect::value_change(nodes[node].som, std::move(text)));
    return true;
}

ScriptResult<void> FakeXfaHost::set_presence(XfaNodeIndex node, std::string presence) {
    if (live(node)) nodes[node].presence = std::move(presence);
    return {};
}
ScriptResult<void> FakeXfaHost::set_access(XfaNodeIndex node, std::string access) {
    if (live(node)) nodes[node].access = std::move(access);
    return {};
}

XfaNodeIndex FakeXfaHost::copy_subtree(XfaNodeIndex pattern, XfaNodeIndex parent) {
    XfaNodeRecord copy = nodes[pattern];
    copy.parent = parent;
    copy.value.clear();
    copy.som.clear();
    copy.children.clear();
    const XfaNodeIndex index = nodes.size();
    const std::vector<XfaNodeIndex> children = nodes[pattern].children;
    nodes.push_back(std::move(copy));
    for (const XfaNodeIndex c : children)
        if (live(c)) {
            const XfaNodeIndex child = copy_subtree(c, index);
            nodes[index].children.push_back(child);
        }
    return index;
}

void FakeXfaHost::renumber(XfaNodeIndex node) {
    XfaNodeRecord& record = nodes[node];
    const std::string parent_som = record.parent ? nodes[*record.parent].som : std::string();
    record.som = parent_som.empty() ? record.name + "[" + std::to_string(record.instance_index) + "]"
                                    : parent_som + "." + record.name + "[" + std::to_string(record.instance_index) + "]";
    const std::vector<XfaNodeIndex> children = record.children;
    for (const XfaNodeIndex c : children) renumber(c);
}

ScriptResult<std::optional<XfaNodeIndex>> FakeXfaHost::add_instance(XfaNodeIndex parent, std::string_view name) {
    const std::vector<XfaNodeIndex> instances = named(parent, name);
    if (instances.empty()) return std::optional<XfaNodeIndex>{};
    const XfaNodeRecord& pattern = nodes[instances.front()];
    if (!pattern.repeatable || (pattern.max_occurrence && instances.size() >= *pattern.max_occurrence))
        return std::optional<XfaNodeIndex>{};
    const XfaNodeIndex copy = copy_subtree(instances.front(), parent);
    nodes[copy].instance_index = instances.size();
    auto& siblings = nodes[parent].children;
    const auto last = std::find(siblings.begin(), siblings.end(), instances.back());
    siblings.insert(last == siblings.end() ? siblings.end() : last + 1, copy);
    renumber(copy);
    effects.push_back(XfaEffect::instance_added(nodes[copy].som));
    return std::optional<XfaNodeIndex>{copy};
}

ScriptResult<void> FakeXfaHost::remove_instance(XfaNodeIndex parent, std::string_view name, std::uint64_t position) {
    const std::vector<XfaNodeIndex> instances = named(parent, name);
    if (position >= instances.size()) return {};
    XfaNodeRecord& victim = nodes[instances[position]];
    const std::uint64_t minimum = std::max<std::uint64_t>(victim.min_occurrence, 1);
    if (instances.size() <= minimum) return {};
    victim.removed = true;
    const std::string som = victim.som;
    for (std::size_t i = position + 1; i < instances.size(); ++i) {
        if (nodes[instances[i]].instance_index > 0) --nodes[instances[i]].instance_index;
        renumber(instances[i]);
    }
    effects.push_back(XfaEffect::instance_removed(som));
    return {};
}

ScriptResult<void> FakeXfaHost::set_instances(XfaNodeIndex parent, std::string_view name, std::uint64_t count) {
    const std::uint64_t target = std::min<std::uint64_t>(count, 1000);
    for (int pass = 0; pass < 1001; ++pass) {
        const std::size_t live_count = named(parent, name).size();
        if (live_count < target) {
            auto added = add_instance(parent, name);
            if (!added || !*added) break;
        } else if (live_count > target) {
            (void)remove_instance(parent, name, live_count - 1);
            if (named(parent, name).size() == live_count) break;
        } else {
            break;
        }
    }
    return {};
}

ScriptResult<void> FakeXfaHost::record_effect(XfaEffect effect) {
    effects.push_back(std::move(effect));
    return {};
}
ScriptResult<void> FakeXfaHost::append_console_line(std::string line) {
    console_lines.push_back(std::move(line));
    return {};
}
ScriptResult<std::vector<XfaEffect>> FakeXfaHost::take_effects() { return std::exchange(effects, {}); }
ScriptResult<std::vector<std::string>> FakeXfaHost::take_console_lines() { return std::exchange(console_lines, {}); }
ScriptResult<std::vector<std::string>> FakeXfaHost::limit_notes() const { return notes; }

std::unique_ptr<XfaHost> make_fake_xfa_host(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info) {
    return std::make_unique<FakeXfaHost>(tree ? *tree : XfaInputNode{}, current_som, std::move(info));
}

XfaInputNode field(std::string name, std::string value, bool numeric) {
    XfaInputNode node;
    node.name = std::move(name);
    node.value = std::move(value);
    node.numeric = numeric;
    node.kind = XfaNodeKind::Field;
    return node;
}

XfaInputNode subform(std::string name, std::vector<XfaInputNode> children) {
    XfaInputNode node;
    node.name = std::move(name);
    node.children = std::move(children);
    node.kind = XfaNodeKind::Subform;
    return node;
}

void number_soms(XfaInputNode& node, const std::string& parent_som) {
    const std::string own = node.name + "[" + std::to_string(node.instance_index) + "]";
    node.som = parent_som.empty() ? own : parent_som + "." + own;
    std::map<std::string, std::uint64_t> seen;
    for (XfaInputNode& child : node.children) {
        child.instance_index = seen[child.name]++;
        number_soms(child, node.som);
    }
}

}  // namespace zantorel::js::testing
