#include "formcalc/value.hpp"

#include <cmath>

#include "formcalc/context.hpp"
#include "formcalc/numbers.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::js {

namespace {

using K = FormCalcValueKind;

// The value of the node at an index; Null when it is missing or has none.
FormCalcValue node_value_at(const FormCalcContext& ctx, XfaNodeIndex index) {
    const XfaNodeRecord* node = ctx.live_node(index);
    return node ? formcalc_node_value(*node) : FormCalcValue::null();
}

void add_cost(const FormCalcContext& ctx, const FormCalcValue& value, std::uint64_t& bytes) {
    switch (value.kind) {
        case K::String: bytes = base::saturating_add(bytes, value.text.size()); break;
        case K::Node:
            if (const XfaNodeRecord* node = ctx.live_node(value.node)) bytes = base::saturating_add(bytes, node->value.size());
            break;
        case K::List:
            for (const FormCalcValue& item : value.list) {
                bytes = base::saturating_add(bytes, 16);
                add_cost(ctx, item, bytes);
            }
            break;
        default: break;
    }
}

}  // namespace

void FormCalcItems::release() { items_.reset(); }

FormCalcValue formcalc_node_value(const XfaNodeRecord& node) {
    if (node.value.empty()) return FormCalcValue::null();
    if (node.numeric) {
        if (const auto n = parse_leading_number(node.value)) return FormCalcValue::of_number(*n);
    }
    return FormCalcValue::of_text(node.value);
}

double formcalc_to_number(const FormCalcContext& ctx, const FormCalcValue& value) {
    switch (value.kind) {
        case K::Number: return value.number;
        case K::String: return parse_leading_number(value.text).value_or(0);
        case K::Node: {
            const FormCalcValue v = node_value_at(ctx, value.node);
            return v.is(K::Null) ? 0 : formcalc_to_number(ctx, v);
        }
        case K::List: return value.list.empty() ? 0 : formcalc_to_number(ctx, value.list.front());
        default: return 0;
    }
}

std::string formcalc_to_text(const FormCalcContext& ctx, const FormCalcValue& value) {
    switch (value.kind) {
        case K::Null: return {};
        case K::Number: return formcalc_number_text(value.number);
        case K::String: return value.text;
        case K::Node: return formcalc_to_text(ctx, node_value_at(ctx, value.node));
        case K::List: return value.list.empty() ? std::string() : formcalc_to_text(ctx, value.list.front());
        case K::Host: return "host";
        case K::Layout: return "layout";
        case K::Event: return "event";
        case K::Xfa: return "xfa";
        case K::InstanceManager: return "instanceManager";
        case K::Unsupported: break;
    }
    return {};
}

bool formcalc_to_bool(const FormCalcContext& ctx, const FormCalcValue& value) {
    switch (value.kind) {
        case K::Null: return false;
        case K::Number: return value.number != 0 && !std::isnan(value.number);
        case K::String: {
            const auto n = parse_leading_number(value.text);
            return n && *n != 0;
        }
        case K::Node: return formcalc_to_bool(ctx, node_value_at(ctx, value.node));
        case K::List: return !value.list.empty();
        default: return true;
    }
}

bool formcalc_is_null(const FormCalcContext& ctx, const FormCalcValue& value) {
    switch (value.kind) {
        case K::Null: return true;
        case K::List: return value.list.empty();
        case K::Node: {
            const XfaNodeRecord* node = ctx.live_node(value.node);
            return !node || node->value.empty();
        }
        default: return false;
    }
}

FormCalcValue formcalc_deref_nodes(const FormCalcContext& ctx, FormCalcValue value) {
    if (value.is(K::Node)) return node_value_at(ctx, value.node);
    if (value.is(K::List)) {
        for (FormCalcValue& item : value.list) item = formcalc_deref(ctx, std::move(item));
    }
    return value;
}

std::uint64_t formcalc_sized_value_cost(const FormCalcContext& ctx, const FormCalcValue& value) {
    std::uint64_t bytes = 0;
    add_cost(ctx, value, bytes);
    return bytes / 256;
}

ScriptResult<FormCalcValue> formcalc_operand(FormCalcContext& ctx, FormCalcValue value) {
    if (auto charged = ctx.charge_steps(formcalc_value_cost(ctx, value)); !charged)
        return std::unexpected(std::move(charged.error()));
    return formcalc_deref(ctx, std::move(value));
}

}  // namespace zantorel::js
