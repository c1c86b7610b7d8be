/* MuPDF calls of the reader structure source, with every MuPDF error caught here. */
#ifndef ZT_RENDER_STRUCTURE_READER_GLUE_H
#define ZT_RENDER_STRUCTURE_READER_GLUE_H

#include <stddef.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "mupdf/mupdf_glue.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { ZT_RD_OK = 0, ZT_RD_NEEDS_PASSWORD = 1, ZT_RD_WRONG_PASSWORD = 2, ZT_RD_ERROR = 3, ZT_RD_NOT_FOUND = 4,
       ZT_RD_STOPPED = 5 };

/* Opens a PDF from memory (not copied). `password` NULL: none given. */
int zt_rd_open(fz_context *ctx, const unsigned char *data, size_t len, const char *password, pdf_document **out,
               zt_mu_error *err);
void zt_rd_drop(fz_context *ctx, pdf_document *doc);
/* The trailer dictionary (borrowed), or NULL. */
pdf_obj *zt_rd_trailer(fz_context *ctx, pdf_document *doc);
int zt_rd_is_encrypted(fz_context *ctx, pdf_document *doc);
/* Loads object `num` (a kept reference the caller drops with pdf_drop_obj). */
int zt_rd_load_object(fz_context *ctx, pdf_document *doc, int num, pdf_obj **out, int *is_stream, zt_mu_error *err);
void zt_rd_drop_obj(fz_context *ctx, pdf_obj *obj);

/* Feeds the data of stream `num` to `sink` (decoded when `decode`, else as stored
   but decrypted). `sink` returns non-zero to stop: the call then answers ZT_RD_STOPPED. */
typedef int (*zt_rd_sink)(void *user, const unsigned char *data, size_t len);
int zt_rd_stream(fz_context *ctx, pdf_document *doc, int num, int decode, zt_rd_sink sink, void *user,
                 zt_mu_error *err);

#ifdef __cplusplus
}
#endif

#endif
