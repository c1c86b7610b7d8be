// The one layer over the Duktape engine: every script run of the program makes its
// heap here and reaches the engine through src/duk only; no other file includes
// duktape.h.
//
// A heap carries all limits of one run: a loop budget shared by every loop, a call
// depth, a deadline checked by the engine's interrupt and inside costly natives, and
// an allocator with a cap (a failed allocation is a RangeError). A fatal
// error of the engine unwinds to the thread's boundary as a C++ exception; the heap
// is then never touched again, and its memory is released block by block.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "duktape.h"

namespace zantorel::js::duk {

using Clock = std::chrono::steady_clock;

struct HeapLimits {
    std::uint64_t loop_iterations = 1'000'000;  // for all loops of the heap together
    std::uint64_t call_depth = 256;             // nested calls below the script itself
    std::chrono::nanoseconds time_limit = std::chrono::seconds(10);
    std::size_t memory_limit = std::size_t{256} << 20;
};

// One block of the heap's allocator; the payload follows. `cost` is what the block takes
// of the process's memory: its header, the payload and what the allocator adds around it.
struct alignas(16) MemoryBlock {
    MemoryBlock* previous = nullptr;
    MemoryBlock* next = nullptr;
    std::size_t size = 0;
    std::size_t cost = 0;
};

// What a heap keeps beside the engine; the engine's user data.
struct HeapState {
    std::uint64_t loops_left = 0;
    std::size_t callstack_limit = 0;
    Clock::time_point deadline = Clock::time_point::max();

    std::size_t memory_limit = 0;
    std::size_t memory_used = 0;  // what the engine's blocks cost, the natives' copies and the host's records
    std::size_t host_records = 0;  // what the host keeps of the run for after it, counted in memory_used
    // A native's copies or the host's records went past the cap: the run ends with the
    // cap's error, also when the script caught it.
    bool past_cap = false;
    // The engine asked for more than the cap left it (after its collections, the error it
    // then makes may find no room either).
    bool refused = false;
    MemoryBlock blocks;         // the head of the list of live blocks from the allocator
    MemoryBlock mapped_blocks;  // and of those mapped from the system on their own (large ones)

    bool fatal = false;  // the engine must not be entered again (its message travels with the exception)

    // The host's own data, one value per type.
    std::map<std::type_index, std::shared_ptr<void>> host_data;
};

class Heap {
public:
    // A fresh heap with the standard built-ins, less the engine's own `Duktape` and
    // `CBOR` objects; the clock of its deadline starts here.
    static std::expected<Heap, std::string> make(const HeapLimits& limits);

    Heap(Heap&& other) noexcept;
    Heap& operator=(Heap&&) = delete;
    ~Heap();

    duk_context* context() const { return ctx_; }
    HeapState& state() const { return *state_; }

private:
    Heap(std::unique_ptr<HeapState> state, duk_context* ctx) : state_(std::move(state)), ctx_(ctx) {}

    std::unique_ptr<HeapState> state_;
    duk_context* ctx_ = nullptr;
};

// A run on the heap that its thread keeps for runs: the engine's built-ins are made once,
// and each run has a context of its own, with a fresh global object and global
// environment, its own limits (the clock of its deadline starts here) and no host data.
// When the run ends, the heap is kept for the next run only when no fatal error struck
// and no built-in object (no object reachable from the built-ins: constructors,
// prototypes, their functions and values) was changed: the engine marks the heap as
// soon as anything changes the flags, prototype or properties of one (a write that puts
// back what was there counts too). Otherwise it is dropped and the next run makes a new
// one. So a run sees nothing of an earlier run. A run started while another is under
// way on the same thread has a heap of its own.
//
// A run may put that end off (end_later): its globals are let go of and the built-ins
// judged by end_pending_kept_heap_run, which the thread calls once its reply is out, and
// in any case before the kept heap serves another run.
class KeptHeapRun {
public:
    static std::expected<KeptHeapRun, std::string> start(const HeapLimits& limits);

    KeptHeapRun(KeptHeapRun&& other) noexcept;
    KeptHeapRun& operator=(KeptHeapRun&&) = delete;
    ~KeptHeapRun();

    duk_context* context() const { return ctx_; }
    void end_later() { end_later_ = true; }

private:
    KeptHeapRun(duk_context* ctx, std::unique_ptr<Heap> own) : ctx_(ctx), own_(std::move(own)) {}

