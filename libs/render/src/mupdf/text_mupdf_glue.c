/* Text extraction over MuPDF: a device that passes glyphs on, and a run
   processor whose marked-content operators first flush the text the processor
   holds back, so that glyphs and marked content arrive in content order. */
#define _GNU_SOURCE 1
#include "mupdf/text_mupdf_glue.h"
#include "mupdf/mupdf_glue.h"

#include <math.h>
#include <string.h>

#include <mupdf/pdf.h>

/* ---- the device ---- */

typedef struct {
    fz_device super;
    const zt_text_sink *sink;
    fz_cookie *cookie;
    /* The text last passed on, held so that its address is not reused: text that is
       filled or stroked and then also clips (render modes 4 to 6) comes once. */
    fz_text *last;
} text_device;

/* A glyph's advance, 0 when the font cannot give it. The MuPDF error guard
   stays in here, away from the caller's loop variables. */
static float advance_of(fz_context *ctx, fz_font *font, int gid, int wmode) {
    float advance = 0;
    fz_var(advance);
    fz_try(ctx) advance = fz_advance_glyph(ctx, font, gid, wmode);
    fz_catch(ctx) advance = 0;
    return advance;
}

/* Whether a glyph without text is TeX's bar of "mapsto": a glyph of no advance that
   the font names "mapsto" or "mapstochar", set where the arrow it goes with starts. */
static int is_mapsto_bar(fz_context *ctx, fz_font *font, int gid, float advance) {
    char name[16];
    if (!font || font->t3procs || advance > 1e-6f || advance < -1e-6f) return 0;
    name[0] = 0;
    fz_try(ctx) fz_get_glyph_name(ctx, font, gid, name, (int)sizeof name);
    fz_catch(ctx) name[0] = 0;
    return strcmp(name, "mapsto") == 0 || strcmp(name, "mapstochar") == 0;
}

/* Whether item `j` of a span is a glyph drawn where item `i` stands. */
static int drawn_at(const fz_text_span *span, int i, int j) {
    const fz_text_item *a = &span->items[i], *b;
    if (j >= span->len || span->items[j].gid < 0) return 0;
    b = &span->items[j];
    return fabsf(a->x - b->x) < 1e-3f && fabsf(a->y - b->y) < 1e-3f;
}

static void pass_text(fz_context *ctx, text_device *d, const fz_text *text, fz_matrix ctm) {
    const fz_text_span *span;
    int ucs[64];
    if (text != d->last) {
        fz_drop_text(ctx, d->last);
        d->last = fz_keep_text(ctx, text);
    }
    if (d->sink->cancelled && d->sink->cancelled(d->sink->user)) {
        d->cookie->abort = 1;
        return;
    }
    for (span = text->head; span; span = span->next) {
        int i = 0;
        int type3 = span->font && span->font->t3procs ? 1 : 0;
        int over_bar = 0;
        while (i < span->len) {
            const fz_text_item *it = &span->items[i];
            zt_text_glyph g;
            int n = 0, j = i + 1;
            /* Further characters of one glyph (a ligature's text) follow as items without a glyph. */
            if (it->ucs >= 0) ucs[n++] = it->ucs;
            while (j < span->len && span->items[j].gid < 0) {
                if (span->items[j].ucs >= 0 && n < (int)(sizeof ucs / sizeof ucs[0])) ucs[n++] = span->items[j].ucs;
                ++j;
            }
            if (it->gid < 0) { /* characters without any glyph before them */
                i = j;
                continue;
            }
            memset(&g, 0, sizeof g);
            g.type3 = type3;
            /* A lone replacement character means the interpreter knows no text. */
            if (n == 0 || (n == 1 && ucs[0] == 0xFFFD)) {
                g.ucs = NULL;
                g.nucs = 0;
            } else {
                g.ucs = ucs;
                g.nucs = n;
            }
            g.advance = advance_of(ctx, span->font, it->gid, span->wmode);
            if (!g.ucs && drawn_at(span, i, j) && is_mapsto_bar(ctx, span->font, it->gid, g.advance)) {
                over_bar = 1;
                i = j;
                continue;
            }
            g.over_mapsto_bar = over_bar;
            over_bar = 0;
            g.vertical = span->wmode;
            g.font = span->font;
            g.gid = it->gid;
            g.trm = span->trm;
            g.trm.e = it->x;
            g.trm.f = it->y;
            g.ctm = ctm;
            d->sink->glyph(d->sink->user, &g);
            i = j;
        }
    }
}

