#include "duk/protect.hpp"

#include <cstdlib>

#include "duk/text.hpp"

namespace zantorel::js::duk {

namespace {

[[noreturn]] void throw_error(duk_context* ctx, duk_errcode_t code, std::string_view message) {
    push_text(ctx, message);
    duk_push_error_object(ctx, code, "%s", duk_get_string(ctx, -1));
    duk_remove(ctx, -2);
    duk_throw_raw(ctx);
    std::abort();  // not reached: the engine's throw unwinds
}

}  // namespace

void throw_type_error(duk_context* ctx, std::string_view message) { throw_error(ctx, DUK_ERR_TYPE_ERROR, message); }
void throw_range_error(duk_context* ctx, std::string_view message) { throw_error(ctx, DUK_ERR_RANGE_ERROR, message); }

std::string error_text(duk_context* ctx, duk_idx_t index) {
    duk_dup(ctx, index);
    duk_safe_to_string(ctx, -1);
    std::string text = string_at(ctx, -1);
    duk_pop(ctx);
    return text;
}

void rethrow_into_script(duk_context* ctx) {
    if (heap_state(ctx).fatal) throw;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw_range_error(ctx, "out of memory");
    } catch (const std::exception& e) {
        throw_type_error(ctx, e.what());
    }
}

}  // namespace zantorel::js::duk
