/* MuPDF calls of the page layout loader. */
#ifndef ZT_RENDER_LAYOUT_LOAD_GLUE_H
#define ZT_RENDER_LAYOUT_LOAD_GLUE_H

#include "mupdf/mupdf_glue.h"

#ifdef __cplusplus
extern "C" {
#endif

int zt_ly_version(fz_context *ctx, fz_document *doc);
/* Whether the document was read through a repair of its cross-reference data
   (nonzero also for a document that is not a PDF). */
int zt_ly_repaired(fz_context *ctx, fz_document *doc);
/* Displayed size, crop box clipped to the media box, quarter turns of one page. */
int zt_ly_page(fz_context *ctx, fz_document *doc, int number, float size[2], double box[4], int *quarter_turns,
               zt_mu_error *err);

#ifdef __cplusplus
}
#endif

#endif
