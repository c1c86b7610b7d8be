/* MuPDF calls wrapped so that no MuPDF error escapes as a longjmp. */
#define _GNU_SOURCE 1
#include "mupdf/mupdf_glue.h"

#include <linux/futex.h>
#include <malloc.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mupdf/pdf.h>

/* ---- base context with locks ---- */

static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static fz_context *g_base;
static pthread_mutex_t g_base_mutex = PTHREAD_MUTEX_INITIALIZER;
static zt_mu_font_hook g_font_hook;

/* MuPDF takes its allocation lock around every allocation and reference count
   change, so the lock sections are very short and very many: spin briefly,
   then sleep on a futex. Each lock has a cache line of its own. */
typedef struct {
    _Alignas(64) atomic_int state; /* 0 free, 1 held, 2 held with sleepers */
} zt_lock;

static zt_lock g_fast[FZ_LOCK_MAX];

static inline void cpu_relax(void) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

static void futex_wait(atomic_int *addr, int val) {
    syscall(SYS_futex, (int *)addr, FUTEX_WAIT_PRIVATE, val, NULL, NULL, 0);
}
static void futex_wake(atomic_int *addr) { syscall(SYS_futex, (int *)addr, FUTEX_WAKE_PRIVATE, 1, NULL, NULL, 0); }

static void acquire(atomic_int *st) {
    int c = 0, i;
    if (atomic_compare_exchange_strong_explicit(st, &c, 1, memory_order_acquire, memory_order_relaxed)) return;
    for (i = 0; i < 2000; ++i) {
        cpu_relax();
        if (atomic_load_explicit(st, memory_order_relaxed) == 0) {
            c = 0;
            if (atomic_compare_exchange_weak_explicit(st, &c, 1, memory_order_acquire, memory_order_relaxed)) return;
        }
    }
    while (atomic_exchange_explicit(st, 2, memory_order_acquire) != 0) futex_wait(st, 2);
}

/* The library's store look-up compares keys with the allocation lock held, and comparing two
   PDF objects may resolve a reference, whose cross-reference table may allocate: the
   allocator then takes the allocation lock again on the same thread. So that thread may take
   the allocation lock again; the other locks are never taken twice. */
static _Thread_local int t_alloc_depth;

static void lock_fn(void *user, int lock) {
    if (lock == FZ_LOCK_ALLOC && t_alloc_depth > 0) {
        ++t_alloc_depth;
        return;
    }
    acquire(&((zt_lock *)user)[lock].state);
    if (lock == FZ_LOCK_ALLOC) t_alloc_depth = 1;
}

static void unlock_fn(void *user, int lock) {
    atomic_int *st = &((zt_lock *)user)[lock].state;
    if (lock == FZ_LOCK_ALLOC && --t_alloc_depth > 0) return;
    if (atomic_exchange_explicit(st, 0, memory_order_release) == 2) futex_wake(st);
}

static void quiet(void *user, const char *message) { (void)user; (void)message; }

/* ---- allocation ----
   Drawing a page allocates a few page-sized buffers (transparency groups,
   masks) and frees them again. Fresh memory from the system costs a page
   fault per 4 KiB, and with several drawing threads those faults contend in
   the kernel, so large freed blocks are kept for reuse: enough for a page-sized
   group or two on each of the render workers drawing at once (at most 128 MiB,
   some fifteen A4 pages at 150 dpi). The workers give them back once they stand
   idle. */

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZT_KEEP_BLOCKS 0 /* the sanitizers should see every free */
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZT_KEEP_BLOCKS 0
#endif
#endif
#ifndef ZT_KEEP_BLOCKS
#define ZT_KEEP_BLOCKS 24
#endif

enum { ZT_BIG_BLOCK = 1 << 20 };

#if ZT_KEEP_BLOCKS > 0
static const size_t ZT_KEPT_BYTES_MAX = (size_t)128 << 20;
static pthread_mutex_t g_kept_mutex = PTHREAD_MUTEX_INITIALIZER;
static void *g_kept[ZT_KEEP_BLOCKS];
static size_t g_kept_size[ZT_KEEP_BLOCKS];
static int g_nkept;
static size_t g_kept_bytes;
#endif

/* Bytes the library holds (kept blocks not counted), for figures of what it keeps. Every
   allocation and free changes the count, on every drawing thread at once: each thread
   counts on a line of its own (threads beyond the lines share them), and the figure is the
   sum. A thread may free what another allocated, so one line alone may run below zero;
   the sum, taken modulo the word as each line is, is right. */
enum { ZT_COUNT_LINES = 16 };
typedef struct {
    _Alignas(64) atomic_size_t bytes;
} zt_count_line;
static zt_count_line g_live_bytes[ZT_COUNT_LINES];
static atomic_uint g_count_lines_taken;
static _Thread_local atomic_size_t *t_count_line;

static atomic_size_t *count_line(void) {
    if (!t_count_line)
        t_count_line = &g_live_bytes[atomic_fetch_add_explicit(&g_count_lines_taken, 1, memory_order_relaxed) %
                                     ZT_COUNT_LINES]
                            .bytes;
    return t_count_line;
}

