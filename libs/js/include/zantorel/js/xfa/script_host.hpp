// The host of one XFA script run: the node table built from the request's form tree,
// the node the script belongs to, SOM resolution, values and instances, and the
// effects, console lines and counters the run hands back. Every operation answers;
// none fails (the XfaHost results are always values).
//
// Node 0 is a root named "form" above the tree's own top node (node 1). Nodes are only
// ever appended; a removed instance keeps its place, its nodes and itself marked
// removed, so an index stays valid for the whole run.
//
// The table of a tree is built once and shared read-only by every host made from the
// same tree on the same thread; a host copies a record the first time it changes it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js {

class XfaScriptHost final : public XfaHost {
public:
    static constexpr std::uint64_t kMaxNodes = 200'000;
    static constexpr unsigned kMaxDepth = 64;              // levels below the form root, and SOM's bounds
    static constexpr std::size_t kMaxEffects = 10'000;
    static constexpr std::uint64_t kMaxMessages = 100;
    static constexpr std::size_t kMaxConsoleLines = 1'000;
    static constexpr std::uint64_t kMaxValueCharacters = 65'536;
    static constexpr std::uint64_t kMaxInstancesAdded = 1'000;
    // Bytes of text the effects of one run may hold; an effect past it is a script error.
    static constexpr std::size_t kMaxEffectBytes = std::size_t{16} << 20;

    XfaScriptHost(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info);

    // The record at the index, removed ones too; nullptr outside the table.
    const XfaNodeRecord* node(XfaNodeIndex index) const;
    std::uint64_t size() const { return shared_->records.size() + added_.size(); }
    const std::vector<XfaEffect>& effects() const { return effects_; }
    const std::vector<std::string>& console_lines() const { return console_lines_; }

    // Appends the input node and its subtree below `parent` (a tree more than 64
    // levels deep, or past 200,000 nodes, is cut silently); none when nothing was added.
    std::optional<XfaNodeIndex> add_input_node(const XfaInputNode& input, std::optional<XfaNodeIndex> parent,
                                               unsigned depth);
    // A fresh copy of an instance below `parent`: no values, no SOM expressions, only
    // the first instance of each repeated child.
    std::optional<XfaNodeIndex> copy_instance_subtree(XfaNodeIndex pattern, XfaNodeIndex parent, unsigned depth);
    // The SOM expressions of the node and its subtree, made again from its parent's.
    void renumber_som(XfaNodeIndex node, unsigned depth);
    // The live children of the node, in order.
    std::vector<XfaNodeIndex> live_children(XfaNodeIndex node) const;

    ScriptResult<std::uint64_t> node_count() const override { return size(); }
    ScriptResult<const XfaNodeRecord*> live_node(XfaNodeIndex index) const override;
    ScriptResult<XfaNodeIndex> current_node() const override { return current_; }
    ScriptResult<XfaDocumentInfo> document_info() const override { return info_; }
    ScriptResult<std::vector<XfaNodeIndex>> resolve_som(XfaNodeIndex start, std::string_view expression) const override;
    ScriptResult<std::optional<XfaNodeIndex>> child_named(XfaNodeIndex node, std::string_view name) const override;
    ScriptResult<std::vector<XfaNodeIndex>> siblings_named(XfaNodeIndex parent, std::string_view name) const override;
    ScriptResult<std::vector<XfaNodeIndex>> children_named(XfaNodeIndex node, std::string_view name) const override;
    ScriptResult<std::vector<XfaNodeIndex>> find_named_descendants(XfaNodeIndex node,
                                                                   std::string_view name) const override;
    ScriptResult<bool> set_value(XfaNodeIndex node, std::string text) override;
    ScriptResult<void> set_presence(XfaNodeIndex node, std::string presence) override;
    ScriptResult<void> set_access(XfaNodeIndex node, std::string access) override;
    ScriptResult<std::optional<XfaNodeIndex>> add_instance(XfaNodeIndex parent, std::string_view name) override;
    ScriptResult<void> remove_instance(XfaNodeIndex parent, std::string_view name, std::uint64_t position) override;
    ScriptResult<void> set_instances(XfaNodeIndex parent, std::string_view name, std::uint64_t count) override;
    ScriptResult<void> record_effect(XfaEffect effect) override;
    ScriptResult<void> append_console_line(std::string line) override;
    ScriptResult<std::vector<XfaEffect>> take_effects() override;
    ScriptResult<std::vector<std::string>> take_console_lines() override;
    ScriptResult<std::vector<std::string>> limit_notes() const override;
    std::size_t kept_bytes() const override;

    // The records built from one tree, and the first node that is no form root for
    // each SOM expression.
    struct SharedTable {
        std::vector<XfaNodeRecord> records;
        std::unordered_map<std::string_view, XfaNodeIndex> by_som;
    };

private:

    XfaNodeRecord& mutable_node(XfaNodeIndex index);
    XfaNodeIndex append(XfaNodeRecord record);
    void mark_removed(XfaNodeIndex index, unsigned depth);
    std::vector<XfaNodeIndex> named_children(XfaNodeIndex node, std::string_view name) const;
    void collect_named_descendants(XfaNodeIndex node, std::string_view name, unsigned depth,
                                   std::vector<XfaNodeIndex>& out) const;
    std::vector<XfaNodeIndex> scoped_search(XfaNodeIndex node, std::string_view name) const;

    std::shared_ptr<const SharedTable> shared_;  // the tree's table, shared between hosts
    // Only what the run changes or adds is its own, so that a request on a large form
    // costs nothing per node of the table it does not touch.
    std::deque<XfaNodeRecord> own_;                                // records changed or added by this run
    std::unordered_map<XfaNodeIndex, XfaNodeRecord*> changed_;     // own copies of the table's records
    std::vector<XfaNodeRecord*> added_;                            // the records after the table's, in order

    std::vector<XfaEffect> effects_;
    std::vector<std::string> console_lines_;
    XfaDocumentInfo info_;
    std::unordered_map<std::string, std::size_t> effect_index_;  // kind byte and SOM expression
    std::uint64_t instances_added_ = 0;
    XfaNodeIndex current_ = 0;
    std::size_t effect_barrier_ = 0;
    std::uint64_t messages_recorded_ = 0;
    std::uint64_t effects_left_out_ = 0;
    std::size_t effect_bytes_ = 0;
    std::size_t own_bytes_ = 0;      // the records in own_, as they were copied or added, with their values now
    std::size_t console_bytes_ = 0;
    std::uint64_t values_cut_ = 0;
    std::uint64_t messages_left_out_ = 0;
    std::uint64_t console_lines_left_out_ = 0;
};

// The value text cut to 65,536 characters, and whether it was cut.
std::pair<std::string, bool> cut_value_text(std::string text);

}  // namespace zantorel::js
