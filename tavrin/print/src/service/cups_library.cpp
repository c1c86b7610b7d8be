#include "service/cups_library.hpp"

#include "zantorel/base/system_library.hpp"

namespace tavrin::print {

namespace {

constexpr const char* kSoname = "libcups.so.2";

std::expected<CupsLibrary, std::string> load() {
    auto library = zantorel::base::open_system_library(kSoname);
    if (!library) return std::unexpected("CUPS is not installed: " + library.error());
    CupsLibrary functions;
#define TAVRIN_CUPS_BIND(name)                                                                              \
    if (auto bound = zantorel::base::bind_system_function(*library, kSoname, #name, functions.name); !bound) \
        return std::unexpected(std::move(bound.error()));
    TAVRIN_CUPS_FUNCTIONS(TAVRIN_CUPS_BIND)
#undef TAVRIN_CUPS_BIND
    return functions;
}

}  // namespace

std::expected<const CupsLibrary*, std::string> cups_library() {
    static const std::expected<CupsLibrary, std::string> loaded = load();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace tavrin::print
