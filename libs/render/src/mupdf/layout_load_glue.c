#include "mupdf/layout_load_glue.h"

#include <string.h>

#include <mupdf/pdf.h>

int zt_ly_version(fz_context *ctx, fz_document *doc) {
    pdf_document *pdf = pdf_document_from_fz_document(ctx, doc);
    int version = 17;
    if (!pdf) return version;
    fz_try(ctx) version = pdf_version(ctx, pdf);
    fz_catch(ctx) version = 17;
    return version;
}

int zt_ly_repaired(fz_context *ctx, fz_document *doc) {
    pdf_document *pdf = pdf_document_from_fz_document(ctx, doc);
    int repaired = 1;
    if (!pdf) return repaired;
    fz_try(ctx) repaired = pdf_was_repaired(ctx, pdf);
    fz_catch(ctx) repaired = 1;
    return repaired;
}

static int quarter_turns_of(fz_context *ctx, pdf_obj *pageobj) {
    int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(Rotate)));
    rotate = rotate % 360;
    if (rotate < 0) rotate += 360;
    rotate = 90 * ((rotate + 45) / 90);
    if (rotate >= 360) rotate = 0;
    return rotate / 90;
}

/* The displayed size is the page's bounds as drawing sees them: the clipped crop
   box under the page transform (rotation, user unit). Reading it from the page
   object avoids loading the page, which would also resolve all of its links. */
int zt_ly_page(fz_context *ctx, fz_document *doc, int number, float size[2], double box[4], int *quarter_turns,
               zt_mu_error *err) {
    pdf_document *pdf = pdf_document_from_fz_document(ctx, doc);
    fz_page *page = NULL;
    int rc = ZT_MU_OK;
    fz_var(page);
    fz_try(ctx) {
        fz_rect bounds, mediabox;
        fz_matrix ctm;
        pdf_obj *pageobj = NULL;
        if (pdf) {
            pageobj = pdf_lookup_page_obj(ctx, pdf, number);
            pdf_page_obj_transform(ctx, pageobj, &mediabox, &ctm);
            bounds = fz_transform_rect(mediabox, ctm);
        } else {
            page = fz_load_page(ctx, doc, number);
            bounds = fz_bound_page(ctx, page);
            mediabox = bounds;
        }
        size[0] = bounds.x1 - bounds.x0;
        size[1] = bounds.y1 - bounds.y0;
        box[0] = mediabox.x0;
        box[1] = mediabox.y0;
        box[2] = mediabox.x1;
        box[3] = mediabox.y1;
        *quarter_turns = pageobj ? quarter_turns_of(ctx, pageobj) : 0;
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) {
        const char *msg = fz_caught_message(ctx);
        strncpy(err->text, msg && *msg ? msg : "unknown error", sizeof err->text - 1);
        err->text[sizeof err->text - 1] = 0;
        rc = ZT_MU_ERROR;
    }
    return rc;
}
