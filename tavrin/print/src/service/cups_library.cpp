#include "service/cups_library.hpp"

namespace tavrin::print {

namespace {

std::expected<CupsLibrary, std::string> load() {
    auto functions = ZT_LOAD_SYSTEM_FUNCTIONS(CupsLibrary, "libcups.so.2", TAVRIN_CUPS_FUNCTIONS);
    if (!functions) return std::unexpected("CUPS is not installed: " + functions.error());
    return functions;
}

}  // namespace

std::expected<const CupsLibrary*, std::string> cups_library() {
    static const std::expected<CupsLibrary, std::string> loaded = load();
    return zantorel::base::loaded_table(loaded);
}

}  // namespace tavrin::print
