#include "formcalc/objects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "formcalc/builtins.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

using K = FormCalcValueKind;

// Node properties that exist in XFA but are not modelled: they read as empty.
constexpr std::array<std::string_view, 38> kUnmodelledProperties = {
    "border",   "ui",       "font",       "caption",  "fillColor",     "borderColor", "fontColor",    "margin",
    "para",     "assist",   "validate",   "format",   "items",         "bind",        "keep",         "h",
    "w",        "x",        "y",          "minH",     "maxH",          "minW",        "maxW",         "layout",
    "model",    "oneOfChild", "locale",   "relevant", "colSpan",       "dataNode",    "defaultValue", "editValue",
    "selectedIndex", "event", "calculate", "traversal", "extras",      "desc"};

constexpr std::array<std::string_view, 4> kPresences = {"hidden", "visible", "inactive", "invisible"};
constexpr std::array<std::string_view, 4> kAccesses = {"open", "readOnly", "protected", "nonInteractive"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

FormCalcValue unsupported() { return FormCalcValue::object(K::Unsupported); }

FormCalcValue nodes_or_single(const std::vector<XfaNodeIndex>& nodes) { return formcalc_nodes_value(nodes, false); }

// The node table's root, after asking the host that it can answer at all.
ScriptResult<FormCalcValue> root_node(FormCalcContext& ctx) {
    FC_CHECK(ctx.host.node_count());
    return FormCalcValue::of_node(0);
}

ScriptResult<FormCalcValue> record_node(FormCalcContext& ctx) {
    FC_TRY(count, ctx.host.node_count());
    FC_TRY(node1, ctx.host.live_node(1));
    return FormCalcValue::of_node(count >= 2 && node1 ? 1 : 0);
}

ScriptResult<FormCalcValue> current_node(FormCalcContext& ctx) {
    FC_TRY(current, ctx.host.current_node());
    return FormCalcValue::of_node(current);
}

// ---- property reads

ScriptResult<FormCalcValue> node_property(FormCalcContext& ctx, XfaNodeIndex index, std::string_view name) {
    FC_TRY(found, ctx.host.live_node(index));
    if (!found) return FormCalcValue::null();
    const XfaNodeRecord& node = *found;
    if (name == "rawValue" || name == "value" || name == "formattedValue") return formcalc_node_value(node);
    if (name == "name") return FormCalcValue::of_text(node.name);
    if (name == "somExpression") return FormCalcValue::of_text(node.som);
    if (name == "className") return FormCalcValue::of_text(std::string(xfa_class_name(node.kind)));
    if (name == "index" || name == "instanceIndex")
        return FormCalcValue::of_number(static_cast<double>(node.instance_index));
    if (name == "presence") return FormCalcValue::of_text(node.presence);
    if (name == "access") return FormCalcValue::of_text(node.access);
    if (name == "isNull") return FormCalcValue::of_bool(node.value.empty());
    if (name == "mandatory") return FormCalcValue::of_text("disabled");
    if (name == "parent") return node.parent ? FormCalcValue::of_node(*node.parent) : FormCalcValue::null();
    if (name == "nodes") {
        std::vector<XfaNodeIndex> live;
        const std::vector<XfaNodeIndex> children = node.children;
        for (const XfaNodeIndex child : children) {
            FC_TRY(record, ctx.host.live_node(child));
            if (record) live.push_back(child);
        }
        return formcalc_nodes_value(live, true);
    }
    if (name == "instanceManager")
        return node.parent ? FormCalcValue::instance_manager(node.name, *node.parent) : FormCalcValue::null();
    if (name == "all") {
        if (!node.parent) return FormCalcValue::of_node(index);
        const XfaNodeIndex parent = *node.parent;
        FC_TRY(siblings, ctx.host.siblings_named(parent, std::string(node.name)));
        return formcalc_nodes_value(siblings, true);
    }
    if (one_of(kUnmodelledProperties, name)) return unsupported();
    if (name.starts_with("_")) {
        const std::string rest(name.substr(1));
        FC_TRY(child, ctx.host.child_named(index, rest));
        return child ? FormCalcValue::instance_manager(rest, index) : FormCalcValue::null();
    }
    FC_TRY(children, ctx.host.siblings_named(index, name));
    return nodes_or_single(children);
}

ScriptResult<FormCalcValue> list_property(FormCalcContext& ctx, const FormCalcValue& list, std::string_view name) {
    std::vector<FormCalcValue> out;
    std::unordered_set<XfaNodeIndex> taken;
    for (const FormCalcValue& element : list.list) {
        FC_TRY(value, formcalc_get_property(ctx, element, name));
        if (value.is(K::Null)) continue;
        if (value.is(K::List)) {
            for (FormCalcValue& item : value.list) FC_CHECK(formcalc_push_unique(ctx, out, taken, std::move(item)));
        } else {
            FC_CHECK(formcalc_push_unique(ctx, out, taken, std::move(value)));
        }
    }
    if (out.empty()) return FormCalcValue::null();
    if (out.size() == 1) return std::move(out.front());
    return FormCalcValue::of_list(std::move(out));
}

ScriptResult<FormCalcValue> host_property(FormCalcContext& ctx, std::string_view name) {
    const std::string key = base::ascii_lower(name);
    if (key == "name") return FormCalcValue::of_text("Acrobat");
    if (key == "apptype") return FormCalcValue::of_text("Exchange-Pro");
    if (key == "version") return FormCalcValue::of_text("11");
    if (key == "variation") return FormCalcValue::of_text("Full");
    if (key == "language") return FormCalcValue::of_text("en");
    if (key == "platform") return FormCalcValue::of_text("WIN");
    if (key == "calculationsenabled" || key == "validationsenabled") return FormCalcValue::of_number(1);
    if (key == "title" || key == "currentpage" || key == "numpages") {
        FC_TRY(info, ctx.host.document_info());
        if (key == "title") return FormCalcValue::of_text(info.title);
        return FormCalcValue::of_number(static_cast<double>(key == "currentpage" ? info.current_page : info.page_count));
    }
    return unsupported();
}

ScriptResult<FormCalcValue> event_property(FormCalcContext& ctx, std::string_view name) {
    const std::string key = base::ascii_lower(name);
    if (key == "name") return FormCalcValue::of_text(ctx.event.name);
    if (key == "newtext" || key == "fulltext") return FormCalcValue::of_text(ctx.event.new_text);
    if (key == "prevtext") return FormCalcValue::of_text(ctx.event.previous_text);
    if (key == "change") return FormCalcValue::of_text({});
    if (key == "target") return current_node(ctx);
    constexpr std::array<std::string_view, 8> kZeros = {"selstart", "selend",   "cancelaction", "reenter",
                                                        "shift",    "modifier", "keydown",      "commitkey"};
    if (one_of(kZeros, key)) return FormCalcValue::of_number(0);
    return unsupported();
}

ScriptResult<FormCalcValue> xfa_property(FormCalcContext& ctx, std::string_view name) {
    const std::string key = base::ascii_lower(name);
    if (key == "form" || key == "datasets" || key == "data") return root_node(ctx);
    if (key == "record") return record_node(ctx);
    if (key == "host") return FormCalcValue::object(K::Host);
    if (key == "layout") return FormCalcValue::object(K::Layout);
    if (key == "event") return FormCalcValue::object(K::Event);
    return unsupported();
}

ScriptResult<FormCalcValue> instance_manager_property(FormCalcContext& ctx, const FormCalcValue& manager,
                                                      std::string_view name) {
    const std::string key = base::ascii_lower(name);
    if (key == "classname") return FormCalcValue::of_text("instanceManager");
    if (key != "count" && key != "min" && key != "max") return unsupported();
    FC_TRY(instances, ctx.host.siblings_named(manager.node, manager.text));
    if (key == "count") return FormCalcValue::of_number(static_cast<double>(instances.size()));
    const XfaNodeRecord* first = nullptr;
    if (!instances.empty()) {
        FC_TRY(record, ctx.host.live_node(instances.front()));
        first = record;
    }
    if (key == "min") return FormCalcValue::of_number(first ? static_cast<double>(first->min_occurrence) : 0);
    if (!first || !first->max_occurrence) return FormCalcValue::of_number(-1);
    return FormCalcValue::of_number(static_cast<double>(*first->max_occurrence));
}

// ---- assignments

ScriptResult<void> set_node_property(FormCalcContext& ctx, XfaNodeIndex index, std::string_view name,
                                     const FormCalcValue& value) {
    FC_TRY(found, ctx.host.live_node(index));
    if (!found) return {};
    const std::string som = found->som;
    if (name == "rawValue" || name == "value" || name == "formattedValue") {
        FC_TRY(stored, ctx.host.set_value(index, formcalc_to_text(ctx, value)));
        if (!stored) return script_error((som.empty() ? std::string("the form") : som) + " is not a field");
        return {};
    }
    if (name == "presence" || name == "access") {
        std::string text = formcalc_to_text(ctx, value);
        const bool presence = name == "presence";
        if (!(presence ? one_of(kPresences, text) : one_of(kAccesses, text))) return {};
        if (presence) {
            FC_CHECK(ctx.host.set_presence(index, text));
            return ctx.host.record_effect(XfaEffect::presence_change(som, std::move(text)));
        }
        FC_CHECK(ctx.host.set_access(index, text));
        return ctx.host.record_effect(XfaEffect::access_change(som, std::move(text)));
    }
    if (name.starts_with("_")) {
        const std::string rest(name.substr(1));
        FC_TRY(child, ctx.host.child_named(index, rest));
        if (!child) return {};
        return formcalc_set_property(ctx, FormCalcValue::instance_manager(rest, index), "count", value);
    }
    FC_TRY(children, ctx.host.children_named(index, name));
    if (children.empty()) return script_error(som + " has no " + std::string(name) + " to assign to");
    for (const XfaNodeIndex child : children) FC_CHECK(set_node_property(ctx, child, "rawValue", value));
    return {};
}

// ---- methods

ScriptResult<FormCalcValue> node_method(FormCalcContext& ctx, const FormCalcValue& object, const std::string& method,
                                        FormCalcArgs args) {
    if (method == "resolvenode" || method == "resolvenodes") {
        FC_TRY(expression, formcalc_arg_text(ctx, args, 0));
        XfaNodeIndex start = object.node;
        if (object.is(K::Xfa)) {
            FC_TRY(current, ctx.host.current_node());
            start = current;
        }
        FC_TRY(nodes, ctx.host.resolve_som(start, expression));
        return formcalc_nodes_value(nodes, method == "resolvenodes");
    }
    if (method == "recalculate" || method == "remerge") {
        FC_CHECK(ctx.host.record_effect(
            XfaEffect::plain(method == "recalculate" ? XfaEffectKind::Recalculate : XfaEffectKind::Relayout)));
    }
    return FormCalcValue::null();
}

// The target of setFocus: a node's SOM expression, or the text itself.
ScriptResult<std::string> focus_target(FormCalcContext& ctx, FormCalcArgs args) {
    if (args.empty()) return std::string();
    FC_TRY(value, formcalc_eval_expr(ctx, *args[0]));
    const std::vector<XfaNodeIndex> nodes = formcalc_value_nodes(value);
    if (!nodes.empty()) {
        FC_TRY(first, ctx.host.live_node(nodes.front()));
        return first ? first->som : std::string();
    }
    std::string text = formcalc_to_text(ctx, value);
    FC_TRY(current, ctx.host.current_node());
    FC_TRY(found, ctx.host.resolve_som(current, text));
    for (const XfaNodeIndex n : found) {
        FC_TRY(record, ctx.host.live_node(n));
        if (record) return record->som;
    }
    return text;
}

ScriptResult<FormCalcValue> host_method(FormCalcContext& ctx, const std::string& method, FormCalcArgs args) {
    if (method == "beep" || method == "print") {
        FC_CHECK(ctx.host.record_effect(XfaEffect::plain(method == "beep" ? XfaEffectKind::Beep : XfaEffectKind::Print)));
    } else if (method == "messagebox") {
        FC_TRY(text, formcalc_arg_text(ctx, args, 0));
        FC_CHECK(ctx.host.record_effect(XfaEffect::message(std::move(text))));
        return FormCalcValue::of_number(1);
    } else if (method == "gotourl") {
        // Only recorded: whoever carries it out goes through the link prompt.
        FC_TRY(address, formcalc_arg_text(ctx, args, 0));
        FC_CHECK(ctx.host.record_effect(XfaEffect::open_url(std::move(address))));
    } else if (method == "resetdata") {
        std::vector<std::string> targets;
        if (!args.empty()) {
            FC_TRY(text, formcalc_arg_text(ctx, args, 0));
            for (const std::string_view part : base::split_at_any(text, ",")) {
                const std::string_view trimmed = base::trim_white_space(part);
                if (!trimmed.empty()) targets.emplace_back(trimmed);
            }
        }
        FC_CHECK(ctx.host.record_effect(XfaEffect::reset_data(std::move(targets))));
    } else if (method == "setfocus") {
        FC_TRY(target, focus_target(ctx, args));
        FC_CHECK(ctx.host.record_effect(XfaEffect::focus(std::move(target))));
    }
    return FormCalcValue::null();
}

ScriptResult<FormCalcValue> layout_method(FormCalcContext& ctx, const std::string& method) {
    if (method == "relayout" || method == "relayoutpagearea") {
        FC_CHECK(ctx.host.record_effect(XfaEffect::plain(XfaEffectKind::Relayout)));
        return FormCalcValue::null();
    }
    if (method != "page" && method != "abspage" && method != "pagecount" && method != "abspagecount")
        return FormCalcValue::of_number(0);
    FC_TRY(info, ctx.host.document_info());
    if (method == "page") return FormCalcValue::of_number(static_cast<double>(info.current_page) + 1);
    if (method == "abspage") return FormCalcValue::of_number(static_cast<double>(info.current_page));
    return FormCalcValue::of_number(static_cast<double>(info.page_count));
}

ScriptResult<FormCalcValue> instance_manager_method(FormCalcContext& ctx, const FormCalcValue& manager,
                                                    const std::string& method, FormCalcArgs args) {
    if (method == "addinstance" || method == "insertinstance") {
        FC_TRY(added, ctx.host.add_instance(manager.node, manager.text));
        return added ? FormCalcValue::of_node(*added) : FormCalcValue::null();
    }
    if (method == "removeinstance" || method == "setinstances") {
        FC_TRY(number, formcalc_arg_number(ctx, args, 0));
        const std::optional<std::uint64_t> count = script_count(number);
        if (!count) return FormCalcValue::null();
        if (method == "removeinstance") {
            FC_CHECK(ctx.host.remove_instance(manager.node, manager.text, *count));
        } else {
            FC_CHECK(ctx.host.set_instances(manager.node, manager.text, *count));
        }
    }
    return FormCalcValue::null();
}

// Adds one batch of nodes to a candidate list, then charges its step.
ScriptResult<void> add_candidates(FormCalcContext& ctx, std::vector<XfaNodeIndex>& list,
                                  std::unordered_set<XfaNodeIndex>& taken, const std::vector<XfaNodeIndex>& batch) {
    for (const XfaNodeIndex n : batch)
        if (taken.insert(n).second) list.push_back(n);
    if (list.size() > kMaxFormCalcListValues) return script_error(std::string(kListTooLong));
    return ctx.charge_steps(1);
}

// The position of the first candidate that is the current node or one of its
// ancestors, 0 when none is.
ScriptResult<std::uint64_t> relative_base(FormCalcContext& ctx, const std::vector<XfaNodeIndex>& candidates) {
    FC_TRY(current, ctx.host.current_node());
    std::unordered_set<XfaNodeIndex> line{current};
    XfaNodeIndex at = current;
    for (int step = 0; step < 63; ++step) {
        FC_TRY(record, ctx.host.live_node(at));
        if (!record || !record->parent) break;
        at = *record->parent;
        line.insert(at);
    }
    for (std::size_t p = 0; p < candidates.size(); ++p)
        if (line.contains(candidates[p])) return p;
    return 0;
}

}  // namespace

