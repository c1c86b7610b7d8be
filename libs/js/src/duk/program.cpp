#include "duk/program.hpp"

#include "duk/text.hpp"

namespace zantorel::js::duk {

void run_program(duk_context* ctx, std::string_view source, std::string_view file_name) {
    push_text(ctx, source);
    push_text(ctx, file_name);
    duk_compile(ctx, 0);
    duk_push_global_object(ctx);
    duk_call_method(ctx, 0);
}

}  // namespace zantorel::js::duk