static void count_allocated(void *p) {
    if (p) atomic_fetch_add_explicit(count_line(), malloc_usable_size(p), memory_order_relaxed);
}

static void count_freed(void *p) {
    if (p) atomic_fetch_sub_explicit(count_line(), malloc_usable_size(p), memory_order_relaxed);
}

size_t zt_mu_live_bytes(void) {
    size_t sum = 0;
    int i;
    for (i = 0; i < ZT_COUNT_LINES; ++i) sum += atomic_load_explicit(&g_live_bytes[i].bytes, memory_order_relaxed);
    return sum;
}

static void *take_block(size_t size) {
#if ZT_KEEP_BLOCKS > 0
    if (size >= ZT_BIG_BLOCK) {
        void *p = NULL;
        int i, best = -1;
        pthread_mutex_lock(&g_kept_mutex);
        for (i = 0; i < g_nkept; ++i)
            if (g_kept_size[i] >= size && g_kept_size[i] / 2 <= size &&
                (best < 0 || g_kept_size[i] < g_kept_size[best]))
                best = i;
        if (best >= 0) {
            p = g_kept[best];
            g_kept_bytes -= g_kept_size[best];
            --g_nkept;
            g_kept[best] = g_kept[g_nkept];
            g_kept_size[best] = g_kept_size[g_nkept];
        }
        pthread_mutex_unlock(&g_kept_mutex);
        if (p) return p;
    }
#endif
    return malloc(size);
}

static void *zt_alloc(void *user, size_t size) {
    void *p = take_block(size);
    (void)user;
    count_allocated(p);
    return p;
}

static void give_block(void *p) {
#if ZT_KEEP_BLOCKS > 0
    {
        size_t size = malloc_usable_size(p);
        if (size >= ZT_BIG_BLOCK) {
            int kept = 0;
            pthread_mutex_lock(&g_kept_mutex);
            if (g_nkept < ZT_KEEP_BLOCKS && g_kept_bytes + size <= ZT_KEPT_BYTES_MAX) {
                g_kept[g_nkept] = p;
                g_kept_size[g_nkept] = size;
                ++g_nkept;
                g_kept_bytes += size;
                kept = 1;
            }
            pthread_mutex_unlock(&g_kept_mutex);
            if (kept) return;
        }
    }
#endif
    free(p);
}

static void zt_free(void *user, void *p) {
    (void)user;
    if (!p) return;
    count_freed(p);
    give_block(p);
}

void zt_mu_release_kept_blocks(void) {
#if ZT_KEEP_BLOCKS > 0
    void *blocks[ZT_KEEP_BLOCKS];
    int i, n;
    pthread_mutex_lock(&g_kept_mutex);
    n = g_nkept;
    for (i = 0; i < n; ++i) blocks[i] = g_kept[i];
    g_nkept = 0;
    g_kept_bytes = 0;
    pthread_mutex_unlock(&g_kept_mutex);
    for (i = 0; i < n; ++i) free(blocks[i]);
#endif
}

static void *zt_realloc(void *user, void *p, size_t size) {
    size_t before;
    void *q;
    if (!p) return zt_alloc(user, size);
    before = malloc_usable_size(p);
    q = realloc(p, size);
    if (!q) return NULL; /* p stays as it was */
    atomic_fetch_sub_explicit(count_line(), before, memory_order_relaxed);
    count_allocated(q);
    return q;
}

static int is_base14(const char *name) {
    static const char *names[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                                  "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                  "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
                                  "Symbol", "ZapfDingbats"};
    size_t i;
    for (i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (!strcmp(name, names[i])) return 1;
    return 0;
}

static fz_font *font_from_hook(fz_context *ctx, const char *name, int bold, int italic, int serif, int ordering) {
    const unsigned char *data = NULL;
    size_t len = 0;
    fz_buffer *buf;
    fz_font *font = NULL;
    zt_mu_font_hook hook = g_font_hook;
    if (!hook || !hook(name ? name : "", bold, italic, serif, ordering, &data, &len) || !data || !len) return NULL;
    /* Errors here travel back into MuPDF's own error handling (C frames only). */
    buf = fz_new_buffer_from_copied_data(ctx, data, len);
    fz_var(font);
    fz_try(ctx) font = fz_new_font_from_buffer(ctx, NULL, buf, 0, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) font = NULL;
    return font;
}

static fz_font *system_font(fz_context *ctx, const char *name, int bold, int italic, int needs_exact_metrics) {
    (void)needs_exact_metrics;
    if (name && is_base14(name)) return NULL; /* the interpreter's own standard fonts */
    return font_from_hook(ctx, name, bold, italic, 0, -1);
}

static fz_font *system_cjk_font(fz_context *ctx, const char *name, int ordering, int serif) {
    return font_from_hook(ctx, name, 0, 0, serif, ordering);
}

/* A context with the program's allocator and font look-up, its locks in `locks`. */
static fz_context *new_context(zt_lock *locks) {
    fz_locks_context lk;
    fz_alloc_context alloc;
    fz_context *ctx;
    lk.user = locks;
    lk.lock = lock_fn;
    lk.unlock = unlock_fn;
    alloc.user = NULL;
    alloc.malloc = zt_alloc;
    alloc.realloc = zt_realloc;
    alloc.free = zt_free;
    ctx = fz_new_context(&alloc, &lk, FZ_STORE_DEFAULT);
    if (!ctx) return NULL;
    fz_set_warning_callback(ctx, quiet, NULL);
    fz_set_error_callback(ctx, quiet, NULL);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        fz_install_load_system_font_funcs(ctx, system_font, system_cjk_font, NULL);
    }
    fz_catch(ctx) {
        fz_drop_context(ctx);
        ctx = NULL;
    }
    return ctx;
}

