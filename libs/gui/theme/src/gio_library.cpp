#include "zantorel/gui/theme/gio_library.hpp"

#include "zantorel/base/system_library.hpp"

namespace zantorel::gui {

namespace {

constexpr const char* kSoname = "libgio-2.0.so.0";

std::expected<GioLibrary, std::string> load() {
    auto library = base::open_system_library(kSoname);
    if (!library) return std::unexpected(std::move(library.error()));
    GioLibrary functions;
    // g_object_unref is GObject's, found through GIO's own dependencies.
#define ZT_GIO_BIND(name)                                                                            \
    if (auto bound = base::bind_system_function(*library, kSoname, #name, functions.name); !bound) \
        return std::unexpected(std::move(bound.error()));
    ZT_GIO_FUNCTIONS(ZT_GIO_BIND)
#undef ZT_GIO_BIND
    return functions;
}

}  // namespace

std::expected<const GioLibrary*, std::string> gio_library() {
    static const std::expected<GioLibrary, std::string> loaded = load();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace zantorel::gui
