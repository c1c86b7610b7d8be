#include "zantorel/base/freed_memory.hpp"

#include <malloc.h>

// The programs link mimalloc (zt_allocator), the sanitizer and test builds glibc's
// allocator: the allocator's own call is used when it is there.
extern "C" void mi_collect(bool force) __attribute__((weak));

namespace zantorel::base {

void return_freed_memory() noexcept {
    if (mi_collect) {
        mi_collect(true);
        return;
    }
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

}  // namespace zantorel::base