// ---- object names

ScriptResult<FormCalcValue> formcalc_object_name(FormCalcContext& ctx, const std::string& name) {
    const std::string key = base::ascii_lower(name);
    if (key == "$" || key == "this") return current_node(ctx);
    if (key == "$host") return FormCalcValue::object(K::Host);
    if (key == "$layout") return FormCalcValue::object(K::Layout);
    if (key == "$event") return FormCalcValue::object(K::Event);
    if (key == "$form" || key == "$data" || key == "$dataset" || key == "$datasets") return root_node(ctx);
    if (key == "$record") return record_node(ctx);
    if (key == "$template" || key == "$xfa" || key == "xfa") return FormCalcValue::object(K::Xfa);
    FC_TRY(current, ctx.host.current_node());
    if (name.starts_with("_")) {
        const std::string rest = name.substr(1);
        FC_TRY(found, ctx.host.resolve_som(current, rest));
        if (!found.empty()) {
            FC_TRY(first, ctx.host.live_node(found.front()));
            if (first && first->parent) return FormCalcValue::instance_manager(rest, *first->parent);
        }
        return script_error("unknown instance manager _" + rest);
    }
    FC_TRY(found, ctx.host.resolve_som(current, name));
    if (found.empty()) return script_error("unknown name " + name);
    return nodes_or_single(found);
}

