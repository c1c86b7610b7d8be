// Memory that the calling thread freed, handed back to the system.
//
// The programs' allocator keeps freed memory a while before it returns it, so that
// the bursts of a long parse are not faulted in again and again; but a thread that
// then waits (an open worker after its document, a render worker after the pages on
// screen) frees nothing more, and what it kept stays resident. Such a thread calls
// this once its burst is over.
#pragma once

namespace zantorel::base {

void return_freed_memory() noexcept;
// The same, and the freed spans are handed back to the system at once rather than
// after the allocator's delay, which costs the calling thread a little more: for a
// thread that waits (or works on) while nobody waits for it.
void return_freed_memory_at_once() noexcept;

// While one lives, whatever any thread frees goes back to the system at once rather than
// after the allocator's delay. A thread that is about to wait frees what it kept (blocks
// kept for reuse, caches) inside one: freed before it, a large block's memory would wait
// for the delay and then for the thread's next allocation in that part of its heap, which
// a waiting thread does not make, and stay resident.
class FreedMemoryGoesBackAtOnce {
public:
    FreedMemoryGoesBackAtOnce() noexcept;
    ~FreedMemoryGoesBackAtOnce();
    FreedMemoryGoesBackAtOnce(const FreedMemoryGoesBackAtOnce&) = delete;
    FreedMemoryGoesBackAtOnce& operator=(const FreedMemoryGoesBackAtOnce&) = delete;
};

}  // namespace zantorel::base
