// A host over a plain node table, built from a request's form tree the way the
// program's node table is: node 0 is a root named "form" above the tree's own top
// node. Names are looked up among the start node's children and then among those of
// each ancestor; effects are appended as they come. For tests, the developer tool and
// the benchmarks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js::testing {

class FakeXfaHost : public XfaHost {
public:
    FakeXfaHost(const XfaInputNode& tree, std::string_view current_som, XfaDocumentInfo info);

    std::vector<XfaNodeRecord> nodes;
    XfaNodeIndex current = 0;
    XfaDocumentInfo info;
    std::vector<XfaEffect> effects;
    std::vector<std::string> console_lines;
    std::vector<std::string> notes;  // what limit_notes answers

    ScriptResult<std::uint64_t> node_count() const override;
    ScriptResult<const XfaNodeRecord*> live_node(XfaNodeIndex index) const override;
    ScriptResult<XfaNodeIndex> current_node() const override;
    ScriptResult<XfaDocumentInfo> document_info() const override;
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

private:
    const XfaNodeRecord* live(XfaNodeIndex index) const;
    std::vector<XfaNodeIndex> named(XfaNodeIndex node, std::string_view name) const;
    void descendants(XfaNodeIndex node, std::string_view name, int depth, std::vector<XfaNodeIndex>& out) const;
    XfaNodeIndex add(const XfaInputNode& input, std::optional<XfaNodeIndex> parent, int depth);
    XfaNodeIndex copy_subtree(XfaNodeIndex pattern, XfaNodeIndex parent);
    void renumber(XfaNodeIndex node);
};

// The factory the tests hand to runs and sessions.
std::unique_ptr<XfaHost> make_fake_xfa_host(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info);

// A small form: form1[0] with the fields and subforms below, each child's SOM
// expression made from its parent's.
XfaInputNode field(std::string name, std::string value = {}, bool numeric = false);
XfaInputNode subform(std::string name, std::vector<XfaInputNode> children = {});
// Gives every node of the tree its SOM expression: parent's, ".", name, "[index]".
void number_soms(XfaInputNode& node, const std::string& parent_som = {});

}  // namespace zantorel::js::testing
