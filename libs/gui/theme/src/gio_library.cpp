#include "zantorel/gui/theme/gio_library.hpp"

namespace zantorel::gui {

std::expected<const GioLibrary*, std::string> gio_library() {
    // g_object_unref is GObject's, found through GIO's own dependencies.
    static const std::expected<GioLibrary, std::string> loaded =
        ZT_LOAD_SYSTEM_FUNCTIONS(GioLibrary, "libgio-2.0.so.0", ZT_GIO_FUNCTIONS);
    return base::loaded_table(loaded);
}

}  // namespace zantorel::gui
