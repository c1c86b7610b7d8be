#include "duk/program.hpp"

#include "duk/text.hpp"
#include "duk_reuse.h"

namespace zantorel::js::duk {

void run_program(duk_context* ctx, std::string_view source, std::string_view file_name) {
    push_text(ctx, source);
    push_text(ctx, file_name);
    duk_compile(ctx, 0);
    duk_push_global_object(ctx);
    duk_call_method(ctx, 0);
}

void run_fixed_program(duk_context* ctx, std::string_view source, std::string_view file_name) {
    // The templates live in the heap's stash, out of every script's reach, keyed by
    // their source.
    duk_push_heap_stash(ctx);
    const duk_idx_t stash = duk_get_top_index(ctx);
    push_text(ctx, source);
    if (!duk_get_prop(ctx, stash)) {
        duk_pop(ctx);
        push_text(ctx, source);
        push_text(ctx, file_name);
        zt_duk_compile_program_template(ctx);
        push_text(ctx, source);
        duk_dup(ctx, -2);
        duk_put_prop(ctx, stash);
    }
    zt_duk_push_closure_of_template(ctx, -1);
    duk_remove(ctx, -2);
    duk_remove(ctx, stash);
    duk_push_global_object(ctx);
    duk_call_method(ctx, 0);
}

void keep_eval_compilations_of(duk_context* ctx, duk_idx_t index) { zt_duk_keep_eval_compilations_of(ctx, index); }

}  // namespace zantorel::js::duk
