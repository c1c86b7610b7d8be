#include "zantorel/base/freed_memory.hpp"

#include <malloc.h>

#include <cstdlib>
#include <mutex>

// The programs link mimalloc (zt_allocator), the sanitizer and test builds glibc's
// allocator: the allocator's own calls are used when they are there.
#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#pragma weak mi_collect
#pragma weak mi_option_get
#pragma weak mi_option_set
#define ZT_DECOMMIT_DELAY_KNOWN 1
#else
extern "C" void mi_collect(bool force) __attribute__((weak));
#endif

namespace zantorel::base {

namespace {

// mimalloc gives a freed span back to the system only once a delay has passed and the
// thread allocates from that part of its heap again; a thread that now waits never
// does. With no delay while the thread collects, the spans it frees then, joined with
// the free spans beside them, go back at once. The delay is one setting for the whole
// process: threads collecting at the same time keep it at none until the last is done,
// and the last puts back the delay the first found.
void collect_without_delay() noexcept {
#ifdef ZT_DECOMMIT_DELAY_KNOWN
    if (mi_option_get && mi_option_set) {
        static std::mutex mutex;
        static int collecting = 0;
        static long delay = 0;
        {
            std::lock_guard lock(mutex);
            if (collecting++ == 0) {
                delay = mi_option_get(mi_option_decommit_delay);
                mi_option_set(mi_option_decommit_delay, 0);
            }
        }
        mi_collect(true);
        std::lock_guard lock(mutex);
        if (--collecting == 0) mi_option_set(mi_option_decommit_delay, delay);
        return;
    }
#endif
    mi_collect(true);
}

#ifdef ZT_DECOMMIT_DELAY_KNOWN
// A program that links this hands freed memory back when its bursts end and has threads
// that wait long afterwards (the window, the page view, the form tools). For it the
// second the allocator's settings give every program (cmake/allocator_options.cpp) kept
// what a burst freed resident until the thread allocated again, some 40-60 MB of an open
// and of a search; 5 ms gives most of it back as the burst goes on and opens as fast.
// The one-shot tools that never hand memory back keep the second: their process ends
// soon, and a listing runs 2 % faster with it. This runs after those settings (a later
// priority: which of two initialisers in different files runs first is otherwise left
// to the link order), before main, while no other thread runs; a delay named in the
// environment stays.
constexpr long kDecommitDelayMs = 5;
__attribute__((constructor(201))) void shorten_decommit_delay() {
    if (!mi_option_set || std::getenv("MIMALLOC_DECOMMIT_DELAY") || std::getenv("MIMALLOC_RESET_DELAY")) return;
    mi_option_set(mi_option_decommit_delay, kDecommitDelayMs);
}
#endif

}  // namespace

void return_freed_memory() noexcept {
    if (mi_collect) {
        mi_collect(true);
        return;
    }
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

void return_freed_memory_at_once() noexcept {
    if (mi_collect) {
        collect_without_delay();
        return;
    }
    return_freed_memory();
}

}  // namespace zantorel::base
