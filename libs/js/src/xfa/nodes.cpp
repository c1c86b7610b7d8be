// Node proxies: a target that carries the node's index, and the get, has and set
// handlers that read the node's properties from the host's table and write values,
// presence and access through it. Stubs stand for the layout and user-interface
// properties the session does not model.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "document/natives.hpp"
#include "xfa/model.hpp"
#include "zantorel/js/document_script.hpp"

namespace zantorel::js::xfa {

namespace {

constexpr const char* kNodeHandlerKey = "xfaNodeHandler";
constexpr const char* kStubHandlerKey = "xfaStubHandler";

enum class Key {
    NodeIndex,
    RawValue,
    FormattedValue,
    Name,
    SomExpression,
    ClassName,
    InstanceIndex,
    Presence,
    Access,
    IsNull,
    Mandatory,
    Parent,
    Nodes,
    InstanceManager,
    All,
    ResolveNode,
    ResolveNodes,
    Recalculate,
    Remerge,
    NoOp,
    Text,
    Length,
    Stub,
};

const std::unordered_map<std::string_view, Key>& fixed_keys() {
    static const std::unordered_map<std::string_view, Key> keys = [] {
        std::unordered_map<std::string_view, Key> k = {
            {"__xfaNode", Key::NodeIndex},
            {"rawValue", Key::RawValue},
            {"value", Key::RawValue},
            {"formattedValue", Key::FormattedValue},
            {"name", Key::Name},
            {"somExpression", Key::SomExpression},
            {"className", Key::ClassName},
            {"index", Key::InstanceIndex},
            {"instanceIndex", Key::InstanceIndex},
            {"presence", Key::Presence},
            {"access", Key::Access},
            {"isNull", Key::IsNull},
            {"mandatory", Key::Mandatory},
            {"parent", Key::Parent},
            {"nodes", Key::Nodes},
            {"instanceManager", Key::InstanceManager},
            {"all", Key::All},
            {"resolveNode", Key::ResolveNode},
            {"resolveNodes", Key::ResolveNodes},
            {"recalculate", Key::Recalculate},
            {"remerge", Key::Remerge},
            {"toString", Key::Text},
            {"valueOf", Key::Text},
            {"toJSON", Key::Text},
            {"length", Key::Length},
        };
        for (const std::string_view no_op : {"getAttribute", "setAttribute", "execEvent", "execInitialize",
                                             "execCalculate", "execValidate", "getElement", "setElement",
                                             "isPropertySpecified", "loadXML", "saveXML", "clone"})
            k.emplace(no_op, Key::NoOp);
        for (const std::string_view stub :
             {"border", "ui", "font", "caption", "fillColor", "borderColor", "fontColor", "margin", "para", "assist",
              "validate", "format", "items", "bind", "keep", "h", "w", "x", "y", "minH", "maxH", "minW", "maxW",
              "layout", "model", "oneOfChild", "locale", "relevant", "colSpan", "dataNode", "defaultValue",
              "editValue", "selectedIndex", "event", "calculate", "traversal", "extras", "desc"})
            k.emplace(stub, Key::Stub);
        return k;
    }();
    return keys;
}

constexpr std::array<std::string_view, 4> kPresences = {"visible", "hidden", "invisible", "inactive"};
constexpr std::array<std::string_view, 4> kAccesses = {"open", "readOnly", "protected", "nonInteractive"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// What a property read needs of the node, copied out of the host.
struct NodeFacts {
    std::string name;
    std::string som;
    std::string value;
    std::string presence;
    std::string access;
    std::optional<XfaNodeIndex> parent;
    std::uint64_t instance_index = 0;
    XfaNodeKind kind = XfaNodeKind::Subform;
    bool numeric = false;
};

NodeFacts facts_of(const XfaNodeRecord& record) {
    return {record.name,     record.som,    record.value, record.presence, record.access,
            record.parent,   record.instance_index, record.kind, record.numeric};
}

// null for no value; a number for a numeric field whose text reads as one; else the text.
void push_raw_value(duk_context* ctx, const NodeFacts& node) {
    if (node.value.empty()) {
        duk_push_null(ctx);
        return;
    }
    if (node.numeric) {
        if (const std::optional<double> number = field_text_number(node.value)) {
            duk_push_number(ctx, *number);
            return;
        }
    }
    duk::push_text(ctx, node.value);
}

duk_ret_t node_text(duk_context* ctx) {
    duk_push_this(ctx);
    const XfaNodeIndex index = node_index_of(ctx, -1);
    std::string text;
    {
        const ReadHost host = read_host(ctx);
        if (const XfaNodeRecord* record = live_record(ctx, host, index)) text = record->value;
    }
    duk::push_text(ctx, text);
    return 1;
}

template <duk::Native Body>
void push_function(duk_context* ctx, std::string_view name, duk_idx_t nargs, int length) {
    duk::push_native<Body>(ctx, name, nargs, length);
}

// A read of a child by name, or of "_" and a child's name for its instance manager.
duk_ret_t push_child(duk_context* ctx, XfaNodeIndex index, const std::string& key) {
    const bool manager = key.starts_with('_');
    const std::string name = manager ? key.substr(1) : key;
    std::optional<XfaNodeIndex> child;
    {
        const ReadHost host = read_host(ctx);
        child = answer(ctx, host->child_named(index, name));
    }
    if (!child) return 0;
    if (manager) {
        push_instance_manager(ctx, index, name);
    } else {
        push_node(ctx, *child);
    }
    return 1;
}

// The node list of `nodes` (its live children) or of `all` (it and its same-named
// siblings, or itself alone at the root).
std::vector<XfaNodeIndex> listed_nodes(duk_context* ctx, XfaNodeIndex index, const NodeFacts& node, Key key) {
    const ReadHost host = read_host(ctx);
    if (key == Key::All) {
        if (!node.parent) return {index};
        return answer(ctx, host->siblings_named(*node.parent, node.name));
    }
    std::vector<XfaNodeIndex> children;
    if (const XfaNodeRecord* record = live_record(ctx, host, index)) children = record->children;
    std::vector<XfaNodeIndex> live;
    for (const XfaNodeIndex child : children)
        if (live_record(ctx, host, child)) live.push_back(child);
    return live;
}

duk_ret_t node_get(duk_context* ctx) {
    const XfaNodeIndex index = node_index_of(ctx, 0);
    if (duk_is_symbol(ctx, 1)) return 0;
    const std::string key = string_of(ctx, 1);
    std::optional<NodeFacts> found;
    {
        const ReadHost host = read_host(ctx);
        if (const XfaNodeRecord* record = live_record(ctx, host, index)) found = facts_of(*record);
    }
    if (!found) return 0;
    const NodeFacts& node = *found;
    const auto fixed = fixed_keys().find(key);
    if (fixed == fixed_keys().end()) return push_child(ctx, index, key);
    switch (fixed->second) {
        case Key::NodeIndex: duk_push_number(ctx, static_cast<double>(index)); break;
        case Key::RawValue: push_raw_value(ctx, node); break;
        case Key::FormattedValue: duk::push_text(ctx, node.value); break;
        case Key::Name: duk::push_text(ctx, node.name); break;
        case Key::SomExpression: duk::push_text(ctx, node.som); break;
        case Key::ClassName: duk::push_text(ctx, xfa_class_name(node.kind)); break;
        case Key::InstanceIndex: duk_push_number(ctx, static_cast<double>(node.instance_index)); break;
        case Key::Presence: duk::push_text(ctx, node.presence); break;
        case Key::Access: duk::push_text(ctx, node.access); break;
        case Key::IsNull: duk_push_boolean(ctx, node.value.empty()); break;
        case Key::Mandatory: duk::push_text(ctx, "disabled"); break;
        case Key::Parent:
            if (node.parent) {
                push_node(ctx, *node.parent);
            } else {
                duk_push_null(ctx);
            }
            break;
        case Key::Nodes:
        case Key::All: push_node_list(ctx, listed_nodes(ctx, index, node, fixed->second)); break;
        case Key::InstanceManager:
            if (!node.parent) return 0;
            push_instance_manager(ctx, *node.parent, node.name);
            break;
        case Key::ResolveNode: push_resolver(ctx, index, false); break;
        case Key::ResolveNodes: push_resolver(ctx, index, true); break;
        case Key::Recalculate: push_function<host_recalculate>(ctx, "recalculate", 1, 1); break;
        case Key::Remerge: push_function<host_relayout>(ctx, "remerge", 0, 0); break;
        case Key::NoOp: push_function<no_op_native>(ctx, key, 0, 0); break;
        case Key::Text: push_function<node_text>(ctx, key, 0, 0); break;
        case Key::Length: return 0;
        case Key::Stub: push_ui_stub(ctx); break;
    }
    return 1;
}

// Stores a presence or access word and records its effect.
void set_state_word(duk_context* ctx, const WriteHost& host, XfaNodeIndex index, Key key, std::string text) {
    const XfaNodeRecord* record = answer(ctx, host->live_node(index));
    if (!record) return;
    std::string som = record->som;
    if (key == Key::Presence) {
        answer(ctx, host->set_presence(index, text));
        answer(ctx, host->record_effect(XfaEffect::presence_change(std::move(som), std::move(text))));
    } else {
        answer(ctx, host->set_access(index, text));
        answer(ctx, host->record_effect(XfaEffect::access_change(std::move(som), std::move(text))));
    }
}

// Writes go to values (of fields and exclGroups, through the host), presence and
// access (the exact words only); every other write is ignored. The answer is always
// true.
duk_ret_t node_set(duk_context* ctx) {
    const XfaNodeIndex index = node_index_of(ctx, 0);
    if (duk_is_symbol(ctx, 1)) {
        duk_push_true(ctx);
        return 1;
    }
    const std::string key = string_of(ctx, 1);
    std::string text = duk::script_text(ctx, 2);
    const auto fixed = fixed_keys().find(key);
    const Key* kind = fixed == fixed_keys().end() ? nullptr : &fixed->second;
    {
        const WriteHost host = write_host(ctx);
        if (answer(ctx, host->live_node(index)) && kind) {
            if (*kind == Key::RawValue || *kind == Key::FormattedValue) {
                (void)answer(ctx, host->set_value(index, std::move(text)));
            } else if ((*kind == Key::Presence && one_of(kPresences, text)) ||
                       (*kind == Key::Access && one_of(kAccesses, text))) {
                set_state_word(ctx, host, index, *kind, std::move(text));
            }
        }
    }
    count_kept_records(ctx);
    duk_push_true(ctx);
    return 1;
}

duk_ret_t ui_stub_get(duk_context* ctx) {
    if (duk_is_symbol(ctx, 1)) return 0;
    const std::string key = string_of(ctx, 1);
    if (key == "value" || key == "valueOf" || key == "toString") {
        duk_push_string(ctx, "");
    } else {
        push_ui_stub(ctx);
    }
    return 1;
}

void make_node_handler(duk_context* ctx) {
    duk_push_object(ctx);
    duk::define_method<node_get>(ctx, -1, "get", 3, 3, duk::kAll);
    duk::define_method<always_true>(ctx, -1, "has", 2, 2, duk::kAll);
    duk::define_method<node_set>(ctx, -1, "set", 4, 4, duk::kAll);
}

void make_stub_handler(duk_context* ctx) {
    duk_push_object(ctx);
    duk::define_method<ui_stub_get>(ctx, -1, "get", 3, 3, duk::kAll);
    duk::define_method<always_true>(ctx, -1, "set", 4, 4, duk::kAll);
}

}  // namespace

ReadHost read_host(duk_context* ctx) {
    HostCell* cell = duk::find_host_data<HostCell>(ctx);
    if (!cell) duk::throw_type_error(ctx, kHostNotSetUp);
    auto borrowed = cell->borrow();
    if (!borrowed) duk::throw_type_error(ctx, "the XFA script host is busy");
    return ReadHost(std::move(*borrowed));
}

WriteHost write_host(duk_context* ctx) {
    duk::refuse_past_cap(ctx);
    HostCell* cell = duk::find_host_data<HostCell>(ctx);
    if (!cell) duk::throw_type_error(ctx, kHostNotSetUp);
    auto borrowed = cell->borrow_mut();
    if (!borrowed) duk::throw_type_error(ctx, "the XFA script host is busy");
    return WriteHost(std::move(*borrowed));
}

void count_kept_records(duk_context* ctx, duk::NativeMemory& held) {
    std::size_t kept = 0;
    {
        const ReadHost host = read_host(ctx);
        kept = host->kept_bytes();
    }
    duk::count_host_records(ctx, kept, held);
}

void count_kept_records(duk_context* ctx) {
    duk::NativeMemory held(ctx);
    count_kept_records(ctx, held);
}

const XfaNodeRecord* live_record(duk_context* ctx, const ReadHost& host, XfaNodeIndex index) {
    return answer(ctx, host->live_node(index));
}

std::string string_of(duk_context* ctx, duk_idx_t index) {
    duk_dup(ctx, index);
    duk_to_string(ctx, -1);
    std::string text = duk::string_at(ctx, -1);
    duk_pop(ctx);
    return text;
}

XfaNodeIndex node_index_of(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index)) duk::throw_type_error(ctx, kNotANode);
    duk_get_prop_string(ctx, index, "__xfaNode");
    const double number = duk_to_number(ctx, -1);
    duk_pop(ctx);
    const std::optional<std::uint64_t> node = script_count(number);
    if (!node) duk::throw_type_error(ctx, kNotANode);
    return *node;
}

duk_ret_t always_true(duk_context* ctx) {
    duk_push_true(ctx);
    return 1;
}

void push_node(duk_context* ctx, XfaNodeIndex index) {
    duk_push_object(ctx);
    duk_push_number(ctx, static_cast<double>(index));
    duk::define_value(ctx, -2, "__xfaNode", duk::Attributes::None);
    duk::push_shared_object(ctx, kNodeHandlerKey, make_node_handler);
    duk_push_proxy(ctx, 0);
}

void push_ui_stub(duk_context* ctx) {
    duk_push_object(ctx);
    duk::push_shared_object(ctx, kStubHandlerKey, make_stub_handler);
    duk_push_proxy(ctx, 0);
}

}  // namespace zantorel::js::xfa
