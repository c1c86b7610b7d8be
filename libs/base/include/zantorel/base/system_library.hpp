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

// Opens `soname` and fills a new Table through `bind(library, soname, table)`, which
// answers the first function it could not bind.
template <class Table, class Bind>
std::expected<Table, std::string> load_system_functions(const char* soname, Bind bind) {
    auto library = open_system_library(soname);
    if (!library) return std::unexpected(std::move(library.error()));
    Table table;
    if (auto bound = bind(*library, soname, table); !bound) return std::unexpected(std::move(bound.error()));
    return table;
}

// The table a function-local static holds once loaded, or its error.
template <class Table>
std::expected<const Table*, std::string> loaded_table(const std::expected<Table, std::string>& loaded) {
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace zantorel::base

// A table of a system library's functions: FUNCTIONS is an X-macro of the names its
// headers declare, and each becomes a member typed as declared.
#define ZT_SYSTEM_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define ZT_SYSTEM_FUNCTION_TABLE(FUNCTIONS) FUNCTIONS(ZT_SYSTEM_FUNCTION_MEMBER)

// Loads `soname` and binds every function FUNCTIONS names into a new Table.
#define ZT_SYSTEM_FUNCTION_BIND(name)                                                                       \
    if (auto bound = ::zantorel::base::bind_system_function(library, soname, #name, table.name); !bound) \
        return bound;
#define ZT_LOAD_SYSTEM_FUNCTIONS(Table, library_soname, FUNCTIONS)                                            \
    ::zantorel::base::load_system_functions<Table>(                                                           \
        library_soname,                                                                                       \
        [](void* library, const char* soname, Table& table) -> std::expected<void, std::string> {             \
            FUNCTIONS(ZT_SYSTEM_FUNCTION_BIND)                                                                \
            return {};                                                                                        \
        })
