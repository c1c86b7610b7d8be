#include "image_libraries.hpp"

#include "zantorel/base/system_library.hpp"

namespace zantorel::create::detail {

namespace {

constexpr const char* kTiffSoname = "libtiff.so.6";
constexpr const char* kGifSoname = "libgif.so.7";

#define ZT_IMAGE_LIBRARY_BIND(name)                                                                   \
    if (auto bound = base::bind_system_function(*library, soname, #name, functions.name); !bound) \
        return std::unexpected(std::move(bound.error()));

std::expected<TiffLibrary, std::string> load_tiff() {
    const char* soname = kTiffSoname;
    auto library = base::open_system_library(soname);
    if (!library) return std::unexpected(std::move(library.error()));
    TiffLibrary functions;
    ZT_TIFF_FUNCTIONS(ZT_IMAGE_LIBRARY_BIND)
    return functions;
}

std::expected<GifLibrary, std::string> load_gif() {
    const char* soname = kGifSoname;
    auto library = base::open_system_library(soname);
    if (!library) return std::unexpected(std::move(library.error()));
    GifLibrary functions;
    ZT_GIF_FUNCTIONS(ZT_IMAGE_LIBRARY_BIND)
    return functions;
}

#undef ZT_IMAGE_LIBRARY_BIND

}  // namespace

std::expected<const TiffLibrary*, std::string> tiff_library() {
    static const std::expected<TiffLibrary, std::string> loaded = load_tiff();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

std::expected<const GifLibrary*, std::string> gif_library() {
    static const std::expected<GifLibrary, std::string> loaded = load_gif();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace zantorel::create::detail
