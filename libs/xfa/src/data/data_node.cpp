// The data tree's paths and edits.
#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/data.hpp"

#include "data/data_lookup.hpp"

namespace zantorel::xfa {

namespace {

// The value of a node built without children: its text and comment children, and the
// text that each child element starts with.
std::string leaf_value(XmlNode element) {
    std::string value;
    for (XmlNode child : element.children()) {
        switch (child.kind()) {
            case XmlNodeKind::Text:
            case XmlNodeKind::Comment: value.append(child.text()); break;
            case XmlNodeKind::Element:
                if (XmlNode first = child.first_child(); first && first.is_text()) value.append(first.text());
                break;
            default: break;
        }
    }
    return value;
}

// The (k+1)-th child named `name`, or none.
template <class Node>
Node* nth_named(std::vector<Node>& children, std::string_view name, std::uint64_t k) {
    for (Node& child : children)
        if (child.name == name && k-- == 0) return &child;
    return nullptr;
}
template <class Node>
const Node* nth_named(const std::vector<Node>& children, std::string_view name, std::uint64_t k) {
    for (const Node& child : children)
        if (child.name == name && k-- == 0) return &child;
    return nullptr;
}

std::uint64_t count_children_named(const std::vector<DataNode>& children, std::string_view name) {
    return static_cast<std::uint64_t>(
        std::count_if(children.begin(), children.end(), [&](const DataNode& c) { return c.name == name; }));
}

}  // namespace

DataNode DataNode::from_element(XmlNode element, std::size_t depth) {
    DataNode node;
    node.name = std::string(element.local_name());
    if (depth < kMaxDataDepth) {
        std::size_t count = 0;
        for (XmlNode child : element.child_elements()) {
            static_cast<void>(child);
            ++count;
        }
        node.children.reserve(count);
        for (XmlNode child : element.child_elements()) node.children.push_back(from_element(child, depth + 1));
    }
    if (node.children.empty()) node.value = leaf_value(element);
    return node;
}

const DataNode* child_named(const DataNode& node, std::string_view name, std::uint64_t occurrence) {
    return nth_named(node.children, name, occurrence);
}

std::uint64_t count_named(const DataNode& node, std::string_view name) { return count_children_named(node.children, name); }

const DataNode* DataNode::reach(const DataPath& path) const {
    const DataNode* at = this;
    for (const DataStep& step : path) {
        at = nth_named(at->children, step.name, step.occurrence);
        if (!at) return nullptr;
    }
    return at;
}

DataNode* DataNode::reach(const DataPath& path) {
    return const_cast<DataNode*>(static_cast<const DataNode*>(this)->reach(path));
}

std::uint64_t DataNode::count_at(const DataPath& path, std::string_view child_name) const {
    const DataNode* node = reach(path);
    return node ? count_children_named(node->children, child_name) : 0;
}

std::optional<std::string_view> DataNode::value_at(const DataPath& path) const {
    const DataNode* node = reach(path);
    if (!node) return std::nullopt;
    return std::string_view(node->value);
}

std::optional<std::string> DataNode::text_at(const DataPath& path) const {
    const DataNode* node = reach(path);
    if (!node) return std::nullopt;
    return field_text(*node);
}

std::string field_text(const DataNode& node) {
    const bool value_list = !node.children.empty() && std::all_of(node.children.begin(), node.children.end(),
                                                                   [](const DataNode& c) { return c.name == "value"; });
    if (!value_list) return node.value;
    std::string joined;
    std::size_t taken = 0;
    for (const DataNode& child : node.children) {
        const std::string_view trimmed = base::trim_white_space(child.value);
        if (trimmed.empty()) continue;
        if (taken == kMaxJoinedValues) break;
        if (taken++ > 0) joined.push_back('\n');
        joined.append(trimmed);
    }
    return joined;
}

DataNode* DataNode::ensure_path(const DataPath& path) {
    // A path this long names nothing a script may create; at most it reaches what exists.
    if (path.size() > kMaxCreatedSteps) return reach(path);
    std::size_t budget = kMaxCreatedNodes;
    DataNode* at = this;
    for (const DataStep& step : path) {
        if (step.occurrence >= kMaxDataOccurrence) return nullptr;
        const std::uint64_t present = count_children_named(at->children, step.name);
        if (step.occurrence >= present) {
            const std::uint64_t missing = step.occurrence - present + 1;
            if (missing > budget) return nullptr;
            budget -= missing;
            for (std::uint64_t i = 0; i < missing; ++i) at->children.push_back(DataNode{step.name, {}, {}});
        }
        at = nth_named(at->children, step.name, step.occurrence);
    }
    return at;
}

void DataNode::apply_edit(const DataEdit& edit) {
    if (const auto* set = std::get_if<DataEdit::SetValue>(&edit.change)) {
        DataNode* node = ensure_path(set->path);
        if (node && node->children.empty()) node->value = set->value;
    } else if (const auto* instances = std::get_if<DataEdit::SetInstances>(&edit.change)) {
        if (instances->count == 0) return;
        DataPath path = instances->path;
        path.push_back({instances->name, std::min<std::uint64_t>(instances->count - 1, kMaxDataOccurrence - 1)});
        ensure_path(path);
    } else if (const auto* remove = std::get_if<DataEdit::Remove>(&edit.change)) {
        if (remove->path.empty()) return;
        const DataPath parent_path(remove->path.begin(), remove->path.end() - 1);
        DataNode* parent = reach(parent_path);
        if (!parent) return;
        const DataStep& last = remove->path.back();
        DataNode* child = nth_named(parent->children, last.name, last.occurrence);
        if (child) parent->children.erase(parent->children.begin() + (child - parent->children.data()));
    }
}

}  // namespace zantorel::xfa
