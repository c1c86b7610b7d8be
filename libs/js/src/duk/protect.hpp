// Where C++ meets the engine. Engine errors unwind as the engine's own exceptions,
// which are no std::exception and pass through our frames untouched; our own C++
// exceptions never reach the engine: a native turns them into a script error here, and
// a protected step into its error text. A fatal error of the engine is the exception
// that passes on to the thread's boundary.
#pragma once

#include <exception>
#include <expected>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>

#include "duk/heap.hpp"

namespace zantorel::js::duk {

// Throws a TypeError or a RangeError with the message (UTF-8) into the script.
[[noreturn]] void throw_type_error(duk_context* ctx, std::string_view message);
[[noreturn]] void throw_range_error(duk_context* ctx, std::string_view message);

// The display text of the value at `index` (String(value), where that itself throws,
// the display text of that error), as UTF-8; never throws into the caller.
std::string error_text(duk_context* ctx, duk_idx_t index);

// Turns the C++ exception being handled into a script error, unless the engine is
// failing: then it passes on.
[[noreturn]] void rethrow_into_script(duk_context* ctx);

// The form every native has: a C++ body that may throw, seen by the engine as a
// function that only raises script errors.
template <duk_ret_t (*Body)(duk_context*)>
duk_ret_t guarded(duk_context* ctx) {
    try {
        return Body(ctx);
    } catch (const std::exception&) {
        rethrow_into_script(ctx);
    }
}

namespace detail {

template <class F>
struct Protected {
    F* step;
    duk_ret_t run(duk_context* ctx) {
        try {
            (*step)(ctx);
        } catch (const std::exception&) {
            rethrow_into_script(ctx);
        }
        return 0;
    }
    static duk_ret_t call(duk_context* ctx, void* self) { return static_cast<Protected*>(self)->run(ctx); }
};

}  // namespace detail

// Runs `step(ctx)` as a protected call: an error it raises is caught and becomes the
// error text. Either way the value stack is as it was before; the step hands its
// results out through what it captured.
template <class F>
std::expected<void, std::string> protect(duk_context* ctx, F&& step) {
    using Call = detail::Protected<std::remove_reference_t<F>>;
    Call call{&step};
    const bool ok = duk_safe_call(ctx, &Call::call, &call, 0, 1) == DUK_EXEC_SUCCESS;
    std::string text = ok ? std::string() : error_text(ctx, -1);
    duk_pop(ctx);
    if (!ok) return std::unexpected(std::move(text));
    return {};
}

}  // namespace zantorel::js::duk