static void make_base(void) { g_base = new_context(g_fast); }

fz_context *zt_mu_new_own_context(void) {
    fz_context *ctx;
    zt_lock *locks = aligned_alloc(_Alignof(zt_lock), sizeof(zt_lock) * FZ_LOCK_MAX);
    if (!locks) return NULL;
    memset(locks, 0, sizeof(zt_lock) * FZ_LOCK_MAX);
    ctx = new_context(locks);
    if (!ctx) free(locks);
    return ctx;
}

void zt_mu_drop_own_context(fz_context *ctx) {
    void *locks;
    if (!ctx) return;
    locks = ctx->locks.user;
    fz_drop_context(ctx);
    free(locks);
}

fz_context *zt_mu_base_context(void) {
    pthread_once(&g_once, make_base);
    return g_base;
}

void zt_mu_set_font_hook(zt_mu_font_hook hook) { g_font_hook = hook; }

fz_context *zt_mu_clone_context(void) {
    fz_context *base = zt_mu_base_context();
    fz_context *ctx;
    if (!base) return NULL;
    /* Cloning reads the base context; keep clones from racing each other. */
    pthread_mutex_lock(&g_base_mutex);
    ctx = fz_clone_context(base);
    pthread_mutex_unlock(&g_base_mutex);
    return ctx;
}

void zt_mu_drop_context(fz_context *ctx) {
    if (ctx) fz_drop_context(ctx);
}

static void set_error(fz_context *ctx, zt_mu_error *err) {
    if (!err) return;
    const char *msg = fz_caught_message(ctx);
    strncpy(err->text, msg ? msg : "unknown error", sizeof err->text - 1);
    err->text[sizeof err->text - 1] = 0;
}

/* ---- documents ---- */

int zt_mu_open(fz_context *ctx, const unsigned char *data, size_t len, const char *password, fz_document **out) {
    fz_stream *stm = NULL;
    fz_document *doc = NULL;
    int code = 0;
    *out = NULL;
    fz_var(stm);
    fz_var(doc);
    fz_var(code);
    fz_try(ctx) {
        stm = fz_open_memory(ctx, data, len);
        doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password ? password : ""))
            code = 1;
        else if (fz_count_pages(ctx, doc) < 0)
            code = 255;
    }
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) code = 255;
    if (code) {
        if (doc) fz_drop_document(ctx, doc);
        return code;
    }
    *out = doc;
    return 0;
}

/* The store is shared by every drawing thread, and a look-up compares its key with the
   stored keys of other documents too, which may resolve a stored key in its own document.
   Dropping a document takes its cross-reference table apart before its entries leave the
   store, so a thread drawing another document could read the freed table meanwhile. The
   document's entries leave the store first, while it is still whole. */
void zt_mu_drop_document(fz_context *ctx, fz_document *doc) {
    pdf_document *pdf;
    if (!doc) return;
    pdf = pdf_document_from_fz_document(ctx, doc);
    if (pdf) {
        fz_try(ctx) pdf_empty_store(ctx, pdf);
        fz_catch(ctx) { /* left to the drop, as before */ }
    }
    fz_drop_document(ctx, doc);
}

/* Every entry its context's store keeps for this document (decoded images, fonts, colour
   spaces, functions) leaves it; they are made again from the file when asked for. The
   caller has exclusive use of the document, which is whole, as for zt_mu_drop_document. */
void zt_mu_empty_document_store(fz_context *ctx, fz_document *doc) {
    pdf_document *pdf = pdf_document_from_fz_document(ctx, doc);
    if (!pdf) return;
    fz_try(ctx) pdf_empty_store(ctx, pdf);
    fz_catch(ctx) { /* entries left behind are only memory */ }
}

/* The glyphs drawn so far leave the glyph cache, which a context shares with its clones
   (every context cloned from the base shares one); they hold their fonts, so a document's fonts outlive its store entries until
   they go. Safe while other threads draw: the cache has its own lock, and a glyph being
   drawn is kept by its user. */
void zt_mu_purge_glyphs(fz_context *ctx) { fz_purge_glyph_cache(ctx); }

int zt_mu_count_pages(fz_context *ctx, fz_document *doc, int *count, zt_mu_error *err) {
    int rc = ZT_MU_OK;
    fz_try(ctx) *count = fz_count_pages(ctx, doc);
    fz_catch(ctx) {
        set_error(ctx, err);
        rc = ZT_MU_ERROR;
    }
    return rc;
}

