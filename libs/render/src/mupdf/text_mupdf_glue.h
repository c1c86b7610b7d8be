/* Runs one PDF page through MuPDF for text extraction: glyphs and marked
   content arrive at a sink, in content order. Every MuPDF error is caught
   inside and comes back as a return code (see mupdf_glue.h). */
#ifndef ZT_RENDER_TEXT_MUPDF_GLUE_H
#define ZT_RENDER_TEXT_MUPDF_GLUE_H

#include <stddef.h>

#include "mupdf/mupdf_glue.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zt_text_glyph {
    int type3;          /* 1: Type3 glyph, 0: outline glyph */
    const int *ucs;     /* Unicode characters, NULL when none is known */
    int nucs;
    float advance;      /* advance width in em (MuPDF units); <= 0 when unknown */
    int vertical;       /* the font writes vertically */
    fz_font *font;      /* for the outline box on demand */
    int gid;
    fz_matrix trm;      /* glyph (em) to user space, origin included */
    fz_matrix ctm;      /* user space to page display space */
    int over_mapsto_bar; /* drawn where TeX's "mapsto" bar stood, which is not passed on */
} zt_text_glyph;

/* One glyph procedure of a Type 3 font, for the size its declared boxes show. */
typedef struct zt_type3_glyph {
    const unsigned char *procedure; /* the procedure's content, decoded */
    size_t length;
    int code;
    int ucs;                        /* the one character the code reads as; 0 for none or several */
    const char *name;               /* the glyph name the font's Differences give the code, or NULL */
} zt_type3_glyph;

typedef struct zt_text_sink {
    /* Callbacks must not raise anything; they run inside MuPDF. */
    void (*glyph)(void *user, const zt_text_glyph *g);
    void (*begin_marked)(void *user, const char *actual_text, size_t len, int has_actual_text);
    void (*end_marked)(void *user);
    int (*cancelled)(void *user);
    /* Whether the sink has been told of this Type 3 font already. */
    int (*knows_type3_font)(void *user, const fz_font *font);
    /* A Type 3 font the content selects, before its first glyph: its glyph procedures
       by code, and the vertical scale of its FontMatrix. The sink holds a reference
       to `font` from here on and drops it with zt_mu_drop_font. */
    void (*type3_font)(void *user, fz_font *font, double matrix_d, const zt_type3_glyph *glyphs, int n);
    void *user;
} zt_text_sink;

/* The outline box of a glyph in em units; returns 0 when unavailable. */
int zt_mu_glyph_outline_box(fz_context *ctx, fz_font *font, int gid, fz_rect *box);

/* Drops a font reference the text sink was handed. */
void zt_mu_drop_font(fz_context *ctx, fz_font *font);

/* Interprets page `page` (page content, then the appearances of visible
   annotations; with `hide_comments` only those of widgets and links) with the
   text sink. `width` and `height` receive the displayed page size, `content_errors` how
   many errors the interpreter passed over (see zt_mu_record). */
int zt_mu_run_text(fz_context *ctx, fz_document *doc, int page, int hide_comments, const int *layer_nums,
                   const int *layer_visible, int nlayers, const zt_text_sink *sink, float *width, float *height,
                   int *content_errors, zt_mu_error *err);

/* Drops the parsed objects nothing but the document holds any more; they are parsed
   again from the file when asked for. Reading every page's text would otherwise keep
   the whole document's objects. */
void zt_mu_forget_unused_objects(fz_context *ctx, fz_document *doc);

#ifdef __cplusplus
}
#endif

#endif
