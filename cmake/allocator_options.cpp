// The allocator's settings, compiled into every program that links zt_allocator.
//
// Opening a long document parses and converts a few hundred thousand small objects on
// several threads and frees many of them again while it runs. With the allocator's
// default, memory unused for a tenth of a second goes back to the system at once and is
// faulted in again moments later, which costs more than the parsing itself. Freed memory
// is kept for a second before it is returned. A value given in the environment
// (MIMALLOC_DECOMMIT_DELAY, or its older name MIMALLOC_RESET_DELAY) still holds.
// Programs that hand freed memory back when their bursts end shorten the second
// (libs/base/src/freed_memory.cpp): this runs first, at priority 200, and that at 201.
#include <cstdlib>

#include <mimalloc.h>

namespace {

constexpr long kDecommitDelayMs = 1000;

__attribute__((constructor(200))) void set_allocator_options() {
    if (!std::getenv("MIMALLOC_DECOMMIT_DELAY") && !std::getenv("MIMALLOC_RESET_DELAY"))
        mi_option_set(mi_option_decommit_delay, kDecommitDelayMs);
}

}  // namespace