int zt_mu_lists_fewer_than_its_trailer(fz_context *ctx, fz_document *doc) {
    int fewer = 0;
    pdf_document *pdf = pdf_specifics(ctx, doc);
    if (!pdf) return 0;
    fz_try(ctx) fewer = pdf_xref_len(ctx, pdf) < pdf_dict_get_int(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Size));
    fz_catch(ctx) fewer = 0;
    return fewer;
}

/* The swap is not an edit of the document: it is undone right after the load. Made as an
   edit, the first one would start an incremental section as long as the whole
   cross-reference table (2.7 MB for a file of 84,000 objects), kept for the document's
   life and marking it changed. While the document is being written the library changes
   objects in place without recording them, which is what the swap needs. */
static void swap_annots(fz_context *ctx, pdf_document *pdf, pdf_obj *pageobj, pdf_obj *annots) {
    const int writing = pdf->save_in_progress;
    pdf->save_in_progress = 1;
    fz_try(ctx) pdf_dict_put(ctx, pageobj, PDF_NAME(Annots), annots);
    fz_always(ctx) pdf->save_in_progress = writing;
    fz_catch(ctx) fz_rethrow(ctx);
}

/* Link annotations are never drawn, but loading a page resolves every link's
   target (named destinations, page numbers), which on heavily linked files is
   most of the page's load time and is done while the document is held. We only
   draw and read pages here, so a page is loaded with its link entries taken out
   of /Annots for the duration of the load; the array is put back afterwards.
   Returns the original array (kept) when it was swapped, else NULL. */
static pdf_obj *hide_links(fz_context *ctx, pdf_document *pdf, int number, pdf_obj **page_out) {
    pdf_obj *pageobj = pdf_lookup_page_obj(ctx, pdf, number);
    pdf_obj *annots = pdf_dict_get(ctx, pageobj, PDF_NAME(Annots));
    pdf_obj *kept = NULL;
    int i, n = pdf_array_len(ctx, annots), links = 0;
    for (i = 0; i < n; ++i)
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype)), PDF_NAME(Link)))
            ++links;
    if (links == 0) return NULL;
    kept = pdf_new_array(ctx, pdf, n - links);
    fz_try(ctx) {
        for (i = 0; i < n; ++i) {
            pdf_obj *a = pdf_array_get(ctx, annots, i);
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Link))) pdf_array_push(ctx, kept, a);
        }
        annots = pdf_keep_obj(ctx, pdf_dict_get(ctx, pageobj, PDF_NAME(Annots)));
        swap_annots(ctx, pdf, pageobj, kept);
    }
    fz_always(ctx) pdf_drop_obj(ctx, kept);
    fz_catch(ctx) fz_rethrow(ctx);
    *page_out = pageobj;
    return annots;
}

fz_page *zt_mu_load_page_unlinked(fz_context *ctx, fz_document *doc, int number) {
    fz_page *page = NULL;
    pdf_obj *original = NULL, *pageobj = NULL;
    pdf_document *pdf = pdf_specifics(ctx, doc);
    fz_var(original);
    fz_var(pageobj);
    fz_var(page);
    fz_try(ctx) {
        if (pdf) original = hide_links(ctx, pdf, number, &pageobj);
        page = fz_load_page(ctx, doc, number);
    }
    fz_always(ctx) {
        if (original) {
            fz_try(ctx) swap_annots(ctx, pdf, pageobj, original);
            fz_catch(ctx) { /* the page keeps the reduced array; drawing is unaffected */ }
            pdf_drop_obj(ctx, original);
        }
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return page;
}

int zt_mu_load_page(fz_context *ctx, fz_document *doc, int number, fz_page **out, fz_rect *bounds,
                    zt_mu_error *err) {
    fz_page *page = NULL;
    int rc = ZT_MU_OK;
    *out = NULL;
    fz_var(page);
    fz_var(rc);
    fz_try(ctx) {
        page = zt_mu_load_page_unlinked(ctx, doc, number);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_drop_page(ctx, page);
        page = NULL;
        set_error(ctx, err);
        rc = ZT_MU_ERROR;
    }
    *out = page;
    return rc;
}

void zt_mu_drop_page(fz_context *ctx, fz_page *page) {
    if (page) fz_drop_page(ctx, page);
}

/* ---- the filtering device ---- */

typedef struct {
    fz_device super;
    fz_device *target;
    const zt_mu_filter *filter;
    fz_cookie *cookie;
} filter_device;

static void check_cancel(filter_device *d) {
    if (d->filter && d->filter->cancelled && d->filter->cancelled(d->filter->user)) d->cookie->abort = 1;
}

/* Recolours a plain paint colour; writes the replacement into rgb/alpha and
   returns the colour space to paint with. */
static fz_colorspace *recolour(fz_context *ctx, filter_device *d, fz_colorspace *cs, const float *color,
                               float *alpha, fz_color_params cp, int is_text, float out[FZ_MAX_COLORS],
                               const float **use) {
    float rgba[4];
    *use = color;
    check_cancel(d);
    if (!d->filter || !d->filter->recolour || !cs || !color) return cs;
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgba, NULL, cp);
    rgba[3] = *alpha;
    d->filter->recolour(d->filter->user, rgba, is_text);
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
    *alpha = rgba[3];
    *use = out;
    return fz_device_rgb(ctx);
}

