#include "tesseract_library.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "tesseract_functions.hpp"

// A call of a Tesseract function before the library is open is a fault of ours: it ends
// the program with a message instead of jumping to nowhere.
extern "C" [[noreturn]] __attribute__((visibility("hidden"))) void zt_tesseract_called_before_open() {
    std::fputs("zantorel: a text recognition function was called before its library was opened\n", stderr);
    std::abort();
}

extern "C" {
#define ZT_TESSERACT_POINTER(name)                          \
    __attribute__((visibility("hidden"))) void* zt_tesseract_call_##name = \
        reinterpret_cast<void*>(&zt_tesseract_called_before_open);
ZT_TESSERACT_FUNCTIONS(ZT_TESSERACT_POINTER)
#undef ZT_TESSERACT_POINTER
}

// Each function's entry: a jump, with every argument register as the caller left it,
// through its pointer.
#define ZT_TESSERACT_ENTRY(name)                       \
    asm(".text\n"                                      \
        ".globl " #name "\n"                           \
        ".type " #name ", @function\n"                 \
        ".p2align 4\n" #name ":\n"                     \
        "    endbr64\n"                                \
        "    jmp *zt_tesseract_call_" #name "(%rip)\n" \
        ".size " #name ", .-" #name "\n");
ZT_TESSERACT_FUNCTIONS(ZT_TESSERACT_ENTRY)
#undef ZT_TESSERACT_ENTRY

namespace zantorel::ocr::detail {

namespace {

constexpr const char* tesseract_soname = "libtesseract.so.5";

using SetLevels = void (*)(int);

struct Opened {
    std::expected<void, std::string> result;
    SetLevels set_max_active_levels = nullptr;
};

std::string loader_error(std::string_view what) {
    const char* why = dlerror();
    return std::string(what) + (why ? std::string(": ") + why : std::string());
}

// The library in a scope of its own, so that its libraries do not stand in the program's
// global scope either, with every function found, or why not (the library is then left
// loaded, unused: an error here is that of a broken installation).
Opened open_once() {
    void* library = dlopen(tesseract_soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) return {std::unexpected(loader_error("the text recognition library could not be opened")), nullptr};
    // The pointers are set only once every function is found.
    struct Found {
        void** pointer;
        void* function;
    };
    Found found[] = {
#define ZT_TESSERACT_FIND(name) {&zt_tesseract_call_##name, dlsym(library, #name)},
        ZT_TESSERACT_FUNCTIONS(ZT_TESSERACT_FIND)
#undef ZT_TESSERACT_FIND
    };
    for (const Found& f : found)
        if (!f.function) return {std::unexpected(loader_error("the text recognition library lacks a function")), nullptr};
    for (const Found& f : found) *f.pointer = f.function;
    // OpenMP comes with the library when it was built with it.
    return {{}, reinterpret_cast<SetLevels>(dlsym(library, "omp_set_max_active_levels"))};
}

Opened& opened() {
    static std::once_flag once;
    static Opened state{std::unexpected(std::string("the text recognition library is not open")), nullptr};
    std::call_once(once, [] { state = open_once(); });
    return state;
}

}  // namespace

std::expected<void, std::string> open_tesseract() { return opened().result; }

void set_tesseract_max_active_levels(int levels) {
    const Opened& state = opened();
    if (state.result && state.set_max_active_levels) state.set_max_active_levels(levels);
}

}  // namespace zantorel::ocr::detail
