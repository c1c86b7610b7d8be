// FormCalc's way to the XFA form: object names, property reads and assignments,
// method calls, and node lists. Every change goes through a host operation that also
// records an effect.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formcalc/eval.hpp"

namespace zantorel::js {

// The object a bare name stands for when it is not a variable.
ScriptResult<FormCalcValue> formcalc_object_name(FormCalcContext& ctx, const std::string& name);
ScriptResult<FormCalcValue> formcalc_get_property(FormCalcContext& ctx, const FormCalcValue& object,
                                                  std::string_view name);
// `value` has been dereferenced by the evaluator already.
ScriptResult<void> formcalc_set_property(FormCalcContext& ctx, const FormCalcValue& target, std::string_view name,
                                         const FormCalcValue& value);
// A method of an object that is neither Null, a number nor a text.
ScriptResult<FormCalcValue> formcalc_call_method(FormCalcContext& ctx, const FormCalcValue& object,
                                                 std::string_view method, FormCalcArgs args);

// The node indices a value denotes: a Node's own, a List's (nested lists flattened).
std::vector<XfaNodeIndex> formcalc_value_nodes(const FormCalcValue& value);
// Node indices as a value: with `always_list` a List; else Null, a Node or a List by count.
FormCalcValue formcalc_nodes_value(const std::vector<XfaNodeIndex>& nodes, bool always_list);
// Appends a value to a list being read from many nodes; a node already taken is dropped.
ScriptResult<void> formcalc_push_unique(FormCalcContext& ctx, std::vector<FormCalcValue>& list,
                                        std::unordered_set<XfaNodeIndex>& taken, FormCalcValue value);

// ---- node selection

// The nodes a value denotes, each once, in order.
std::vector<XfaNodeIndex> formcalc_unique_nodes(const FormCalcValue& value);
// The nodes an index applies to: for a name, every instance of what it resolves to.
ScriptResult<std::vector<XfaNodeIndex>> formcalc_index_candidates(FormCalcContext& ctx, const FormCalcExpr& object);
ScriptResult<FormCalcValue> formcalc_eval_index(FormCalcContext& ctx, const FormCalcExpr& object,
                                                const IndexSelector& selector);
ScriptResult<FormCalcValue> formcalc_eval_descendant(FormCalcContext& ctx, const FormCalcExpr& object,
                                                     const std::string& name);

}  // namespace zantorel::js