#define DEV(dev) ((filter_device *)(dev))

static void f_close(fz_context *ctx, fz_device *dev) { (void)ctx; (void)dev; }

static void f_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                        fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
    float buf[FZ_MAX_COLORS];
    const float *use;
    cs = recolour(ctx, DEV(dev), cs, color, &alpha, cp, 0, buf, &use);
    fz_fill_path(ctx, DEV(dev)->target, path, even_odd, ctm, cs, use, alpha, cp);
}

static void f_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *st,
                          fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
    float buf[FZ_MAX_COLORS];
    const float *use;
    cs = recolour(ctx, DEV(dev), cs, color, &alpha, cp, 0, buf, &use);
    fz_stroke_path(ctx, DEV(dev)->target, path, st, ctm, cs, use, alpha, cp);
}

static void f_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                        fz_rect scissor) {
    fz_clip_path(ctx, DEV(dev)->target, path, even_odd, ctm, scissor);
}

static void f_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *st,
                               fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, DEV(dev)->target, path, st, ctm, scissor);
}

static void f_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                        const float *color, float alpha, fz_color_params cp) {
    float buf[FZ_MAX_COLORS];
    const float *use;
    cs = recolour(ctx, DEV(dev), cs, color, &alpha, cp, 1, buf, &use);
    fz_fill_text(ctx, DEV(dev)->target, text, ctm, cs, use, alpha, cp);
}

static void f_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *st,
                          fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
    float buf[FZ_MAX_COLORS];
    const float *use;
    cs = recolour(ctx, DEV(dev), cs, color, &alpha, cp, 1, buf, &use);
    fz_stroke_text(ctx, DEV(dev)->target, text, st, ctm, cs, use, alpha, cp);
}

static void f_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
    fz_clip_text(ctx, DEV(dev)->target, text, ctm, scissor);
}

static void f_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *st,
                               fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, DEV(dev)->target, text, st, ctm, scissor);
}

static void f_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm) {
    fz_ignore_text(ctx, DEV(dev)->target, text, ctm);
}

static void f_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shd, fz_matrix ctm, float alpha,
                         fz_color_params cp) {
    check_cancel(DEV(dev));
    fz_fill_shade(ctx, DEV(dev)->target, shd, ctm, alpha, cp);
}

static void f_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                         fz_color_params cp) {
    check_cancel(DEV(dev));
    fz_fill_image(ctx, DEV(dev)->target, img, ctm, alpha, cp);
}

static void f_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                              const float *color, float alpha, fz_color_params cp) {
    float buf[FZ_MAX_COLORS];
    const float *use;
    cs = recolour(ctx, DEV(dev), cs, color, &alpha, cp, 0, buf, &use);
    fz_fill_image_mask(ctx, DEV(dev)->target, img, ctm, cs, use, alpha, cp);
}

static void f_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
    fz_clip_image_mask(ctx, DEV(dev)->target, img, ctm, scissor);
}

static void f_pop_clip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, DEV(dev)->target); }

static void f_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                         const float *bc, fz_color_params cp) {
    fz_begin_mask(ctx, DEV(dev)->target, area, luminosity, cs, bc, cp);
}

static void f_end_mask(fz_context *ctx, fz_device *dev) { fz_end_mask(ctx, DEV(dev)->target); }

static void f_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                          int knockout, int blendmode, float alpha) {
    fz_begin_group(ctx, DEV(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

static void f_end_group(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, DEV(dev)->target); }

static int f_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                        fz_matrix ctm, int id) {
    return fz_begin_tile_id(ctx, DEV(dev)->target, area, view, xstep, ystep, ctm, id);
}

static void f_end_tile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, DEV(dev)->target); }

static void f_render_flags(fz_context *ctx, fz_device *dev, int set, int clear) {
    fz_render_flags(ctx, DEV(dev)->target, set, clear);
}

static void f_set_default_colorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *dcs) {
    fz_set_default_colorspaces(ctx, DEV(dev)->target, dcs);
}

static void f_begin_layer(fz_context *ctx, fz_device *dev, const char *name) {
    fz_begin_layer(ctx, DEV(dev)->target, name);
}

static void f_end_layer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, DEV(dev)->target); }

