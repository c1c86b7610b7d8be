#include "duk/objects.hpp"

#include <string>

#include "duk/text.hpp"
#include "duk_reuse.h"

namespace zantorel::js::duk {

namespace {

duk_uint_t attribute_flags(Attributes attributes) {
    const auto bits = static_cast<duk_uint_t>(attributes);
    duk_uint_t flags = 0;
    if (bits & DUK_DEFPROP_WRITABLE) flags |= DUK_DEFPROP_SET_WRITABLE;
    if (bits & DUK_DEFPROP_ENUMERABLE) flags |= DUK_DEFPROP_SET_ENUMERABLE;
    if (bits & DUK_DEFPROP_CONFIGURABLE) flags |= DUK_DEFPROP_SET_CONFIGURABLE;
    return flags;
}

// Every attribute stated: the given ones set, the others cleared.
duk_uint_t exact_attribute_flags(Attributes attributes) {
    return DUK_DEFPROP_HAVE_WEC | static_cast<duk_uint_t>(attributes);
}

// With [... key value] on the stack: the data property defined with exactly these
// attributes, a new property of an ordinary object the short way.
void define_data_property(duk_context* ctx, duk_idx_t object, Attributes attributes, duk_uint_t extra_flags = 0) {
    if (zt_duk_define_new_data_property(ctx, object, static_cast<duk_small_uint_t>(attributes))) return;
    duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_VALUE | exact_attribute_flags(attributes) | extra_flags);
}

void push_key(duk_context* ctx, std::string_view key) { duk_push_lstring(ctx, key.data(), key.size()); }

std::string hidden_key(std::string_view key) { return "\xFF" + std::string(key); }

}  // namespace

void push_native_raw(duk_context* ctx, Native native, std::string_view name, duk_idx_t nargs, int length,
                     int magic) {
    // `length` and `name` as the language gives functions: not writable, not
    // enumerable, configurable.
    push_key(ctx, name);
    zt_duk_push_named_c_function(ctx, native, nargs, length);
    duk_set_magic(ctx, -1, magic);
}

void define_value(duk_context* ctx, duk_idx_t object, std::string_view key, Attributes attributes) {
    object = duk_normalize_index(ctx, object);
    push_key(ctx, key);
    duk_insert(ctx, -2);
    define_data_property(ctx, object, attributes);
}

void define_accessor(duk_context* ctx, duk_idx_t object, std::string_view key, bool with_setter,
                     Attributes attributes) {
    object = duk_normalize_index(ctx, object);
    push_key(ctx, key);
    duk_insert(ctx, with_setter ? -3 : -2);
    duk_def_prop(ctx, object,
                 DUK_DEFPROP_HAVE_GETTER | (with_setter ? DUK_DEFPROP_HAVE_SETTER : 0) | attribute_flags(attributes));
}

void define_constant(duk_context* ctx, duk_idx_t object, std::string_view key, double value) {
    define_number(ctx, object, key, value, Attributes::None);
}

void define_text(duk_context* ctx, duk_idx_t object, std::string_view key, std::string_view text,
                 Attributes attributes) {
    object = duk_normalize_index(ctx, object);
    push_text(ctx, text);
    define_value(ctx, object, key, attributes);
}

void define_number(duk_context* ctx, duk_idx_t object, std::string_view key, double value, Attributes attributes) {
    object = duk_normalize_index(ctx, object);
    duk_push_number(ctx, value);
    define_value(ctx, object, key, attributes);
}

void define_boolean(duk_context* ctx, duk_idx_t object, std::string_view key, bool value, Attributes attributes) {
    object = duk_normalize_index(ctx, object);
    duk_push_boolean(ctx, value);
    define_value(ctx, object, key, attributes);
}

void capture(duk_context* ctx, duk_idx_t function, std::string_view key) {
    // A new own property, as a put would make it, without the put's look along the
    // prototype chain for a setter (no script can reach a hidden key).
    function = duk_normalize_index(ctx, function);
    const std::string hidden = hidden_key(key);
    duk_push_lstring(ctx, hidden.data(), hidden.size());
    duk_insert(ctx, -2);
    define_data_property(ctx, function, kAll);
}

void push_captured(duk_context* ctx, std::string_view key) {
    const std::string hidden = hidden_key(key);
    duk_push_current_function(ctx);
    duk_get_prop_lstring(ctx, -1, hidden.data(), hidden.size());
    duk_remove(ctx, -2);
}

}  // namespace zantorel::js::duk