    duk_context* ctx_ = nullptr;
    std::unique_ptr<Heap> own_;  // the run's own heap when the kept one was busy or could not be set up
    bool end_later_ = false;
};

// Ends the kept heap's last run on this thread if its end was put off; nothing otherwise.
void end_pending_kept_heap_run();

// What became of the kept heaps of all threads at the ends of their runs: the runs ended,
// the heaps dropped for a change of their built-ins and, while comparing is on, the changes
// that the one-by-one comparison of the built-ins with their record found and the engine's
// mark did not (the heap is then dropped all the same).
struct KeptHeapTally {
    std::uint64_t runs = 0;
    std::uint64_t changed = 0;
    std::uint64_t missed = 0;
};
KeptHeapTally kept_heap_tally();
// Also compares the built-ins one by one at the end of each run, to check the mark.
void compare_kept_heap_builtins(bool on);

// Objects that every run of a heap may share (the natives a host gives its scripts, the
// handlers of its proxies), made by `make` on the first run that asks for one under `key`
// and kept where no script reaches them. On the heap a thread keeps for its runs they join
// the built-ins that are watched: a run that changes one of them, or
// anything it leads to, has the heap dropped, so the next run sees nothing of it.
using MakeObject = void (*)(duk_context* ctx);
// Pushes the shared object itself.
void push_shared_object(duk_context* ctx, const char* key, MakeObject make);
// Pushes a new plain object with the shared object's properties (the same values, so the
// same shared natives), for the run to own and change.
void push_copy_of_shared_object(duk_context* ctx, const char* key, MakeObject make);
// With [... value] on the stack: gives the own property `key` of the object at `object`
// the value, keeping its attributes, and pops the value.
void replace_own_value(duk_context* ctx, duk_idx_t object, std::string_view key);

// The state of the heap a native runs in.
HeapState& heap_state(duk_context* ctx);

// The heap's own answers to a native that goes past the run's limits, as the engine's
// built-ins give them: RangeError "execution timeout" once the deadline has passed,
// RangeError "alloc failed" for memory past the cap.
void check_deadline(duk_context* ctx);

// Copies of script values that a native makes outside the engine count against the
// heap's cap like the engine's own blocks: taken as they are made, given back when the
// holder ends (a native's work is done), or kept for the rest of the run (what the host
// stores). Past the cap, after one collection of the engine's garbage: RangeError
// "alloc failed", with the holder's bytes given back as it unwinds.
class NativeMemory {
public:
    explicit NativeMemory(duk_context* ctx) : ctx_(ctx) {}
    NativeMemory(const NativeMemory&) = delete;
    NativeMemory& operator=(const NativeMemory&) = delete;
    ~NativeMemory();

    void take(std::size_t bytes);
    std::size_t bytes() const { return bytes_; }
    // The bytes stay counted beyond the holder; answers them.
    std::size_t keep() { return std::exchange(bytes_, 0); }

private:
    duk_context* ctx_;
    std::size_t bytes_ = 0;
};

// The display text of the cap's error, as a run reports it.
inline constexpr std::string_view kPastTheCap = "RangeError: alloc failed";

// What the host keeps of a run for after it (the requests, changes, messages and lines
// it recorded) counts against the cap like the engine's blocks for the rest of the run:
// the native that changed those records gives their new size, which replaces the
// earlier one, and what it counted in `held` while it made them is given back (it now
// lives in the records). Past the cap, after one collection of the engine's garbage,
// the heap is marked past its cap and the native throws RangeError "alloc failed".
void count_host_records(duk_context* ctx, std::size_t bytes, NativeMemory& held);
void count_host_records(duk_context* ctx, std::size_t bytes);
// Once the run went past its cap in a native, no native records anything more:
// RangeError "alloc failed" before it does.
void refuse_past_cap(duk_context* ctx);
// Whether the run went past its cap in a native (see HeapState::past_cap), or ended with
// the engine's double error after it was refused memory at the cap: with no room to make
// the cap's error, the engine can only report that it failed to report one.
bool past_cap(duk_context* ctx);
bool past_cap(duk_context* ctx, const std::optional<std::string>& error);

// What a block of `bytes` from the C++ allocator takes of the process's memory, by the
// same counting as the engine's own blocks (the allocator's rounding and header, a
// mapping of its own for a large block).
std::size_t allocation_cost(std::size_t bytes);

// What a copied text holds: its characters and its own record.
inline std::size_t held_bytes(std::string_view text) { return text.size() + sizeof(std::string); }

// Gives back bytes kept earlier (a stored copy replaced).
void give_back_native_memory(duk_context* ctx, std::size_t bytes);

// The host's data of type T, shared with the heap; nullptr when none is stored.
template <class T>
T* find_host_data(duk_context* ctx) {
    auto& data = heap_state(ctx).host_data;
    const auto found = data.find(std::type_index(typeid(T)));
    return found == data.end() ? nullptr : static_cast<T*>(found->second.get());
}

// Stores the host's data of type T, replacing an earlier value of that type.
template <class T>
void put_host_data(duk_context* ctx, std::shared_ptr<T> value) {
    heap_state(ctx).host_data[std::type_index(typeid(T))] = std::move(value);
}

// Takes the host's data of type T out of the heap.
template <class T>
std::shared_ptr<T> take_host_data(duk_context* ctx) {
    auto& data = heap_state(ctx).host_data;
    const auto found = data.find(std::type_index(typeid(T)));
    if (found == data.end()) return nullptr;
    std::shared_ptr<T> value = std::static_pointer_cast<T>(found->second);
    data.erase(found);
    return value;
}

}  // namespace zantorel::js::duk
