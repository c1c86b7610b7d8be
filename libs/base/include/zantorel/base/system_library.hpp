// System libraries loaded when a feature first needs them, so that starting the program
// neither maps them nor resolves their symbols (printing's CUPS and its eighteen
// libraries, the desktop settings' GIO, the image decoders of new documents). The
// feature asks for its table of functions on first use and answers the error when the
// library is missing.
#pragma once

#include <expected>
#include <string>

namespace zantorel::base {

// Opens the library of that file name (a soname such as "libcups.so.2") with all its
// symbols bound at once, in its own scope. The error names the library and the loader's
// reason.
std::expected<void*, std::string> open_system_library(const char* soname);

// The address of `symbol` in a library `open_system_library` opened; the error names the
// library and the symbol.
std::expected<void*, std::string> system_library_symbol(void* library, const char* soname, const char* symbol);

// Sets `function` to the symbol of that name, typed as the declaration it stands for.
template <class Function>
std::expected<void, std::string> bind_system_function(void* library, const char* soname, const char* symbol,
                                                      Function& function) {
    auto address = system_library_symbol(library, soname, symbol);
    if (!address) return std::unexpected(std::move(address.error()));
    function = reinterpret_cast<Function>(*address);
    return {};
}

}  // namespace zantorel::base
