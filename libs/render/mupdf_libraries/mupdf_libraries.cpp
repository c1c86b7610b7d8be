// MuPDF's decoders of JPEG 2000 and JBIG2 pictures, its JavaScript engine and its HTML
// parser, loaded by their first call rather than at start: few documents need them, and
// every library the program is linked with costs its start. Each function below is one
// MuPDF calls and hands the call to the library's own. When a library cannot be loaded,
// the error is logged once and its functions answer nothing: the codec, the context, the
// JavaScript state and the parsed document they make are null, which MuPDF reports as
// its own failure (the picture or the script is left out), and nothing else of the
// library can then be reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <string>

#include "zantorel/base/log.hpp"
#include "zantorel/base/system_library.hpp"

// jbig2.h needs the fixed-width integers and size_t declared first, and defines
// `inline` away when nobody did: it comes last, and its definition is taken back.
#include <gumbo.h>
#include <mujs.h>
#include <openjpeg.h>
#include <jbig2.h>
#ifdef inline
#undef inline
#endif

namespace {

constexpr std::string_view log_target = "zantorel_render::libraries";

#define ZT_MUJS_FUNCTIONS(X) \
    X(js_construct) \
    X(js_copy) \
    X(js_defaccessor) \
    X(js_defglobal) \
    X(js_defproperty) \
    X(js_dostring) \
    X(js_endtry) \
    X(js_freestate) \
    X(js_getcontext) \
    X(js_getglobal) \
    X(js_getindex) \
    X(js_getlength) \
    X(js_getproperty) \
    X(js_getregistry) \
    X(js_gettop) \
    X(js_hasproperty) \
    X(js_isarray) \
    X(js_iscoercible) \
    X(js_isdefined) \
    X(js_isobject) \
    X(js_newcfunction) \
    X(js_newerror) \
    X(js_newobject) \
    X(js_newstate) \
    X(js_newuserdata) \
    X(js_pcall) \
    X(js_ploadstring) \
    X(js_pop) \
    X(js_pushboolean) \
    X(js_pushglobal) \
    X(js_pushnull) \
    X(js_pushnumber) \
    X(js_pushstring) \
    X(js_pushundefined) \
    X(js_replace) \
    X(js_savetry) \
    X(js_setcontext) \
    X(js_setproperty) \
    X(js_setregistry) \
    X(js_throw) \
    X(js_toboolean) \
    X(js_tointeger) \
    X(js_tonumber) \
    X(js_tostring) \
    X(js_touserdata) \
    X(js_tryboolean) \
    X(js_tryinteger) \
    X(js_trynumber) \
    X(js_tryrepr) \
    X(js_trystring)

#define ZT_OPENJP2_FUNCTIONS(X) \
    X(opj_create_decompress) \
    X(opj_decode) \
    X(opj_destroy_codec) \
    X(opj_image_destroy) \
    X(opj_read_header) \
    X(opj_set_default_decoder_parameters) \
    X(opj_set_error_handler) \
    X(opj_set_info_handler) \
    X(opj_set_warning_handler) \
    X(opj_setup_decoder) \
    X(opj_stream_default_create) \
    X(opj_stream_destroy) \
    X(opj_stream_set_read_function) \
    X(opj_stream_set_seek_function) \
    X(opj_stream_set_skip_function) \
    X(opj_stream_set_user_data) \
    X(opj_stream_set_user_data_length)

#define ZT_JBIG2DEC_FUNCTIONS(X) \
    X(jbig2_complete_page) \
    X(jbig2_ctx_free) \
    X(jbig2_ctx_new_imp) \
    X(jbig2_data_in) \
    X(jbig2_global_ctx_free) \
    X(jbig2_make_global_ctx) \
    X(jbig2_page_out) \
    X(jbig2_release_page)

#define ZT_GUMBO_FUNCTIONS(X) \
    X(gumbo_destroy_output) \
    X(gumbo_normalized_tagname) \
    X(gumbo_parse_with_options)

// The table of a library's functions, loaded once by the first call (from any thread);
// null when the library or one of its functions is missing.
#define ZT_LAZY_LIBRARY(Table, accessor, library_soname, FUNCTIONS)                                 \
    struct Table {                                                                                   \
        ZT_SYSTEM_FUNCTION_TABLE(FUNCTIONS)                                                          \
    };                                                                                               \
    const Table* accessor() {                                                                        \
        static const Table* const loaded = []() -> const Table* {                                    \
            static const auto functions = ZT_LOAD_SYSTEM_FUNCTIONS(Table, library_soname, FUNCTIONS); \
            if (functions) return &*functions;                                                       \
            zantorel::base::log_error(log_target, functions.error());                                \
            return nullptr;                                                                          \
        }();                                                                                         \
        return loaded;                                                                               \
    }

ZT_LAZY_LIBRARY(MujsLibrary, mujs, "libmujs.so.2", ZT_MUJS_FUNCTIONS)
ZT_LAZY_LIBRARY(OpenjpegLibrary, openjpeg, "libopenjp2.so.7", ZT_OPENJP2_FUNCTIONS)
ZT_LAZY_LIBRARY(Jbig2Library, jbig2dec, "libjbig2dec.so.0", ZT_JBIG2DEC_FUNCTIONS)
ZT_LAZY_LIBRARY(GumboLibrary, gumbo, "libgumbo.so.1", ZT_GUMBO_FUNCTIONS)

}  // namespace