static fz_device *new_filter_device(fz_context *ctx, fz_device *target, const zt_mu_filter *filter,
                                    fz_cookie *cookie) {
    filter_device *d = fz_new_derived_device(ctx, filter_device);
    d->super.close_device = f_close;
    d->super.fill_path = f_fill_path;
    d->super.stroke_path = f_stroke_path;
    d->super.clip_path = f_clip_path;
    d->super.clip_stroke_path = f_clip_stroke_path;
    d->super.fill_text = f_fill_text;
    d->super.stroke_text = f_stroke_text;
    d->super.clip_text = f_clip_text;
    d->super.clip_stroke_text = f_clip_stroke_text;
    d->super.ignore_text = f_ignore_text;
    d->super.fill_shade = f_fill_shade;
    d->super.fill_image = f_fill_image;
    d->super.fill_image_mask = f_fill_image_mask;
    d->super.clip_image_mask = f_clip_image_mask;
    d->super.pop_clip = f_pop_clip;
    d->super.begin_mask = f_begin_mask;
    d->super.end_mask = f_end_mask;
    d->super.begin_group = f_begin_group;
    d->super.end_group = f_end_group;
    d->super.begin_tile = f_begin_tile;
    d->super.end_tile = f_end_tile;
    d->super.render_flags = f_render_flags;
    d->super.set_default_colorspaces = f_set_default_colorspaces;
    d->super.begin_layer = f_begin_layer;
    d->super.end_layer = f_end_layer;
    d->super.hints = target->hints;
    d->super.flags = target->flags;
    d->target = target;
    d->filter = filter;
    d->cookie = cookie;
    return &d->super;
}

/* ---- recording and drawing ---- */

static void forward_warning(void *user, const char *message) {
    const zt_mu_filter *filter = (const zt_mu_filter *)user;
    if (filter && filter->warning) filter->warning(filter->user, message);
}

void zt_mu_apply_layers(fz_context *ctx, fz_document *doc, const int *nums, const int *visible, int n) {
    pdf_document *pdf = pdf_specifics(ctx, doc);
    pdf_obj *ocgs;
    int count, i, j;
    if (!pdf || n <= 0) return;
    count = pdf_count_layers(ctx, pdf);
    ocgs = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/OCProperties/OCGs");
    if (pdf_array_len(ctx, ocgs) != count) return;
    for (i = 0; i < count; ++i) {
        int num = pdf_to_num(ctx, pdf_array_get(ctx, ocgs, i));
        for (j = 0; j < n; ++j)
            if (nums[j] == num) pdf_enable_layer(ctx, pdf, i, visible[j]);
    }
}

/* ---- the image budget ----
   The draw device asks for an image at the resolution it is drawn at, and the codecs
   that can (JPEG) decode it at that size; the others go through every sample, and
   JBIG2 and JPEG 2000 hold the whole image while they decode. An image that would cost
   more than the budget, or that the library refuses for its size, is drawn as a
   grey placeholder instead: the drawing is given that in place of the image, through
   the store where the library looks for an image before it loads one. */

static const double ZT_IMAGE_PIXEL_BUDGET = 1073741824.0;  /* samples gone through, 2^30 */
static const double ZT_IMAGE_MEMORY_BUDGET = 1073741824.0; /* bytes a decoder holds, 1 GiB */
static const int ZT_IMAGE_SIDE_LIMIT = 1 << 16;            /* the library refuses wider images */
enum { ZT_FORM_DEPTH = 8, ZT_RESOURCE_VISITS = 4096 };

/* The image's last filter: the codec that makes its samples. */
static pdf_obj *image_codec(fz_context *ctx, pdf_obj *image) {
    pdf_obj *filter = pdf_dict_get(ctx, image, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter)) return pdf_array_get(ctx, filter, pdf_array_len(ctx, filter) - 1);
    return filter;
}

/* The codecs the budget tells apart. */
enum { ZT_CODEC_OTHER, ZT_CODEC_JPEG, ZT_CODEC_JBIG2, ZT_CODEC_JPX };

/* Whether an image of this size and codec costs more than the budget. */
static int past_budget(double width, double height, int codec) {
    double pixels = width * height, held = 0;
    if (width > ZT_IMAGE_SIDE_LIMIT || height > ZT_IMAGE_SIDE_LIMIT) return 1;
    switch (codec) {
    case ZT_CODEC_JPEG: pixels /= 64; break; /* decoded at down to an eighth a side */
    case ZT_CODEC_JBIG2: held = pixels / 8; break;
    case ZT_CODEC_JPX: held = pixels * 4 * 5; break; /* up to four components, decoder and result */
    default: break;
    }
    return pixels > ZT_IMAGE_PIXEL_BUDGET || held > ZT_IMAGE_MEMORY_BUDGET;
}

static int codec_of(fz_context *ctx, pdf_obj *image) {
    pdf_obj *codec = image_codec(ctx, image);
    if (pdf_name_eq(ctx, codec, PDF_NAME(DCTDecode)) || pdf_name_eq(ctx, codec, PDF_NAME(DCT))) return ZT_CODEC_JPEG;
    if (pdf_name_eq(ctx, codec, PDF_NAME(JBIG2Decode))) return ZT_CODEC_JBIG2;
    if (pdf_name_eq(ctx, codec, PDF_NAME(JPXDecode))) return ZT_CODEC_JPX;
    return ZT_CODEC_OTHER;
}

/* Stores the placeholder for `ref` (an image reference) unless the store holds an image
   for it already; returns 1 when the image is past the budget. */
