/* Drawing SVG text and pictures (PNG, JPEG, ...) with MuPDF. Every MuPDF error is
   caught inside and comes back as a return code, so no MuPDF jump crosses C++ frames. */
#ifndef ZT_RENDER_PICTURE_GLUE_H
#define ZT_RENDER_PICTURE_GLUE_H

#include <stddef.h>

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the bytes of zt_pic_draw are. */
enum { ZT_PIC_IMAGE = 0, ZT_PIC_SVG = 1, ZT_PIC_PDF = 2 };

/* Draws a picture file, SVG text or the first page of a PDF file scaled to exactly
   width x height pixels into `rgba` (width * height * 4 bytes, premultiplied RGBA on a
   transparent ground). Returns 0 on success, -1 when the bytes can't be read or drawn. */
int zt_pic_draw(fz_context *ctx, int kind, const unsigned char *data, size_t length, int width, int height,
                unsigned char *rgba);

/* The pixel size of a picture file. Returns 0 on success. */
int zt_pic_size(fz_context *ctx, const unsigned char *data, size_t length, int *width, int *height);

#ifdef __cplusplus
}
#endif

#endif