extern "C" {

void js_construct(js_State *a0, int a1) {
    if (const auto* library = mujs()) library->js_construct(a0, a1);
}
void js_copy(js_State *a0, int a1) {
    if (const auto* library = mujs()) library->js_copy(a0, a1);
}
void js_defaccessor(js_State *a0, int a1, const char *a2, int a3) {
    if (const auto* library = mujs()) library->js_defaccessor(a0, a1, a2, a3);
}
void js_defglobal(js_State *a0, const char *a1, int a2) {
    if (const auto* library = mujs()) library->js_defglobal(a0, a1, a2);
}
void js_defproperty(js_State *a0, int a1, const char *a2, int a3) {
    if (const auto* library = mujs()) library->js_defproperty(a0, a1, a2, a3);
}
int js_dostring(js_State *a0, const char *a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_dostring(a0, a1);
}
void js_endtry(js_State *a0) {
    if (const auto* library = mujs()) library->js_endtry(a0);
}
void js_freestate(js_State *a0) {
    if (const auto* library = mujs()) library->js_freestate(a0);
}
void *js_getcontext(js_State *a0) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_getcontext(a0);
}
void js_getglobal(js_State *a0, const char *a1) {
    if (const auto* library = mujs()) library->js_getglobal(a0, a1);
}
void js_getindex(js_State *a0, int a1, int a2) {
    if (const auto* library = mujs()) library->js_getindex(a0, a1, a2);
}
int js_getlength(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_getlength(a0, a1);
}
void js_getproperty(js_State *a0, int a1, const char *a2) {
    if (const auto* library = mujs()) library->js_getproperty(a0, a1, a2);
}
void js_getregistry(js_State *a0, const char *a1) {
    if (const auto* library = mujs()) library->js_getregistry(a0, a1);
}
int js_gettop(js_State *a0) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_gettop(a0);
}
int js_hasproperty(js_State *a0, int a1, const char *a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_hasproperty(a0, a1, a2);
}
int js_isarray(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_isarray(a0, a1);
}
int js_iscoercible(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_iscoercible(a0, a1);
}
int js_isdefined(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_isdefined(a0, a1);
}
int js_isobject(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_isobject(a0, a1);
}
void js_newcfunction(js_State *a0, js_CFunction a1, const char *a2, int a3) {
    if (const auto* library = mujs()) library->js_newcfunction(a0, a1, a2, a3);
}
void js_newerror(js_State *a0, const char *a1) {
    if (const auto* library = mujs()) library->js_newerror(a0, a1);
}
void js_newobject(js_State *a0) {
    if (const auto* library = mujs()) library->js_newobject(a0);
}
js_State *js_newstate(js_Alloc a0, void *a1, int a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_newstate(a0, a1, a2);
}
void js_newuserdata(js_State *a0, const char *a1, void *a2, js_Finalize a3) {
    if (const auto* library = mujs()) library->js_newuserdata(a0, a1, a2, a3);
}
int js_pcall(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_pcall(a0, a1);
}
int js_ploadstring(js_State *a0, const char *a1, const char *a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_ploadstring(a0, a1, a2);
}
void js_pop(js_State *a0, int a1) {
    if (const auto* library = mujs()) library->js_pop(a0, a1);
}
void js_pushboolean(js_State *a0, int a1) {
    if (const auto* library = mujs()) library->js_pushboolean(a0, a1);
}
void js_pushglobal(js_State *a0) {
    if (const auto* library = mujs()) library->js_pushglobal(a0);
}
void js_pushnull(js_State *a0) {
    if (const auto* library = mujs()) library->js_pushnull(a0);
}
void js_pushnumber(js_State *a0, double a1) {
    if (const auto* library = mujs()) library->js_pushnumber(a0, a1);
}
void js_pushstring(js_State *a0, const char *a1) {
    if (const auto* library = mujs()) library->js_pushstring(a0, a1);
}
void js_pushundefined(js_State *a0) {
    if (const auto* library = mujs()) library->js_pushundefined(a0);
}
void js_replace(js_State *a0, int a1) {
    if (const auto* library = mujs()) library->js_replace(a0, a1);
}
void *js_savetry(js_State *a0) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_savetry(a0);
}
void js_setcontext(js_State *a0, void *a1) {
    if (const auto* library = mujs()) library->js_setcontext(a0, a1);
}
void js_setproperty(js_State *a0, int a1, const char *a2) {
    if (const auto* library = mujs()) library->js_setproperty(a0, a1, a2);
}
void js_setregistry(js_State *a0, const char *a1) {
    if (const auto* library = mujs()) library->js_setregistry(a0, a1);
}
void js_throw(js_State *a0) {
    if (const auto* library = mujs()) library->js_throw(a0);
    std::abort();
}
int js_toboolean(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_toboolean(a0, a1);
}
int js_tointeger(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tointeger(a0, a1);
}
double js_tonumber(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tonumber(a0, a1);
}
const char *js_tostring(js_State *a0, int a1) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tostring(a0, a1);
}
void *js_touserdata(js_State *a0, int a1, const char *a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_touserdata(a0, a1, a2);
}
int js_tryboolean(js_State *a0, int a1, int a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tryboolean(a0, a1, a2);
}
int js_tryinteger(js_State *a0, int a1, int a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tryinteger(a0, a1, a2);
}
double js_trynumber(js_State *a0, int a1, double a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_trynumber(a0, a1, a2);
}
const char *js_tryrepr(js_State *a0, int a1, const char *a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_tryrepr(a0, a1, a2);
}
const char *js_trystring(js_State *a0, int a1, const char *a2) {
    const auto* library = mujs();
    if (!library) return {};
    return library->js_trystring(a0, a1, a2);
}