static int stand_in_if_past_budget(fz_context *ctx, pdf_obj *ref) {
    fz_image *held;
    fz_pixmap *grey = NULL;
    fz_image *placeholder = NULL;
    if (!pdf_is_indirect(ctx, ref)) return 0;
    if (!past_budget(pdf_dict_get_int(ctx, ref, PDF_NAME(Width)), pdf_dict_get_int(ctx, ref, PDF_NAME(Height)),
                     codec_of(ctx, ref)))
        return 0;
    held = pdf_find_item(ctx, fz_drop_image_imp, ref);
    if (held) {
        fz_drop_image(ctx, held);
        return 1;
    }
    fz_var(grey);
    fz_var(placeholder);
    fz_try(ctx) {
        grey = fz_new_pixmap(ctx, fz_device_gray(ctx), 1, 1, NULL, 0);
        fz_clear_pixmap_with_value(ctx, grey, 0xC8);
        placeholder = fz_new_image_from_pixmap(ctx, grey, NULL);
        pdf_store_item(ctx, ref, placeholder, fz_image_size(ctx, placeholder));
    }
    fz_always(ctx) {
        fz_drop_image(ctx, placeholder);
        fz_drop_pixmap(ctx, grey);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return 1;
}

/* The images past the budget among the XObjects of `resources` and of the forms it
   names, to a bounded depth; the count of them. */
static int stand_in_for_images(fz_context *ctx, pdf_obj *resources, int depth, int *visits) {
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    int i, n = pdf_dict_len(ctx, xobjects), found = 0;
    for (i = 0; i < n && *visits < ZT_RESOURCE_VISITS; ++i) {
        pdf_obj *ref = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj *subtype = pdf_dict_get(ctx, ref, PDF_NAME(Subtype));
        ++*visits;
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image)))
            found += stand_in_if_past_budget(ctx, ref);
        else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < ZT_FORM_DEPTH)
            found += stand_in_for_images(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Resources)), depth + 1, visits);
    }
    return found;
}

static void budget_page_images(fz_context *ctx, fz_page *page, const zt_mu_filter *filter) {
    pdf_page *ppage = pdf_page_from_fz_page(ctx, page);
    int visits = 0;
    if (!ppage) return;
    if (stand_in_for_images(ctx, pdf_page_resources(ctx, ppage), 0, &visits) > 0 && filter && filter->warning)
        filter->warning(filter->user, ZT_IMAGE_BUDGET_WARNING);
}

int zt_mu_record(fz_context *ctx, fz_document *doc, fz_page *page, int hide_comments, const int *layer_nums,
                 const int *layer_visible, int nlayers, const zt_mu_filter *filter, fz_display_list **out,
                 fz_rect *bounds, int *content_errors, zt_mu_error *err) {
    fz_display_list *list = NULL;
    fz_device *ldev = NULL, *fdev = NULL;
    fz_cookie cookie;
    fz_warning_cb *old_cb;
    void *old_user = NULL;
    int rc = ZT_MU_OK;
    memset(&cookie, 0, sizeof cookie);
    *out = NULL;
    *content_errors = 0;
    old_cb = fz_warning_callback(ctx, &old_user);
    fz_set_warning_callback(ctx, forward_warning, (void *)filter);
    fz_var(list);
    fz_var(ldev);
    fz_var(fdev);
    fz_var(rc);
    fz_try(ctx) {
        zt_mu_apply_layers(ctx, doc, layer_nums, layer_visible, nlayers);
        *bounds = fz_bound_page(ctx, page);
        budget_page_images(ctx, page, filter);
        list = fz_new_display_list(ctx, *bounds);
        ldev = fz_new_list_device(ctx, list);
        fdev = new_filter_device(ctx, ldev, filter, &cookie);
        if (hide_comments) {
            fz_run_page_contents(ctx, page, fdev, fz_identity, &cookie);
            fz_run_page_widgets(ctx, page, fdev, fz_identity, &cookie);
        } else {
            fz_run_page(ctx, page, fdev, fz_identity, &cookie);
        }
        fz_close_device(ctx, fdev);
        fz_close_device(ctx, ldev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, fdev);
        fz_drop_device(ctx, ldev);
        fz_flush_warnings(ctx);
        fz_set_warning_callback(ctx, old_cb, old_user);
    }
    fz_catch(ctx) {
        fz_drop_display_list(ctx, list);
        list = NULL;
        if (cookie.abort) {
            rc = ZT_MU_ABORTED;
        } else {
            set_error(ctx, err);
            rc = ZT_MU_ERROR;
        }
    }
    if (rc == ZT_MU_OK && cookie.abort) {
        fz_drop_display_list(ctx, list);
        return ZT_MU_ABORTED;
    }
    *content_errors = cookie.errors;
    *out = list;
    return rc;
}

/* ---- mended page content ---- */

/* Forms inside forms are followed this deep. */
enum { MEND_FORM_DEPTH = 8 };

