// The one way XFA script runs reach the form: a host over the node table of one run.
// A node is named by its index in the table; nodes are only ever appended during a
// run, so an index stays meaningful for the whole run, and a removed instance stays
// in the table with its removed mark on it and on every node inside it. Every
// operation answers a value or the error text of a host that cannot serve it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/js/script_error.hpp"
#include "zantorel/js/xfa/records.hpp"

namespace zantorel::js {

using XfaNodeIndex = std::uint64_t;

// One record of a host's node table.
struct XfaNodeRecord {
    std::optional<std::uint64_t> max_occurrence;  // absent: unlimited
    std::optional<XfaNodeIndex> parent;           // none only for node 0
    std::string name;
    std::string som;
    std::string value;
    std::string presence;  // never empty
    std::string access;    // never empty
    std::vector<XfaNodeIndex> children;
    std::uint64_t min_occurrence = 0;
    std::uint64_t instance_index = 0;
    bool numeric = false;
    bool repeatable = false;
    bool removed = false;
    XfaNodeKind kind = XfaNodeKind::Subform;
};

// The record of one input node below `parent`, its children left for the caller: an
// empty presence reads "visible", an empty access "open", no kind a subform.
XfaNodeRecord xfa_node_record(const XfaInputNode& input, std::optional<XfaNodeIndex> parent);

class XfaHost {
public:
    virtual ~XfaHost() = default;

    virtual ScriptResult<std::uint64_t> node_count() const = 0;
    // The record at the index; nullptr when the index is outside the table or the
    // node is removed (a removed node reads as missing). The pointer stays valid
    // until the next operation that changes the table.
    virtual ScriptResult<const XfaNodeRecord*> live_node(XfaNodeIndex index) const = 0;
    // The node the script belongs to (the script's `this`).
    virtual ScriptResult<XfaNodeIndex> current_node() const = 0;
    virtual ScriptResult<XfaDocumentInfo> document_info() const = 0;

    // A SOM expression read relative to `start`: node indices without repeats, in
    // the order found; empty when nothing matches.
    virtual ScriptResult<std::vector<XfaNodeIndex>> resolve_som(XfaNodeIndex start, std::string_view expression) const = 0;
    // The first live child of the node whose name is exactly `name`.
    virtual ScriptResult<std::optional<XfaNodeIndex>> child_named(XfaNodeIndex node, std::string_view name) const = 0;
    // The live children of `parent` whose name is exactly `name`, in child order
    // (a node and its same-named siblings when `parent` is their parent).
    virtual ScriptResult<std::vector<XfaNodeIndex>> siblings_named(XfaNodeIndex parent, std::string_view name) const = 0;
    virtual ScriptResult<std::vector<XfaNodeIndex>> children_named(XfaNodeIndex node, std::string_view name) const = 0;
    // The nearest live descendants of the node so named, in document order: a child
    // that matches is taken and not searched below.
    virtual ScriptResult<std::vector<XfaNodeIndex>> find_named_descendants(XfaNodeIndex node,
                                                                           std::string_view name) const = 0;

    // Stores the value of a field or exclGroup and records its ValueChange; false
    // (nothing stored) for any other node.
    virtual ScriptResult<bool> set_value(XfaNodeIndex node, std::string text) = 0;
    // Stores a node's presence or access text; the caller records the effect.
    virtual ScriptResult<void> set_presence(XfaNodeIndex node, std::string presence) = 0;
    virtual ScriptResult<void> set_access(XfaNodeIndex node, std::string access) = 0;

    // The instance operations on the repeatable children called `name` of `parent`.
    virtual ScriptResult<std::optional<XfaNodeIndex>> add_instance(XfaNodeIndex parent, std::string_view name) = 0;
    virtual ScriptResult<void> remove_instance(XfaNodeIndex parent, std::string_view name, std::uint64_t position) = 0;
    virtual ScriptResult<void> set_instances(XfaNodeIndex parent, std::string_view name, std::uint64_t count) = 0;

    virtual ScriptResult<void> record_effect(XfaEffect effect) = 0;
    // Appends a line a script printed to the console (cut to 4,096 characters); a
    // line past the host's limit is counted instead.
    virtual ScriptResult<void> append_console_line(std::string line) = 0;

    // What the run leaves behind, taken once at its end.
    virtual ScriptResult<std::vector<XfaEffect>> take_effects() = 0;
    virtual ScriptResult<std::vector<std::string>> take_console_lines() = 0;
    // The notes on what the host's limits left out or cut.
    virtual ScriptResult<std::vector<std::string>> limit_notes() const = 0;

    // The bytes of what the run keeps for after it (effects, console lines, the node
    // records it changed or added), which count against the run's memory cap.
    virtual std::size_t kept_bytes() const { return 0; }
};

// The form tree of a request, shared read-only by every run it is sent with; each run
// copies what it needs into its own table. No tree reads as one unnamed node.
using XfaFormTree = std::shared_ptr<const XfaInputNode>;

// Builds the host of one run from the request's form tree, the SOM expression of the
// node the script belongs to, and the document information.
using XfaHostFactory =
    std::function<std::unique_ptr<XfaHost>(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info)>;

// The program's host: an XfaScriptHost (zantorel/js/xfa/script_host.hpp).
std::unique_ptr<XfaHost> make_program_xfa_host(XfaFormTree tree, std::string_view current_som, XfaDocumentInfo info);

}  // namespace zantorel::js