opj_codec_t *opj_create_decompress(OPJ_CODEC_FORMAT a0) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_create_decompress(a0);
}
OPJ_BOOL opj_decode(opj_codec_t *a0, opj_stream_t *a1, opj_image_t *a2) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_decode(a0, a1, a2);
}
void opj_destroy_codec(opj_codec_t *a0) {
    if (const auto* library = openjpeg()) library->opj_destroy_codec(a0);
}
void opj_image_destroy(opj_image_t *a0) {
    if (const auto* library = openjpeg()) library->opj_image_destroy(a0);
}
OPJ_BOOL opj_read_header(opj_stream_t *a0, opj_codec_t *a1, opj_image_t **a2) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_read_header(a0, a1, a2);
}
void opj_set_default_decoder_parameters(opj_dparameters_t *a0) {
    if (const auto* library = openjpeg()) library->opj_set_default_decoder_parameters(a0);
}
OPJ_BOOL opj_set_error_handler(opj_codec_t *a0, opj_msg_callback a1, void *a2) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_set_error_handler(a0, a1, a2);
}
OPJ_BOOL opj_set_info_handler(opj_codec_t *a0, opj_msg_callback a1, void *a2) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_set_info_handler(a0, a1, a2);
}
OPJ_BOOL opj_set_warning_handler(opj_codec_t *a0, opj_msg_callback a1, void *a2) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_set_warning_handler(a0, a1, a2);
}
OPJ_BOOL opj_setup_decoder(opj_codec_t *a0, opj_dparameters_t *a1) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_setup_decoder(a0, a1);
}
opj_stream_t *opj_stream_default_create(OPJ_BOOL a0) {
    const auto* library = openjpeg();
    if (!library) return {};
    return library->opj_stream_default_create(a0);
}
void opj_stream_destroy(opj_stream_t *a0) {
    if (const auto* library = openjpeg()) library->opj_stream_destroy(a0);
}
void opj_stream_set_read_function(opj_stream_t *a0, opj_stream_read_fn a1) {
    if (const auto* library = openjpeg()) library->opj_stream_set_read_function(a0, a1);
}
void opj_stream_set_seek_function(opj_stream_t *a0, opj_stream_seek_fn a1) {
    if (const auto* library = openjpeg()) library->opj_stream_set_seek_function(a0, a1);
}
void opj_stream_set_skip_function(opj_stream_t *a0, opj_stream_skip_fn a1) {
    if (const auto* library = openjpeg()) library->opj_stream_set_skip_function(a0, a1);
}
void opj_stream_set_user_data(opj_stream_t *a0, void *a1, opj_stream_free_user_data_fn a2) {
    if (const auto* library = openjpeg()) library->opj_stream_set_user_data(a0, a1, a2);
}
void opj_stream_set_user_data_length(opj_stream_t *a0, OPJ_UINT64 a1) {
    if (const auto* library = openjpeg()) library->opj_stream_set_user_data_length(a0, a1);
}

