#include "zantorel/base/system_library.hpp"

#include <dlfcn.h>

namespace zantorel::base {

namespace {

std::string loader_reason() {
    const char* text = dlerror();
    return text && *text ? text : "no reason given";
}

}  // namespace

std::expected<void*, std::string> open_system_library(const char* soname) {
    // Never closed: the functions taken from it stay valid for the whole run.
    if (void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL)) return library;
    return std::unexpected(std::string("the system library ") + soname + " could not be loaded (" + loader_reason() +
                           ")");
}

std::expected<void*, std::string> system_library_symbol(void* library, const char* soname, const char* symbol) {
    dlerror();
    if (void* address = dlsym(library, symbol)) return address;
    return std::unexpected(std::string("the system library ") + soname + " has no " + symbol + " (" +
                           loader_reason() + ")");
}

}  // namespace zantorel::base
