// SDL2 opened by the program itself, in a scope of its own.
//
// Linked as a needed library, SDL2 and the forty libraries it needs (audio, Wayland,
// input methods) would stand in the program's global scope, which the dynamic loader
// searches for every symbol of every library loaded later: the GL driver and its
// compiler look tens of thousands of symbols up there at their load, each one along
// all of these libraries first. Opened here with its own scope, SDL keeps its libraries
// to itself. Each SDL function the program calls is a jump through a pointer set when
// the program starts, before anything else of it runs.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "sdl_functions.hpp"

extern "C" {
#define ZT_SDL_POINTER(name) __attribute__((visibility("hidden"))) void* zt_sdl_call_##name = nullptr;
ZT_SDL_FUNCTIONS(ZT_SDL_POINTER)
#undef ZT_SDL_POINTER
}

// Each function's entry: a jump, with every argument register as the caller left it (so
// that variadic functions pass through as well), through its pointer.
#define ZT_SDL_ENTRY(name)                           \
    asm(".text\n"                                    \
        ".globl " #name "\n"                         \
        ".type " #name ", @function\n"               \
        ".p2align 4\n" #name ":\n"                   \
        "    endbr64\n"                              \
        "    jmp *zt_sdl_call_" #name "(%rip)\n"     \
        ".size " #name ", .-" #name "\n");
ZT_SDL_FUNCTIONS(ZT_SDL_ENTRY)
#undef ZT_SDL_ENTRY

namespace {

constexpr const char* sdl_library = "libSDL2-2.0.so.0";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "zantorel: %s: %s\n", what, dlerror());
    std::_Exit(127);
}

// As the dynamic loader would have at the program's start: the library and every function
// or nothing; SDL's own symbols stay out of the global scope.
__attribute__((constructor(101))) void open_sdl() {
    void* sdl = dlopen(sdl_library, RTLD_LAZY | RTLD_LOCAL);
    if (!sdl) fail("the window system's library could not be opened");
#define ZT_SDL_LOOKUP(name) \
    if (!(zt_sdl_call_##name = dlsym(sdl, #name))) fail("a function of the window system's library is missing");
    ZT_SDL_FUNCTIONS(ZT_SDL_LOOKUP)
#undef ZT_SDL_LOOKUP
}

}  // namespace