static void t_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                        const float *color, float alpha, fz_color_params cp) {
    (void)cs; (void)color; (void)alpha; (void)cp;
    pass_text(ctx, (text_device *)dev, text, ctm);
}

static void t_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *st,
                          fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
    (void)st; (void)cs; (void)color; (void)alpha; (void)cp;
    pass_text(ctx, (text_device *)dev, text, ctm);
}

static void t_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm) {
    pass_text(ctx, (text_device *)dev, text, ctm);
}

/* Text that clips is read too: a pattern fill draws through the text as a clip,
   and render mode 7 shows the text only as a clip. */
static void t_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
    text_device *d = (text_device *)dev;
    (void)scissor;
    if (text != d->last) pass_text(ctx, d, text, ctm);
}

static void t_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *st,
                               fz_matrix ctm, fz_rect scissor) {
    (void)st;
    t_clip_text(ctx, dev, text, ctm, scissor);
}

static void t_drop_device(fz_context *ctx, fz_device *dev) {
    text_device *d = (text_device *)dev;
    fz_drop_text(ctx, d->last);
    d->last = NULL;
}

int zt_mu_glyph_outline_box(fz_context *ctx, fz_font *font, int gid, fz_rect *box) {
    int ok = 1;
    fz_try(ctx) *box = fz_bound_glyph(ctx, font, gid, fz_identity);
    fz_catch(ctx) ok = 0;
    return ok;
}

/* ---- the wrapped run processor ---- */

typedef struct {
    void (*BMC)(fz_context *, pdf_processor *, const char *);
    void (*BDC)(fz_context *, pdf_processor *, const char *, pdf_obj *, pdf_obj *);
    void (*EMC)(fz_context *, pdf_processor *);
    void (*ET)(fz_context *, pdf_processor *);
    void (*Tf)(fz_context *, pdf_processor *, const char *, pdf_font_desc *, float);
    void (*Do_form)(fz_context *, pdf_processor *, const char *, pdf_obj *, pdf_obj *);
    const zt_text_sink *sink;
    /* The resources the content being run names its fonts in, innermost form last;
       forms nested deeper than the stack holds count in `depth` alone. */
    pdf_obj *resources[16];
    int depth;
} wrap_state;

/* The processor being run on this thread (runs nest: Form XObjects use the same one). */
static __thread wrap_state *t_wrap;

/* The run processor keeps shown text until the end of the text object; ending
   the text object's accumulation flushes it without touching the text matrices. */
static void flush_text(fz_context *ctx, pdf_processor *proc) { t_wrap->ET(ctx, proc); }

static void w_BMC(fz_context *ctx, pdf_processor *proc, const char *tag) {
    flush_text(ctx, proc);
    t_wrap->BMC(ctx, proc, tag);
    t_wrap->sink->begin_marked(t_wrap->sink->user, NULL, 0, 0);
}

static void w_BDC(fz_context *ctx, pdf_processor *proc, const char *tag, pdf_obj *raw, pdf_obj *cooked) {
    pdf_obj *props = cooked ? cooked : raw;
    pdf_obj *at = pdf_is_dict(ctx, props) ? pdf_dict_get(ctx, props, PDF_NAME(ActualText)) : NULL;
    flush_text(ctx, proc);
    t_wrap->BDC(ctx, proc, tag, raw, cooked);
    if (at && pdf_is_string(ctx, at))
        t_wrap->sink->begin_marked(t_wrap->sink->user, pdf_to_str_buf(ctx, at), pdf_to_str_len(ctx, at), 1);
    else
        t_wrap->sink->begin_marked(t_wrap->sink->user, NULL, 0, 0);
}

