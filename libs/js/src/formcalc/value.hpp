// FormCalc values and the fixed rules by which any value reads as a number, a text or
// a truth value. No conversion fails. A Node value names a node of the run's host by
// its index and reads the node when it is needed, so it always sees the node's
// current value.
#pragma once

#include <cstdint>
#include <memory>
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

struct FormCalcValue;

// The items of a List. Values other than lists carry none, and then this holds no
// storage at all, which keeps the values that most expressions make small.
class FormCalcItems {
public:
    FormCalcItems() = default;
    explicit FormCalcItems(std::vector<FormCalcValue> items);
    FormCalcItems(const FormCalcItems& other);
    FormCalcItems(FormCalcItems&&) noexcept = default;
    FormCalcItems& operator=(const FormCalcItems& other);
    FormCalcItems& operator=(FormCalcItems&&) noexcept = default;
    ~FormCalcItems();  // below, once FormCalcValue is complete

    bool empty() const;
    std::size_t size() const;
    std::size_t capacity() const;  // the items there is room for, 0 without storage
    const FormCalcValue& front() const;
    FormCalcValue* begin();
    FormCalcValue* end();
    const FormCalcValue* begin() const;
    const FormCalcValue* end() const;

private:
    void release();
    std::unique_ptr<std::vector<FormCalcValue>> items_;
};

struct FormCalcValue {
    FormCalcValueKind kind = FormCalcValueKind::Null;
    double number = 0;       // Number
    std::string text;        // String; the name of an InstanceManager
    XfaNodeIndex node = 0;   // Node; the parent of an InstanceManager
    FormCalcItems list;      // List

    FormCalcValue() = default;
    FormCalcValue(FormCalcValueKind k, double n, std::string t, XfaNodeIndex i, FormCalcItems items)
        : kind(k), number(n), text(std::move(t)), node(i), list(std::move(items)) {}
    // Values are copied and moved field by field only where their kind uses the field:
    // most values are numbers, and those then cost no more than their eight bytes.
    // Moves happen at every step of an evaluation, so they are always inlined.
    FormCalcValue(const FormCalcValue& other) : kind(other.kind), number(other.number), node(other.node) {
        if (uses_text()) text = other.text;
        if (kind == FormCalcValueKind::List) list = other.list;
    }
    [[gnu::always_inline]] FormCalcValue(FormCalcValue&& other) noexcept
        : kind(other.kind), number(other.number), node(other.node) {
        if (uses_text()) text = std::move(other.text);
        if (kind == FormCalcValueKind::List) list = std::move(other.list);
    }
    [[gnu::always_inline]] ~FormCalcValue() = default;
    FormCalcValue& operator=(const FormCalcValue& other) {
        if (this != &other) *this = FormCalcValue(other);
        return *this;
    }
    FormCalcValue& operator=(FormCalcValue&& other) noexcept {
        if (this == &other) return *this;
        kind = other.kind;
        number = other.number;
        node = other.node;
        if (uses_text()) {
            text = std::move(other.text);
        } else if (!text.empty()) {
            text.clear();
        }
        list = kind == FormCalcValueKind::List ? std::move(other.list) : FormCalcItems();
        return *this;
    }

    static FormCalcValue null() { return {}; }
    static FormCalcValue of_number(double n) { return {FormCalcValueKind::Number, n, {}, 0, {}}; }
    static FormCalcValue of_text(std::string s) { return {FormCalcValueKind::String, 0, std::move(s), 0, {}}; }
    static FormCalcValue of_node(XfaNodeIndex index) { return {FormCalcValueKind::Node, 0, {}, index, {}}; }
    static FormCalcValue of_list(std::vector<FormCalcValue> items) {
        return {FormCalcValueKind::List, 0, {}, 0, FormCalcItems(std::move(items))};
    }
    static FormCalcValue object(FormCalcValueKind kind) { return {kind, 0, {}, 0, {}}; }
    static FormCalcValue instance_manager(std::string name, XfaNodeIndex parent) {
        return {FormCalcValueKind::InstanceManager, 0, std::move(name), parent, {}};
    }
    static FormCalcValue of_bool(bool b) { return of_number(b ? 1 : 0); }

    bool is(FormCalcValueKind k) const { return kind == k; }

private:
    bool uses_text() const { return kind == FormCalcValueKind::String || kind == FormCalcValueKind::InstanceManager; }
};

[[gnu::always_inline]] inline FormCalcItems::~FormCalcItems() {
    if (items_) release();
}
inline FormCalcItems::FormCalcItems(std::vector<FormCalcValue> items)
    : items_(items.empty() ? nullptr : std::make_unique<std::vector<FormCalcValue>>(std::move(items))) {}
inline FormCalcItems::FormCalcItems(const FormCalcItems& other)
    : items_(other.items_ ? std::make_unique<std::vector<FormCalcValue>>(*other.items_) : nullptr) {}
inline FormCalcItems& FormCalcItems::operator=(const FormCalcItems& other) {
    if (this != &other) items_ = other.items_ ? std::make_unique<std::vector<FormCalcValue>>(*other.items_) : nullptr;
    return *this;
}
inline bool FormCalcItems::empty() const { return !items_ || items_->empty(); }
inline std::size_t FormCalcItems::size() const { return items_ ? items_->size() : 0; }
inline std::size_t FormCalcItems::capacity() const { return items_ ? items_->capacity() : 0; }
inline const FormCalcValue& FormCalcItems::front() const { return items_->front(); }
inline FormCalcValue* FormCalcItems::begin() { return items_ ? items_->data() : nullptr; }
inline FormCalcValue* FormCalcItems::end() { return items_ ? items_->data() + items_->size() : nullptr; }
inline const FormCalcValue* FormCalcItems::begin() const { return items_ ? items_->data() : nullptr; }
inline const FormCalcValue* FormCalcItems::end() const { return items_ ? items_->data() + items_->size() : nullptr; }

double formcalc_to_number(const FormCalcContext& ctx, const FormCalcValue& value);
std::string formcalc_to_text(const FormCalcContext& ctx, const FormCalcValue& value);
bool formcalc_to_bool(const FormCalcContext& ctx, const FormCalcValue& value);
bool formcalc_is_null(const FormCalcContext& ctx, const FormCalcValue& value);
// Nodes become their values (Null without one), lists item by item.
FormCalcValue formcalc_deref_nodes(const FormCalcContext& ctx, FormCalcValue value);
inline FormCalcValue formcalc_deref(const FormCalcContext& ctx, FormCalcValue value) {
    if (!value.is(FormCalcValueKind::Node) && !value.is(FormCalcValueKind::List)) return value;
    return formcalc_deref_nodes(ctx, std::move(value));
}
// One step per 256 bytes of the texts and node values the value holds, with 16
// bytes for every list item.
std::uint64_t formcalc_sized_value_cost(const FormCalcContext& ctx, const FormCalcValue& value);
inline std::uint64_t formcalc_value_cost(const FormCalcContext& ctx, const FormCalcValue& value) {
    const bool sized = value.is(FormCalcValueKind::String) || value.is(FormCalcValueKind::Node) ||
                       value.is(FormCalcValueKind::List);
    return sized ? formcalc_sized_value_cost(ctx, value) : 0;
}
// A value about to be used as an operand: its cost charged, then dereferenced.
ScriptResult<FormCalcValue> formcalc_operand(FormCalcContext& ctx, FormCalcValue value);

// The value of a node read as FormCalc reads it: none for a missing node or an empty
// value; a number for a numeric node whose text starts with one; else its text.
FormCalcValue formcalc_node_value(const XfaNodeRecord& node);

}  // namespace zantorel::js
