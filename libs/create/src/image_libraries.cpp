#include "image_libraries.hpp"

namespace zantorel::create::detail {

std::expected<const TiffLibrary*, std::string> tiff_library() {
    static const std::expected<TiffLibrary, std::string> loaded =
        ZT_LOAD_SYSTEM_FUNCTIONS(TiffLibrary, "libtiff.so.6", ZT_TIFF_FUNCTIONS);
    return base::loaded_table(loaded);
}

std::expected<const GifLibrary*, std::string> gif_library() {
    static const std::expected<GifLibrary, std::string> loaded =
        ZT_LOAD_SYSTEM_FUNCTIONS(GifLibrary, "libgif.so.7", ZT_GIF_FUNCTIONS);
    return base::loaded_table(loaded);
}

}  // namespace zantorel::create::detail
