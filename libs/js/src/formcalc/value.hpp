// FormCalc values and the fixed rules by which any value reads as a number, a text or
// a truth value. No conversion fails. A Node value names a node of the run's host by
// its index and reads the node when it is needed, so it always sees the node's
// current value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zantorel/js/script_error.hpp"
#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js {

class FormCalcContext;

enum class FormCalcValueKind : std::uint8_t {
    Null,
    Number,
    String,
    Node,
    List,
    Host,             // $host, xfa.host
    Layout,           // $layout
    Event,            // $event
    Xfa,              // xfa, $xfa, $template
    InstanceManager,  // "_name": the name without the underscore, and the parent node
    Unsupported,      // an object the interpreter does not model
};

struct FormCalcValue {
    FormCalcValueKind kind = FormCalcValueKind::Null;
    double number = 0;                // Number
    std::string text;                 // String; the name of an InstanceManager
    XfaNodeIndex node = 0;            // Node; the parent of an InstanceManager
    std::vector<FormCalcValue> list;  // List

    static FormCalcValue null() { return {}; }
    static FormCalcValue of_number(double n) { return {FormCalcValueKind::Number, n, {}, 0, {}}; }
    static FormCalcValue of_text(std::string s) { return {FormCalcValueKind::String, 0, std::move(s), 0, {}}; }
    static FormCalcValue of_node(XfaNodeIndex index) { return {FormCalcValueKind::Node, 0, {}, index, {}}; }
    static FormCalcValue of_list(std::vector<FormCalcValue> items) {
        return {FormCalcValueKind::List, 0, {}, 0, std::move(items)};
    }
    static FormCalcValue object(FormCalcValueKind kind) { return {kind, 0, {}, 0, {}}; }
    static FormCalcValue instance_manager(std::string name, XfaNodeIndex parent) {
        return {FormCalcValueKind::InstanceManager, 0, std::move(name), parent, {}};
    }
    static FormCalcValue of_bool(bool b) { return of_number(b ? 1 : 0); }

    bool is(FormCalcValueKind k) const { return kind == k; }
};

double formcalc_to_number(const FormCalcContext& ctx, const FormCalcValue& value);
std::string formcalc_to_text(const FormCalcContext& ctx, const FormCalcValue& value);
bool formcalc_to_bool(const FormCalcContext& ctx, const FormCalcValue& value);
bool formcalc_is_null(const FormCalcContext& ctx, const FormCalcValue& value);
// Nodes become their values (Null without one), lists item by item.
FormCalcValue formcalc_deref(const FormCalcContext& ctx, FormCalcValue value);
// One step per 256 bytes of the texts and node values the value holds, with 16
// bytes for every list item.
std::uint64_t formcalc_value_cost(const FormCalcContext& ctx, const FormCalcValue& value);
// A value about to be used as an operand: its cost charged, then dereferenced.
ScriptResult<FormCalcValue> formcalc_operand(FormCalcContext& ctx, FormCalcValue value);

// The value of a node read as FormCalc reads it: none for a missing node or an empty
// value; a number for a numeric node whose text starts with one; else its text.
FormCalcValue formcalc_node_value(const XfaNodeRecord& node);

}  // namespace zantorel::js