static void w_EMC(fz_context *ctx, pdf_processor *proc) {
    flush_text(ctx, proc);
    t_wrap->sink->end_marked(t_wrap->sink->user);
    t_wrap->EMC(ctx, proc);
}

/* The one character code `code` of a simple font reads as, 0 for none or several: the
   font's ToUnicode map first, else the characters its encoding names. */
static int code_character(pdf_font_desc *font, int code) {
    int ucs[PDF_MRANGE_CAP];
    int n = font->to_unicode ? pdf_lookup_cmap_full(font->to_unicode, code, ucs) : 0;
    if (n == 1 && ucs[0] > 0) return ucs[0];
    if (n > 1) return 0;
    return code >= 0 && (size_t)code < font->cid_to_ucs_len ? font->cid_to_ucs[code] : 0;
}

/* The font dictionary the current resources name `name`, when it is the one MuPDF
   loaded as `desc`; NULL where the resources are not known or name another. */
static pdf_obj *selected_font_dict(fz_context *ctx, const char *name, pdf_font_desc *desc) {
    pdf_obj *resources, *dict;
    pdf_font_desc *loaded = NULL;
    int same = 0;
    if (!name || t_wrap->depth < 1 || t_wrap->depth > (int)(sizeof t_wrap->resources / sizeof t_wrap->resources[0]))
        return NULL;
    resources = t_wrap->resources[t_wrap->depth - 1];
    dict = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)), name);
    if (!pdf_is_dict(ctx, dict)) return NULL;
    fz_var(loaded);
    fz_try(ctx) {
        loaded = pdf_load_font(ctx, pdf_get_bound_document(ctx, dict), resources, dict);
        same = loaded == desc;
    }
    fz_always(ctx) pdf_drop_font(ctx, loaded);
    fz_catch(ctx) same = 0;
    return same ? dict : NULL;
}

/* The glyph names a font's Differences array gives its codes. */
static void differences_names(fz_context *ctx, pdf_obj *font_dict, const char *names[256]) {
    pdf_obj *encoding = pdf_dict_get(ctx, font_dict, PDF_NAME(Encoding));
    pdf_obj *differences = pdf_is_dict(ctx, encoding) ? pdf_dict_get(ctx, encoding, PDF_NAME(Differences)) : NULL;
    int i, n = pdf_array_len(ctx, differences), code = 0;
    for (i = 0; i < n; ++i) {
        pdf_obj *item = pdf_array_get(ctx, differences, i);
        if (pdf_is_int(ctx, item)) {
            code = pdf_to_int(ctx, item);
        } else if (pdf_is_name(ctx, item)) {
            if (code >= 0 && code < 256) names[code] = pdf_to_name(ctx, item);
            ++code;
        }
    }
}

static void tell_type3_font(fz_context *ctx, const char *name, pdf_font_desc *desc) {
    const zt_text_sink *sink = t_wrap->sink;
    fz_font *font = desc->font;
    zt_type3_glyph glyphs[256];
    const char *names[256] = {0};
    pdf_obj *dict;
    int n = 0, code;
    if (!sink->knows_type3_font || !sink->type3_font || sink->knows_type3_font(sink->user, font)) return;
    dict = selected_font_dict(ctx, name, desc);
    if (dict) differences_names(ctx, dict, names);
    for (code = 0; code < 256; ++code) {
        unsigned char *data = NULL;
        size_t length;
        if (!font->t3procs[code]) continue;
        length = fz_buffer_storage(ctx, font->t3procs[code], &data);
        glyphs[n].procedure = data;
        glyphs[n].length = length;
        glyphs[n].code = code;
        glyphs[n].ucs = code_character(desc, code);
        glyphs[n].name = names[code];
        ++n;
    }
    sink->type3_font(sink->user, fz_keep_font(ctx, font), font->t3matrix.d, glyphs, n);
}