int jbig2_complete_page(Jbig2Ctx *a0) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_complete_page(a0);
}
Jbig2Allocator *jbig2_ctx_free(Jbig2Ctx *a0) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_ctx_free(a0);
}
Jbig2Ctx *jbig2_ctx_new_imp(Jbig2Allocator *a0, Jbig2Options a1, Jbig2GlobalCtx *a2, Jbig2ErrorCallback a3, void *a4, int a5, int a6) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_ctx_new_imp(a0, a1, a2, a3, a4, a5, a6);
}
int jbig2_data_in(Jbig2Ctx *a0, const unsigned char *a1, size_t a2) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_data_in(a0, a1, a2);
}
Jbig2Allocator *jbig2_global_ctx_free(Jbig2GlobalCtx *a0) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_global_ctx_free(a0);
}
Jbig2GlobalCtx *jbig2_make_global_ctx(Jbig2Ctx *a0) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_make_global_ctx(a0);
}
Jbig2Image *jbig2_page_out(Jbig2Ctx *a0) {
    const auto* library = jbig2dec();
    if (!library) return {};
    return library->jbig2_page_out(a0);
}
void jbig2_release_page(Jbig2Ctx *a0, Jbig2Image *a1) {
    if (const auto* library = jbig2dec()) library->jbig2_release_page(a0, a1);
}

void gumbo_destroy_output(const GumboOptions *a0, GumboOutput *a1) {
    if (const auto* library = gumbo()) library->gumbo_destroy_output(a0, a1);
}
const char *gumbo_normalized_tagname(GumboTag a0) {
    const auto* library = gumbo();
    if (!library) return {};
    return library->gumbo_normalized_tagname(a0);
}
GumboOutput *gumbo_parse_with_options(const GumboOptions *a0, const char *a1, size_t a2) {
    const auto* library = gumbo();
    if (!library) return {};
    return library->gumbo_parse_with_options(a0, a1, a2);
}

}  // extern "C"
