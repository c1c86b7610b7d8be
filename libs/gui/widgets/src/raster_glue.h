/* Rasterising SVG text and decoding pictures with MuPDF. Every MuPDF error is
   caught inside and comes back as a return code, so no MuPDF jump crosses C++ frames. */
#ifndef ZT_GUI_RASTER_GLUE_H
#define ZT_GUI_RASTER_GLUE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fz_context;

/* A MuPDF context for one thread, or NULL. */
struct fz_context *zt_svg_new_context(void);
void zt_svg_drop_context(struct fz_context *ctx);

/* Draws the SVG scaled to exactly width x height pixels into `rgba`
   (width * height * 4 bytes, premultiplied RGBA on a transparent ground).
   Returns 0 on success, -1 when the SVG can't be read or drawn. */
int zt_svg_rasterize(struct fz_context *ctx, const unsigned char *svg, size_t length, int width, int height,
                     unsigned char *rgba);

/* The pixel size of a picture file (PNG, JPEG, ...). Returns 0 on success. */
int zt_picture_size(struct fz_context *ctx, const unsigned char *data, size_t length, int *width, int *height);

/* Decodes a picture and resamples it to exactly width x height pixels into `rgba`
   (premultiplied RGBA). Returns 0 on success. */
int zt_picture_scaled(struct fz_context *ctx, const unsigned char *data, size_t length, int width, int height,
                      unsigned char *rgba);

#ifdef __cplusplus
}
#endif

#endif