static void w_Tf(fz_context *ctx, pdf_processor *proc, const char *name, pdf_font_desc *font, float size) {
    t_wrap->Tf(ctx, proc, name, font, size);
    if (font && font->font && font->font->t3procs) tell_type3_font(ctx, name, font);
}

/* A form's content names its fonts in its own resources, or in those of the page
   that draws it when it has none. */
static void w_Do_form(fz_context *ctx, pdf_processor *proc, const char *name, pdf_obj *form, pdf_obj *page_resources) {
    wrap_state *ws = t_wrap;
    pdf_obj *resources = pdf_xobject_resources(ctx, form);
    if (ws->depth >= 0 && ws->depth < (int)(sizeof ws->resources / sizeof ws->resources[0]))
        ws->resources[ws->depth] = resources ? resources : page_resources;
    ++ws->depth;
    fz_try(ctx) ws->Do_form(ctx, proc, name, form, page_resources);
    fz_always(ctx) --ws->depth;
    fz_catch(ctx) fz_rethrow(ctx);
}

void zt_mu_drop_font(fz_context *ctx, fz_font *font) { fz_drop_font(ctx, font); }

static pdf_processor *new_processor(fz_context *ctx, fz_device *dev, fz_matrix ctm, fz_default_colorspaces *dcs,
                                    fz_cookie *cookie, wrap_state *ws) {
    pdf_processor *proc = pdf_new_run_processor(ctx, dev, ctm, "View", NULL, dcs, cookie);
    /* Images and shadings carry no text: without these operators the interpreter
       neither loads them nor keeps them in the store. */
    proc->op_Do_image = NULL;
    proc->op_sh = NULL;
    ws->BMC = proc->op_BMC;
    ws->BDC = proc->op_BDC;
    ws->EMC = proc->op_EMC;
    ws->ET = proc->op_ET;
    if (ws->BMC && ws->BDC && ws->EMC && ws->ET) {
        proc->op_BMC = w_BMC;
        proc->op_BDC = w_BDC;
        proc->op_EMC = w_EMC;
    }
    ws->Tf = proc->op_Tf;
    if (ws->Tf) proc->op_Tf = w_Tf;
    ws->Do_form = proc->op_Do_form;
    if (ws->Do_form) proc->op_Do_form = w_Do_form;
    return proc;
}

static void run_annot(fz_context *ctx, pdf_annot *annot, fz_device *dev, fz_matrix ctm,
                      fz_default_colorspaces *dcs, fz_cookie *cookie, wrap_state *ws) {
    pdf_processor *proc = NULL;
    int flags = pdf_annot_flags(ctx, annot);
    if (flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) return;
    fz_var(proc);
    fz_try(ctx) {
        proc = new_processor(ctx, dev, ctm, dcs, cookie, ws);
        pdf_process_annot(ctx, proc, annot, cookie);
        pdf_close_processor(ctx, proc);
    }
    fz_always(ctx) pdf_drop_processor(ctx, proc);
    fz_catch(ctx) fz_rethrow(ctx);
}