/* Replaces the stream `ref` with what `mend` makes of its decoded data; 1 when it did. */
static int mend_stream(fz_context *ctx, pdf_document *pdf, pdf_obj *ref, zt_mu_content_mend mend, void *user) {
    fz_buffer *data = NULL, *mended = NULL;
    const unsigned char *out = NULL;
    size_t out_len = 0;
    int replaced = 0;
    if (!pdf_is_indirect(ctx, ref) || !pdf_is_stream(ctx, ref)) return 0;
    fz_var(data);
    fz_var(mended);
    fz_var(replaced);
    fz_try(ctx) {
        unsigned char *bytes = NULL;
        size_t len;
        data = pdf_load_stream(ctx, ref);
        len = fz_buffer_storage(ctx, data, &bytes);
        if (mend(user, bytes, len, &out, &out_len)) {
            mended = fz_new_buffer_from_copied_data(ctx, out, out_len);
            pdf_update_stream(ctx, pdf, ref, mended, 0);
            replaced = 1;
        }
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, mended);
        fz_drop_buffer(ctx, data);
    }
    fz_catch(ctx) { /* the stream stays as it was */ }
    return replaced;
}

/* Mends the content `contents` (a stream or an array of them) and the forms that
   `resources` names; returns how many streams were replaced. */
static int mend_content(fz_context *ctx, pdf_document *pdf, pdf_obj *contents, pdf_obj *resources, int depth,
                        zt_mu_content_mend mend, void *user) {
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    int i, n, replaced = 0;
    if (pdf_is_array(ctx, contents)) {
        n = pdf_array_len(ctx, contents);
        for (i = 0; i < n; ++i) replaced += mend_stream(ctx, pdf, pdf_array_get(ctx, contents, i), mend, user);
    } else {
        replaced += mend_stream(ctx, pdf, contents, mend, user);
    }
    if (depth >= MEND_FORM_DEPTH) return replaced;
    n = pdf_dict_len(ctx, xobjects);
    for (i = 0; i < n; ++i) {
        pdf_obj *form = pdf_dict_get_val(ctx, xobjects, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form))) continue;
        replaced += mend_content(ctx, pdf, form, pdf_dict_get(ctx, form, PDF_NAME(Resources)), depth + 1, mend, user);
    }
    return replaced;
}

int zt_mu_mend_page_content(fz_context *ctx, fz_document *doc, int number, zt_mu_content_mend mend, void *user) {
    pdf_document *pdf = pdf_specifics(ctx, doc);
    int replaced = 0;
    if (!pdf) return 0;
    fz_var(replaced);
    fz_try(ctx) {
        pdf_obj *page = pdf_lookup_page_obj(ctx, pdf, number);
        replaced = mend_content(ctx, pdf, pdf_dict_get(ctx, page, PDF_NAME(Contents)),
                                pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), 0, mend, user);
    }
    fz_catch(ctx) { /* what was replaced before the failure stays replaced */ }
    return replaced;
}

int zt_mu_rasterise(fz_context *ctx, fz_display_list *list, fz_rect bounds, float scale, float ox, float oy, int w,
                    int h, unsigned char *samples, const unsigned char background[3], const zt_mu_filter *filter,
                    zt_mu_error *err) {
    fz_pixmap *pix = NULL;
    fz_device *ddev = NULL, *fdev = NULL;
    fz_cookie cookie;
    int rc = ZT_MU_OK;
    size_t i, n = (size_t)w * (size_t)h;
    int ix = (int)floorf(ox), iy = (int)floorf(oy);
    memset(&cookie, 0, sizeof cookie);
    {
        /* One whole pixel per store: this runs over every pixel of every page. */
        const unsigned char px[4] = {background[0], background[1], background[2], 255};
        uint32_t word;
        memcpy(&word, px, sizeof word);
        if (((uintptr_t)samples & 3) == 0) {
            uint32_t *p = (uint32_t *)(void *)samples;
            for (i = 0; i < n; ++i) p[i] = word;
        } else {
            for (i = 0; i < n; ++i) memcpy(samples + 4 * i, &word, sizeof word);
        }
    }
    fz_var(pix);
    fz_var(ddev);
    fz_var(fdev);
    fz_var(rc);
    fz_try(ctx) {
        fz_irect area = fz_make_irect(ix, iy, ix + w, iy + h);
        fz_matrix ctm = fz_pre_translate(fz_scale(scale, scale), -bounds.x0, -bounds.y0);
        ctm.e -= ox - (float)ix;
        ctm.f -= oy - (float)iy;
        pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), area, NULL, 1, samples);
        ddev = fz_new_draw_device(ctx, fz_identity, pix);
        fdev = new_filter_device(ctx, ddev, filter, &cookie);
        fz_run_display_list(ctx, list, fdev, ctm, fz_rect_from_irect(area), &cookie);
        fz_close_device(ctx, fdev);
        fz_close_device(ctx, ddev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, fdev);
        fz_drop_device(ctx, ddev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        if (cookie.abort) {
            rc = ZT_MU_ABORTED;
        } else {
            set_error(ctx, err);
            rc = ZT_MU_ERROR;
        }
    }
    if (rc == ZT_MU_OK && cookie.abort) rc = ZT_MU_ABORTED;
    return rc;
}

void zt_mu_drop_list(fz_context *ctx, fz_display_list *list) {
    if (list) fz_drop_display_list(ctx, list);
}