ScriptResult<FormCalcValue> formcalc_get_property(FormCalcContext& ctx, const FormCalcValue& object,
                                                  std::string_view name) {
    switch (object.kind) {
        case K::Null: return script_error("no object to take " + std::string(name) + " from");
        case K::Number:
        case K::String: return script_error(formcalc_to_text(ctx, object) + " has no property " + std::string(name));
        case K::Node: return node_property(ctx, object.node, name);
        case K::List: return list_property(ctx, object, name);
        case K::Host: return host_property(ctx, name);
        case K::Event: return event_property(ctx, name);
        case K::Xfa: return xfa_property(ctx, name);
        case K::InstanceManager: return instance_manager_property(ctx, object, name);
        case K::Layout:
        case K::Unsupported: break;
    }
    return unsupported();
}

ScriptResult<void> formcalc_set_property(FormCalcContext& ctx, const FormCalcValue& target, std::string_view name,
                                         const FormCalcValue& value) {
    switch (target.kind) {
        case K::Node: return set_node_property(ctx, target.node, name, value);
        case K::List:
            for (const FormCalcValue& element : target.list) FC_CHECK(formcalc_set_property(ctx, element, name, value));
            return {};
        case K::InstanceManager: {
            if (base::ascii_lower(name) != "count") return {};
            const std::optional<std::uint64_t> count = script_count(formcalc_to_number(ctx, value));
            if (!count) return {};
            return ctx.host.set_instances(target.node, target.text, *count);
        }
        default: return {};
    }
}

