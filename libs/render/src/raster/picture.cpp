#include "zantorel/render/picture.hpp"

#include "mupdf/mupdf_glue.h"
#include "mupdf/picture_glue.h"

namespace zantorel::render {

namespace {

// The MuPDF context of the calling thread, a clone of the base context made on first
// use and dropped when the thread ends; null when MuPDF could not start.
fz_context* thread_context() {
    struct Owner {
        fz_context* ctx = zt_mu_clone_context();
        ~Owner() { zt_mu_drop_context(ctx); }
    };
    thread_local Owner owner;
    return owner.ctx;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> draw_picture(base::ByteView picture, PictureFormat format, PictureSize size) {
    fz_context* ctx = thread_context();
    if (!ctx || picture.empty() || size.width <= 0 || size.height <= 0) return std::nullopt;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    const int kind = format == PictureFormat::Svg ? ZT_PIC_SVG : format == PictureFormat::Pdf ? ZT_PIC_PDF : ZT_PIC_IMAGE;
    if (zt_pic_draw(ctx, kind, picture.data(), picture.size(), size.width, size.height, rgba.data()) != 0)
        return std::nullopt;
    return rgba;
}

std::optional<PictureSize> picture_size(base::ByteView picture) {
    fz_context* ctx = thread_context();
    PictureSize size;
    if (!ctx || picture.empty() || zt_pic_size(ctx, picture.data(), picture.size(), &size.width, &size.height) != 0)
        return std::nullopt;
    return size;
}

}  // namespace zantorel::render
