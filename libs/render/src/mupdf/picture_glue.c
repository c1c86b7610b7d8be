#include "mupdf/picture_glue.h"
#include "mupdf/mupdf_glue.h"

#include <string.h>

int zt_pic_draw(fz_context *ctx, int kind, const unsigned char *data, size_t length, int width, int height,
                unsigned char *rgba) {
    fz_stream *volatile stream = NULL;
    fz_document *volatile doc = NULL;
    fz_page *volatile page = NULL;
    fz_buffer *volatile buffer = NULL;
    fz_image *volatile image = NULL;
    fz_pixmap *volatile pix = NULL;
    fz_device *volatile dev = NULL;
    volatile int result = -1;
    if (!ctx || !data || length == 0 || width <= 0 || height <= 0) return -1;
    fz_try(ctx) {
        fz_matrix m;
        if (kind != ZT_PIC_IMAGE) {
            stream = fz_open_memory(ctx, data, length);
            doc = fz_open_document_with_stream(ctx, kind == ZT_PIC_SVG ? "image/svg+xml" : "application/pdf", stream);
            page = fz_load_page(ctx, doc, 0);
            fz_rect bounds = fz_bound_page(ctx, page);
            float bw = bounds.x1 - bounds.x0, bh = bounds.y1 - bounds.y0;
            if (bw <= 0 || bh <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty picture");
            m = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(width / bw, height / bh));
        } else {
            buffer = fz_new_buffer_from_shared_data(ctx, data, length);
            image = fz_new_image_from_buffer(ctx, buffer);
            /* The picture fills the unit square of its own space. */
            m = fz_scale((float)width, (float)height);
        }
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, NULL, 1);
        fz_clear_pixmap(ctx, pix);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        if (kind != ZT_PIC_IMAGE)
            fz_run_page(ctx, page, dev, m, NULL);
        else
            fz_fill_image(ctx, dev, image, m, 1.0f, fz_default_color_params);
        fz_close_device(ctx, dev);
        memcpy(rgba, fz_pixmap_samples(ctx, pix), (size_t)width * (size_t)height * 4);
        result = 0;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
        fz_drop_page(ctx, page);
        zt_mu_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) result = -1;
    return result;
}

int zt_pic_size(fz_context *ctx, const unsigned char *data, size_t length, int *width, int *height) {
    fz_buffer *volatile buffer = NULL;
    fz_image *volatile image = NULL;
    volatile int result = -1;
    if (!ctx || !data || length == 0) return -1;
    fz_try(ctx) {
        buffer = fz_new_buffer_from_shared_data(ctx, data, length);
        image = fz_new_image_from_buffer(ctx, buffer);
        *width = image->w;
        *height = image->h;
        result = 0;
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) result = -1;
    return result;
}
