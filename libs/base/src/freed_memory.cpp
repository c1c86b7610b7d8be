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
#pragma weak mi_malloc
#pragma weak mi_free
#define ZT_DECOMMIT_DELAY_KNOWN 1
#else
extern "C" void mi_collect(bool force) __attribute__((weak));
#endif

namespace zantorel::base {

namespace {

// mimalloc gives a freed span back to the system only once a delay has passed and the
// thread allocates from that part of its heap again; a thread that now waits never
// does. With no delay, the spans a thread frees, joined with the free spans beside them,
// go back at once. The delay is one setting for the whole process: while several threads
// want it off, it stays off until the last is done, and the last puts back the delay the
// first found.
#ifdef ZT_DECOMMIT_DELAY_KNOWN
std::mutex g_delay_mutex;
int g_delay_off = 0;
long g_delay_found = 0;
#endif

void turn_delay_off() noexcept {
#ifdef ZT_DECOMMIT_DELAY_KNOWN
    if (!mi_option_get || !mi_option_set) return;
    std::lock_guard lock(g_delay_mutex);
    if (g_delay_off++ == 0) {
        g_delay_found = mi_option_get(mi_option_decommit_delay);
        mi_option_set(mi_option_decommit_delay, 0);
    }
#endif
}

void put_delay_back() noexcept {
#ifdef ZT_DECOMMIT_DELAY_KNOWN
    if (!mi_option_get || !mi_option_set) return;
    std::lock_guard lock(g_delay_mutex);
    if (--g_delay_off == 0) mi_option_set(mi_option_decommit_delay, g_delay_found);
#endif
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

// mimalloc marks a span freed under its delay to go back later, and hands the marked
// spans of a part of a thread's heap back only when that thread next takes a fresh page
// there; a collection does not. What a thread freed in its last moments of work (a
// page's pixels the window let go, say) stays resident while the thread waits. A block
// too large to share a page, taken and freed at once, takes a fresh page where the heap
// has the room for it, so the marked spans of that part go back, and the block's own
// span with them once the delay is off. Only the allocator's own first word of the
// block is written, and it goes back with the block.
// A render worker's heap is one part; a heap of several parts has that one tidied.
void hand_back_marked_spans() noexcept {
#ifdef ZT_DECOMMIT_DELAY_KNOWN
    constexpr std::size_t kOwnPageBytes = std::size_t{256} << 10;
    if (!mi_malloc || !mi_free) return;
    void* volatile block = mi_malloc(kOwnPageBytes);  // not to be taken out as unused
    mi_free(block);
#endif
}

}  // namespace

void return_freed_memory() noexcept {
    if (mi_collect) {
        mi_collect(true);
        hand_back_marked_spans();
        return;
    }
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

FreedMemoryGoesBackAtOnce::FreedMemoryGoesBackAtOnce() noexcept { turn_delay_off(); }

FreedMemoryGoesBackAtOnce::~FreedMemoryGoesBackAtOnce() { put_delay_back(); }

void return_freed_memory_at_once() noexcept {
    const FreedMemoryGoesBackAtOnce at_once;
    return_freed_memory();
}

}  // namespace zantorel::base
