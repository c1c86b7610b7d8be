// Building the objects scripts see: named natives with a length, data properties and
// accessors with chosen attributes, and values captured by a native function.
#pragma once

#include <string_view>

#include "duk/protect.hpp"

namespace zantorel::js::duk {

// Property attributes, as a set.
enum class Attributes : unsigned {
    None = 0,
    Writable = DUK_DEFPROP_WRITABLE,
    Enumerable = DUK_DEFPROP_ENUMERABLE,
    Configurable = DUK_DEFPROP_CONFIGURABLE,
};
constexpr Attributes operator|(Attributes a, Attributes b) {
    return static_cast<Attributes>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Writable, configurable, not enumerable: how methods are defined.
inline constexpr Attributes kMethod = Attributes::Writable | Attributes::Configurable;
// Not writable, not enumerable, configurable: a read-only binding.
inline constexpr Attributes kReadOnly = Attributes::Configurable;
inline constexpr Attributes kAll = Attributes::Writable | Attributes::Enumerable | Attributes::Configurable;

using Native = duk_ret_t (*)(duk_context*);

// Pushes a native function with its `name` and `length` properties. The engine hands
// it exactly `nargs` arguments (DUK_VARARGS: all given), padding with undefined;
// `magic` is what duk_get_current_magic answers inside it.
void push_native_raw(duk_context* ctx, Native native, std::string_view name, duk_idx_t nargs, int length,
                     int magic);
template <Native Body>
void push_native(duk_context* ctx, std::string_view name, duk_idx_t nargs, int length, int magic = 0) {
    push_native_raw(ctx, &guarded<Body>, name, nargs, length, magic);
}

// Defines the value on top of the stack (popped) as `key` of the object at `object`.
void define_value(duk_context* ctx, duk_idx_t object, std::string_view key, Attributes attributes);

// Defines a method: a native with its name and length.
template <Native Body>
void define_method(duk_context* ctx, duk_idx_t object, std::string_view name, duk_idx_t nargs, int length,
                   Attributes attributes = kMethod, int magic = 0) {
    object = duk_normalize_index(ctx, object);
    push_native<Body>(ctx, name, nargs, length, magic);
    define_value(ctx, object, name, attributes);
}

// Defines an accessor from the functions on top of the stack: the getter, then the
// setter when `with_setter` (both popped). Only the attributes given are set, so an
// accessor defined with None is neither enumerable nor configurable.
void define_accessor(duk_context* ctx, duk_idx_t object, std::string_view key, bool with_setter,
                     Attributes attributes);

// Numbers as properties: not writable, not enumerable, not configurable.
void define_constant(duk_context* ctx, duk_idx_t object, std::string_view key, double value);

// A value a native function carries with it: `capture` stores the value on top of the
// stack (popped) in the function at `function`; `push_captured` pushes it from inside
// the running native.
void capture(duk_context* ctx, duk_idx_t function, std::string_view key);
void push_captured(duk_context* ctx, std::string_view key);

}  // namespace zantorel::js::duk
