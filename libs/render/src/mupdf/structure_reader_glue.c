#include "mupdf/structure_reader_glue.h"

#include <string.h>

static void rd_error(fz_context *ctx, zt_mu_error *err) {
    const char *msg;
    if (!err) return;
    msg = fz_caught_message(ctx);
    strncpy(err->text, msg && *msg ? msg : "unknown error", sizeof err->text - 1);
    err->text[sizeof err->text - 1] = 0;
}

int zt_rd_open(fz_context *ctx, const unsigned char *data, size_t len, const char *password, pdf_document **out,
               zt_mu_error *err) {
    fz_stream *stm = NULL;
    pdf_document *doc = NULL;
    int code = ZT_RD_OK;
    *out = NULL;
    fz_var(stm);
    fz_var(doc);
    fz_var(code);
    fz_try(ctx) {
        stm = fz_open_memory(ctx, data, len);
        doc = pdf_open_document_with_stream(ctx, stm);
        if (pdf_needs_password(ctx, doc)) {
            if (!password)
                code = ZT_RD_NEEDS_PASSWORD;
            else if (!pdf_authenticate_password(ctx, doc, password))
                code = ZT_RD_WRONG_PASSWORD;
        }
    }
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        rd_error(ctx, err);
        code = ZT_RD_ERROR;
    }
    if (code != ZT_RD_OK) {
        if (doc) pdf_drop_document(ctx, doc);
        return code;
    }
    *out = doc;
    return ZT_RD_OK;
}

void zt_rd_drop(fz_context *ctx, pdf_document *doc) {
    if (doc) zt_mu_drop_document(ctx, &doc->super);
}

pdf_obj *zt_rd_trailer(fz_context *ctx, pdf_document *doc) {
    pdf_obj *trailer = NULL;
    fz_var(trailer);
    fz_try(ctx) trailer = pdf_trailer(ctx, doc);
    fz_catch(ctx) trailer = NULL;
    return trailer;
}

int zt_rd_is_encrypted(fz_context *ctx, pdf_document *doc) {
    (void)ctx;
    return doc && doc->crypt != NULL;
}

int zt_rd_load_object(fz_context *ctx, pdf_document *doc, int num, pdf_obj **out, int *is_stream, zt_mu_error *err) {
    pdf_obj *obj = NULL;
    int code = ZT_RD_OK;
    *out = NULL;
    *is_stream = 0;
    fz_var(obj);
    fz_var(code);
    fz_try(ctx) {
        if (num <= 0 || num >= pdf_xref_len(ctx, doc)) {
            code = ZT_RD_NOT_FOUND;
        } else {
            pdf_xref_entry *entry = pdf_get_xref_entry(ctx, doc, num);
            if (!entry || (entry->type != 'n' && entry->type != 'o')) {
                code = ZT_RD_NOT_FOUND;
            } else {
                obj = pdf_load_object(ctx, doc, num);
                if (!obj)
                    code = ZT_RD_NOT_FOUND;
                else
                    *is_stream = pdf_obj_num_is_stream(ctx, doc, num);
            }
        }
    }
    fz_catch(ctx) {
        rd_error(ctx, err);
        code = ZT_RD_ERROR;
    }
    if (code != ZT_RD_OK) {
        pdf_drop_obj(ctx, obj);
        return code;
    }
    *out = obj;
    return ZT_RD_OK;
}

void zt_rd_drop_obj(fz_context *ctx, pdf_obj *obj) { pdf_drop_obj(ctx, obj); }

int zt_rd_stream(fz_context *ctx, pdf_document *doc, int num, int decode, zt_rd_sink sink, void *user,
                 zt_mu_error *err) {
    fz_stream *stm = NULL;
    int code = ZT_RD_OK;
    unsigned char chunk[65536];
    fz_var(stm);
    fz_var(code);
    fz_try(ctx) {
        stm = decode ? pdf_open_stream_number(ctx, doc, num) : pdf_open_raw_stream_number(ctx, doc, num);
        for (;;) {
            size_t n = fz_read(ctx, stm, chunk, sizeof chunk);
            if (n == 0) break;
            if (sink(user, chunk, n)) {
                code = ZT_RD_STOPPED;
                break;
            }
        }
    }
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) {
        rd_error(ctx, err);
        code = ZT_RD_ERROR;
    }
    return code;
}