int zt_mu_run_text(fz_context *ctx, fz_document *doc, int number, int hide_comments, const int *layer_nums,
                   const int *layer_visible, int nlayers, const zt_text_sink *sink, float *width, float *height,
                   int *content_errors, zt_mu_error *err) {
    fz_page *page = NULL;
    text_device *dev = NULL;
    pdf_processor *proc = NULL;
    fz_default_colorspaces *dcs = NULL;
    fz_cookie cookie;
    wrap_state ws;
    wrap_state *saved = t_wrap;
    int rc = ZT_MU_OK;
    memset(&cookie, 0, sizeof cookie);
    memset(&ws, 0, sizeof ws);
    ws.sink = sink;
    *width = 0;
    *height = 0;
    fz_var(page);
    fz_var(dev);
    fz_var(proc);
    fz_var(dcs);
    fz_try(ctx) {
        pdf_page *ppage;
        fz_rect bounds, mediabox;
        fz_matrix page_ctm, ctm;
        pdf_annot *annot;
        zt_mu_apply_layers(ctx, doc, layer_nums, layer_visible, nlayers);
        page = zt_mu_load_page_unlinked(ctx, doc, number);
        bounds = fz_bound_page(ctx, page);
        *width = bounds.x1 - bounds.x0;
        *height = bounds.y1 - bounds.y0;
        ppage = pdf_page_from_fz_page(ctx, page);
        dev = fz_new_derived_device(ctx, text_device);
        dev->super.fill_text = t_fill_text;
        dev->super.stroke_text = t_stroke_text;
        dev->super.ignore_text = t_ignore_text;
        dev->super.clip_text = t_clip_text;
        dev->super.clip_stroke_text = t_clip_stroke_text;
        dev->super.drop_device = t_drop_device;
        dev->sink = sink;
        dev->cookie = &cookie;
        if (!ppage) {
            /* Not a PDF page: plain text without marked content. */
            fz_run_page(ctx, page, &dev->super, fz_translate(-bounds.x0, -bounds.y0), &cookie);
        } else {
            t_wrap = &ws;
            pdf_page_transform(ctx, ppage, &mediabox, &page_ctm);
            ctm = fz_concat(page_ctm, fz_translate(-bounds.x0, -bounds.y0));
            dcs = pdf_load_default_colorspaces(ctx, ppage->doc, ppage);
            proc = new_processor(ctx, &dev->super, ctm, dcs, &cookie, &ws);
            ws.resources[0] = pdf_page_resources(ctx, ppage);
            ws.depth = 1;
            pdf_process_contents(ctx, proc, ppage->doc, pdf_page_resources(ctx, ppage), pdf_page_contents(ctx, ppage),
                                 &cookie);
            pdf_close_processor(ctx, proc);
            pdf_drop_processor(ctx, proc);
            proc = NULL;
            if (!cookie.abort) {
                for (annot = pdf_first_annot(ctx, ppage); annot && !cookie.abort; annot = pdf_next_annot(ctx, annot))
                    if (!hide_comments || pdf_annot_type(ctx, annot) == PDF_ANNOT_LINK)
                        run_annot(ctx, annot, &dev->super, ctm, dcs, &cookie, &ws);
                for (annot = pdf_first_widget(ctx, ppage); annot && !cookie.abort; annot = pdf_next_widget(ctx, annot))
                    run_annot(ctx, annot, &dev->super, ctm, dcs, &cookie, &ws);
            }
        }
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx) {
        t_wrap = saved;
        pdf_drop_processor(ctx, proc);
        fz_drop_default_colorspaces(ctx, dcs);
        if (dev) fz_drop_device(ctx, &dev->super);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        if (cookie.abort) {
            rc = ZT_MU_ABORTED;
        } else {
            const char *msg = fz_caught_message(ctx);
            if (err) {
                strncpy(err->text, msg ? msg : "unknown error", sizeof err->text - 1);
                err->text[sizeof err->text - 1] = 0;
            }
            rc = ZT_MU_ERROR;
        }
    }
    if (rc == ZT_MU_OK && cookie.abort) rc = ZT_MU_ABORTED;
    *content_errors = cookie.errors;
    return rc;
}

void zt_mu_forget_unused_objects(fz_context *ctx, fz_document *doc) {
    pdf_document *pdf = pdf_document_from_fz_document(ctx, doc);
    if (!pdf) return;
    fz_try(ctx) pdf_clear_xref(ctx, pdf);
    fz_catch(ctx) { /* nothing was dropped that is still needed */ }
}
