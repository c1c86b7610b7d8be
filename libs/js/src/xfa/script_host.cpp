// The node table of a run: built from the form tree, shared between the runs of one
// tree, copied record by record as a run changes it, and the lookups by name.
#include "zantorel/js/xfa/script_host.hpp"

#include <utility>

namespace zantorel::js {

XfaNodeRecord xfa_node_record(const XfaInputNode& input, std::optional<XfaNodeIndex> parent) {
    XfaNodeRecord record;
    record.max_occurrence = input.max_occurrence;
    record.parent = parent;
    record.name = input.name;
    record.som = input.som;
    record.value = input.value;
    record.presence = input.presence.empty() ? "visible" : input.presence;
    record.access = input.access.empty() ? "open" : input.access;
    record.min_occurrence = input.min_occurrence;
    record.instance_index = input.instance_index;
    record.numeric = input.numeric;
    record.repeatable = input.repeatable;
    record.kind = input.kind == XfaNodeKind::None ? XfaNodeKind::Subform : input.kind;
    return record;
}

namespace {

// Appends the input node and its subtree to `table`, whose first record has the index
// `offset`, the parent before its children; none when the depth or the size of the
// whole table forbids it.
std::optional<XfaNodeIndex> add_input_records(std::vector<XfaNodeRecord>& table, XfaNodeIndex offset,
                                              const XfaInputNode& input, std::optional<XfaNodeIndex> parent,
                                              unsigned depth) {
    if (depth > XfaScriptHost::kMaxDepth || offset + table.size() >= XfaScriptHost::kMaxNodes) return std::nullopt;
    const XfaNodeIndex index = offset + table.size();
    table.push_back(xfa_node_record(input, parent));
    std::vector<XfaNodeIndex> children;
    children.reserve(input.children.size());
    for (const XfaInputNode& child : input.children) {
        if (const auto added = add_input_records(table, offset, child, index, depth + 1)) children.push_back(*added);
    }
    table[index - offset].children = std::move(children);
    return index;
}

// The form root above the request's tree.
std::shared_ptr<const XfaScriptHost::SharedTable> build_table(const XfaInputNode& tree) {
    XfaInputNode root;
    root.name = "form";
    root.kind = XfaNodeKind::Form;
    auto table = std::make_shared<XfaScriptHost::SharedTable>();
    std::vector<XfaNodeRecord>& records = table->records;
    records.push_back(xfa_node_record(root, std::nullopt));
    if (const auto top = add_input_records(records, 0, tree, 0, 1)) records[0].children.push_back(*top);
    table->by_som.reserve(records.size());
    for (XfaNodeIndex i = 0; i < records.size(); ++i)
        if (records[i].kind != XfaNodeKind::Form) table->by_som.emplace(records[i].som, i);
    return table;
}

// The table of the last tree this thread built one for: the requests of a session
// usually carry the same tree until the form changes.
std::shared_ptr<const XfaScriptHost::SharedTable> table_of(const XfaFormTree& tree) {
    struct Last {
        std::weak_ptr<const XfaInputNode> tree;
        std::shared_ptr<const XfaScriptHost::SharedTable> table;
    };
    thread_local Last last;
    if (!tree) return build_table(XfaInputNode{});
    if (last.table && last.tree.lock() == tree) return last.table;
    auto table = build_table(*tree);
    last = {tree, table};
    return table;
}

}  // namespace

XfaScriptHost::XfaScriptHost(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info)
    : shared_(table_of(tree)), info_(std::move(info)) {
    const auto found = shared_->by_som.find(current_som);
    current_ = found != shared_->by_som.end() ? found->second : size() >= 2 ? 1 : 0;
}

const XfaNodeRecord* XfaScriptHost::node(XfaNodeIndex index) const {
    const std::vector<XfaNodeRecord>& table = shared_->records;
    if (index < table.size()) {
        if (!changed_.empty()) {
            if (const auto own = changed_.find(index); own != changed_.end()) return own->second;
        }
        return &table[index];
    }
    return index - table.size() < added_.size() ? added_[index - table.size()] : nullptr;
}

namespace {

std::size_t record_bytes(const XfaNodeRecord& record) {
    return sizeof(XfaNodeRecord) + record.name.size() + record.som.size() + record.value.size() +
           record.presence.size() + record.access.size() + record.children.size() * sizeof(XfaNodeIndex);
}

}  // namespace

XfaNodeRecord& XfaScriptHost::mutable_node(XfaNodeIndex index) {
    const std::vector<XfaNodeRecord>& table = shared_->records;
    if (index >= table.size()) return *added_[index - table.size()];
    XfaNodeRecord*& own = changed_[index];
    if (!own) {
        own = &own_.emplace_back(table[index]);
        own_bytes_ += record_bytes(*own);
    }
    return *own;
}

XfaNodeIndex XfaScriptHost::append(XfaNodeRecord record) {
    own_bytes_ += record_bytes(record);
    added_.push_back(&own_.emplace_back(std::move(record)));
    return size() - 1;
}

std::optional<XfaNodeIndex> XfaScriptHost::add_input_node(const XfaInputNode& input,
                                                          std::optional<XfaNodeIndex> parent, unsigned depth) {
    if (parent && *parent >= size()) parent.reset();
    std::vector<XfaNodeRecord> records;
    const auto added = add_input_records(records, size(), input, parent, depth);
    for (XfaNodeRecord& record : records) append(std::move(record));
    return added;
}

ScriptResult<const XfaNodeRecord*> XfaScriptHost::live_node(XfaNodeIndex index) const {
    const XfaNodeRecord* record = node(index);
    return record && !record->removed ? record : nullptr;
}

std::vector<XfaNodeIndex> XfaScriptHost::named_children(XfaNodeIndex node_index, std::string_view name) const {
    std::vector<XfaNodeIndex> out;
    const XfaNodeRecord* parent = node(node_index);
    if (!parent) return out;
    for (const XfaNodeIndex c : parent->children) {
        const XfaNodeRecord* child = node(c);
        if (child && !child->removed && child->name == name) out.push_back(c);
    }
    return out;
}

std::vector<XfaNodeIndex> XfaScriptHost::live_children(XfaNodeIndex node_index) const {
    std::vector<XfaNodeIndex> out;
    const XfaNodeRecord* parent = node(node_index);
    if (!parent) return out;
    for (const XfaNodeIndex c : parent->children) {
        const XfaNodeRecord* child = node(c);
        if (child && !child->removed) out.push_back(c);
    }
    return out;
}

ScriptResult<std::optional<XfaNodeIndex>> XfaScriptHost::child_named(XfaNodeIndex node_index,
                                                                     std::string_view name) const {
    const XfaNodeRecord* parent = node(node_index);
    if (!parent) return std::optional<XfaNodeIndex>{};
    for (const XfaNodeIndex c : parent->children) {
        const XfaNodeRecord* child = node(c);
        if (child && !child->removed && child->name == name) return std::optional<XfaNodeIndex>{c};
    }
    return std::optional<XfaNodeIndex>{};
}

ScriptResult<std::vector<XfaNodeIndex>> XfaScriptHost::siblings_named(XfaNodeIndex parent,
                                                                      std::string_view name) const {
    return named_children(parent, name);
}

ScriptResult<std::vector<XfaNodeIndex>> XfaScriptHost::children_named(XfaNodeIndex node_index,
                                                                      std::string_view name) const {
    return named_children(node_index, name);
}

void XfaScriptHost::collect_named_descendants(XfaNodeIndex node_index, std::string_view name, unsigned depth,
                                              std::vector<XfaNodeIndex>& out) const {
    const XfaNodeRecord* parent = node(node_index);
    if (depth > kMaxDepth || !parent) return;
    for (const XfaNodeIndex c : parent->children) {
        const XfaNodeRecord* child = node(c);
        if (!child || child->removed) continue;
        if (child->name == name) {
            out.push_back(c);
        } else {
            collect_named_descendants(c, name, depth + 1, out);
        }
    }
}

ScriptResult<std::vector<XfaNodeIndex>> XfaScriptHost::find_named_descendants(XfaNodeIndex node_index,
                                                                              std::string_view name) const {
    std::vector<XfaNodeIndex> out;
    collect_named_descendants(node_index, name, 0, out);
    return out;
}

ScriptResult<std::vector<XfaEffect>> XfaScriptHost::take_effects() {
    effect_index_.clear();
    effect_barrier_ = 0;
    return std::exchange(effects_, {});
}

ScriptResult<std::vector<std::string>> XfaScriptHost::take_console_lines() { return std::exchange(console_lines_, {}); }

std::unique_ptr<XfaHost> make_program_xfa_host(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info) {
    return std::make_unique<XfaScriptHost>(std::move(tree), current_som, std::move(info));
}

}  // namespace zantorel::js
