/* Plain C calls into MuPDF. Every MuPDF error is caught inside these functions
   (fz_try/fz_catch never spans a C++ frame) and comes back as a return code. */
#ifndef ZT_RENDER_MUPDF_GLUE_H
#define ZT_RENDER_MUPDF_GLUE_H

#include <stddef.h>

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ZT_MU_OK = 0, ZT_MU_ERROR = 1, ZT_MU_ABORTED = 2 };

typedef struct zt_mu_error {
    char text[512];
} zt_mu_error;

/* What the filtering device between the interpreter and its target does. */
typedef struct zt_mu_filter {
    /* Non-zero when the drawing should stop. */
    int (*cancelled)(void *user);
    /* Replaces rgba (0..1) with the reading-mode colour. NULL: colours pass through. */
    void (*recolour)(void *user, float rgba[4], int is_text);
    /* Receives interpreter warnings while a page is recorded. */
    void (*warning)(void *user, const char *message);
    void *user;
} zt_mu_filter;

/* The warning a recording passes on when it drew an image as a placeholder: one that
   costs more to decode than a drawing may spend on one image. */
#define ZT_IMAGE_BUDGET_WARNING "an image past the pixel budget is drawn as a placeholder"

/* Font query hook: returns non-zero and the font file bytes when a face should
   stand in for a font the document does not carry. `ordering` is -1 for simple
   fonts, else the MuPDF collection (0 CNS, 1 GB, 2 Japan, 3 Korea). */
typedef int (*zt_mu_font_hook)(const char *name, int bold, int italic, int serif, int ordering,
                               const unsigned char **data, size_t *len);

/* The process-wide base context (with locks); NULL when it cannot be made. */
fz_context *zt_mu_base_context(void);
void zt_mu_set_font_hook(zt_mu_font_hook hook);
fz_context *zt_mu_clone_context(void);
/* A context of its own (its own locks, store, glyph cache and document handlers, with the
   base context's allocator, font look-up and quiet messages): what it parses and draws
   never waits for another context's threads. NULL when it cannot be made. Drop it with
   zt_mu_drop_own_context, after everything made in it. */
fz_context *zt_mu_new_own_context(void);
void zt_mu_drop_own_context(fz_context *ctx);
/* Frees the large blocks that drawing left for reuse (see zt_alloc). */
void zt_mu_release_kept_blocks(void);
/* Bytes the library holds now in every context (the blocks kept for reuse not counted). */
size_t zt_mu_live_bytes(void);
void zt_mu_drop_context(fz_context *ctx);

/* Opens a document from memory (not copied: the bytes must outlive it).
   Returns 0, or 1 (password needed or wrong), 255 (nothing readable). */
int zt_mu_open(fz_context *ctx, const unsigned char *data, size_t len, const char *password, fz_document **out);
void zt_mu_drop_document(fz_context *ctx, fz_document *doc);
/* Takes this document's entries out of its context's store (see the comment in the glue). */
void zt_mu_empty_document_store(fz_context *ctx, fz_document *doc);
/* Empties the glyph cache of the context and its clones (see the glue). */
void zt_mu_purge_glyphs(fz_context *ctx);
int zt_mu_count_pages(fz_context *ctx, fz_document *doc, int *count, zt_mu_error *err);
/* 1 when the reader's cross-reference index holds fewer entries than the trailer's /Size
   counts (a table whose rows stop early), 0 otherwise. */
int zt_mu_lists_fewer_than_its_trailer(fz_context *ctx, fz_document *doc);
/* Loads a page and its bounds (rotation applied); drop it with zt_mu_drop_page. */
/* Loads a page for drawing or reading without resolving its links (they are
   never drawn). Throws like MuPDF: call it inside fz_try only. */
fz_page *zt_mu_load_page_unlinked(fz_context *ctx, fz_document *doc, int number);
int zt_mu_load_page(fz_context *ctx, fz_document *doc, int number, fz_page **page, fz_rect *bounds,
                    zt_mu_error *err);
void zt_mu_drop_page(fz_context *ctx, fz_page *page);

/* Records one page into a display list (identity transform). `layer_nums` /
   `layer_visible` give the visibility of optional-content groups by object number.
   `content_errors` receives how many errors the interpreter passed over in the page's
   content (a syntax error drops what it stood in). */
int zt_mu_record(fz_context *ctx, fz_document *doc, fz_page *page, int hide_comments, const int *layer_nums,
                 const int *layer_visible, int nlayers, const zt_mu_filter *filter, fz_display_list **out,
                 fz_rect *bounds, int *content_errors, zt_mu_error *err);

/* Makes mended content from the `len` decoded bytes at `data`: returns 1 with the
   mended bytes in `out` (the callee keeps them until its next call), 0 when the content
   needs no mending. Must not raise anything. */
typedef int (*zt_mu_content_mend)(void *user, const unsigned char *data, size_t len, const unsigned char **out,
                                  size_t *out_len);

/* Replaces, in the document as read in memory (the file is untouched), the content of
   page `number` and of the forms its resources draw with what `mend` makes of it.
   Returns how many streams were replaced; 0 also when they cannot be read. */
int zt_mu_mend_page_content(fz_context *ctx, fz_document *doc, int number, zt_mu_content_mend mend, void *user);

/* Draws a display list into caller-owned RGBA samples (w*h*4 bytes) filled with
   `background` first. The region starts at pixel (ox, oy) of the page drawn at `scale`. */
int zt_mu_rasterise(fz_context *ctx, fz_display_list *list, fz_rect bounds, float scale, float ox, float oy, int w,
                    int h, unsigned char *samples, const unsigned char background[3], const zt_mu_filter *filter,
                    zt_mu_error *err);
void zt_mu_drop_list(fz_context *ctx, fz_display_list *list);

// Shows or hides the document's layers by object number (visible[i] for nums[i]);
// may throw a MuPDF error, so call it inside fz_try.
void zt_mu_apply_layers(fz_context *ctx, fz_document *doc, const int *nums, const int *visible, int n);

#ifdef __cplusplus
}
#endif

#endif