ScriptResult<FormCalcValue> formcalc_call_method(FormCalcContext& ctx, const FormCalcValue& object,
                                                 std::string_view method, FormCalcArgs args) {
    const std::string key = base::ascii_lower(method);
    switch (object.kind) {
        case K::Null: return script_error("no object to call " + std::string(method) + " on");
        case K::Number:
        case K::String: return script_error(formcalc_to_text(ctx, object) + " has no method " + std::string(method));
        case K::Node:
        case K::Xfa: return node_method(ctx, object, key, args);
        case K::Host: return host_method(ctx, key, args);
        case K::Layout: return layout_method(ctx, key);
        case K::InstanceManager: return instance_manager_method(ctx, object, key, args);
        case K::List:
        case K::Event:
        case K::Unsupported: break;
    }
    return FormCalcValue::null();
}

// ---- node lists

std::vector<XfaNodeIndex> formcalc_value_nodes(const FormCalcValue& value) {
    std::vector<XfaNodeIndex> out;
    if (value.is(K::Node)) out.push_back(value.node);
    if (value.is(K::List)) {
        for (const FormCalcValue& item : value.list) {
            const std::vector<XfaNodeIndex> inner = formcalc_value_nodes(item);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

FormCalcValue formcalc_nodes_value(const std::vector<XfaNodeIndex>& nodes, bool always_list) {
    if (!always_list && nodes.empty()) return FormCalcValue::null();
    if (!always_list && nodes.size() == 1) return FormCalcValue::of_node(nodes.front());
    std::vector<FormCalcValue> items;
    items.reserve(nodes.size());
    for (const XfaNodeIndex n : nodes) items.push_back(FormCalcValue::of_node(n));
    return FormCalcValue::of_list(std::move(items));
}

ScriptResult<void> formcalc_push_unique(FormCalcContext& ctx, std::vector<FormCalcValue>& list,
                                        std::unordered_set<XfaNodeIndex>& taken, FormCalcValue value) {
    if (value.is(K::Node) && !taken.insert(value.node).second) return {};
    list.push_back(std::move(value));
    if (list.size() > kMaxFormCalcListValues) return script_error(std::string(kListTooLong));
    return ctx.charge_steps(1);
}

std::vector<XfaNodeIndex> formcalc_unique_nodes(const FormCalcValue& value) {
    std::vector<XfaNodeIndex> out;
    std::unordered_set<XfaNodeIndex> seen;
    for (const XfaNodeIndex n : formcalc_value_nodes(value))
        if (seen.insert(n).second) out.push_back(n);
    return out;
}

// ---- node selection

ScriptResult<std::vector<XfaNodeIndex>> formcalc_index_candidates(FormCalcContext& ctx, const FormCalcExpr& object) {
    std::vector<XfaNodeIndex> list;
    std::unordered_set<XfaNodeIndex> taken;
    if (const auto* name = std::get_if<FormCalcExpr::Name>(&object.node);
        name && !formcalc_find_var(ctx, name->name) && !name->name.starts_with("$") &&
        base::ascii_lower(name->name) != "xfa") {
        FC_TRY(current, ctx.host.current_node());
        FC_TRY(resolved, ctx.host.resolve_som(current, name->name));
        for (const XfaNodeIndex r : resolved) {
            FC_TRY(record, ctx.host.live_node(r));
            if (record && record->parent) {
                const XfaNodeIndex parent = *record->parent;
                FC_TRY(instances, ctx.host.children_named(parent, std::string(record->name)));
                FC_CHECK(add_candidates(ctx, list, taken, instances));
            } else {
                FC_CHECK(add_candidates(ctx, list, taken, {r}));
            }
        }
        return list;
    }
    if (const auto* member = std::get_if<FormCalcExpr::Member>(&object.node)) {
        FC_TRY(value, formcalc_eval_expr(ctx, *member->object));
        for (const XfaNodeIndex n : formcalc_unique_nodes(value)) {
            FC_TRY(children, ctx.host.children_named(n, member->name));
            FC_CHECK(add_candidates(ctx, list, taken, children));
        }
        if (list.empty()) {
            FC_TRY(property, formcalc_get_property(ctx, value, member->name));
            FC_CHECK(add_candidates(ctx, list, taken, formcalc_unique_nodes(property)));
        }
        return list;
    }
    if (const auto* descendant = std::get_if<FormCalcExpr::Descendant>(&object.node)) {
        FC_TRY(value, formcalc_eval_expr(ctx, *descendant->object));
        for (const XfaNodeIndex n : formcalc_unique_nodes(value)) {
            FC_TRY(found, ctx.host.find_named_descendants(n, descendant->name));
            FC_CHECK(add_candidates(ctx, list, taken, found));
        }
        return list;
    }
    FC_TRY(value, formcalc_eval_expr(ctx, object));
    FC_CHECK(add_candidates(ctx, list, taken, formcalc_unique_nodes(value)));
    return list;
}

ScriptResult<FormCalcValue> formcalc_eval_index(FormCalcContext& ctx, const FormCalcExpr& object,
                                                const IndexSelector& selector) {
    FC_TRY(candidates, formcalc_index_candidates(ctx, object));
    if (std::holds_alternative<IndexSelector::All>(selector.selector)) return formcalc_nodes_value(candidates, true);
    if (const auto* at = std::get_if<IndexSelector::At>(&selector.selector)) {
        FC_TRY(index, formcalc_eval_expr(ctx, *at->index));
        const std::optional<std::uint64_t> position = script_count(formcalc_to_number(ctx, index));
        if (!position || *position >= candidates.size()) return FormCalcValue::null();
        return FormCalcValue::of_node(candidates[*position]);
    }
    const std::int64_t offset = std::get<IndexSelector::Relative>(selector.selector).offset;
    FC_TRY(base_position, relative_base(ctx, candidates));
    // Offsets stay below 1,000,000 in magnitude, so this cannot overflow.
    const std::int64_t position = static_cast<std::int64_t>(base_position) + offset;
    if (position < 0 || static_cast<std::uint64_t>(position) >= candidates.size()) return FormCalcValue::null();
    return FormCalcValue::of_node(candidates[static_cast<std::size_t>(position)]);
}

ScriptResult<FormCalcValue> formcalc_eval_descendant(FormCalcContext& ctx, const FormCalcExpr& object,
                                                     const std::string& name) {
    FC_TRY(value, formcalc_eval_expr(ctx, object));
    std::vector<XfaNodeIndex> list;
    std::unordered_set<XfaNodeIndex> taken;
    for (const XfaNodeIndex n : formcalc_unique_nodes(value)) {
        FC_TRY(found, ctx.host.find_named_descendants(n, name));
        FC_CHECK(add_candidates(ctx, list, taken, found));
    }
    return formcalc_nodes_value(list, false);
}

}  // namespace zantorel::js
