#include "duk/heap.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "duk/protect.hpp"
#include "duk_reuse.h"

namespace zantorel::js::duk {

namespace {

HeapState& state_of(void* udata) { return *static_cast<HeapState*>(udata); }

MemoryBlock* block_of(void* payload) { return static_cast<MemoryBlock*>(payload) - 1; }
void* payload_of(MemoryBlock* block) { return block + 1; }

void link_block(MemoryBlock& head, MemoryBlock* block) {
    block->previous = &head;
    block->next = head.next;
    if (block->next) block->next->previous = block;
    head.next = block;
}

void unlink_block(MemoryBlock* block) {
    block->previous->next = block->next;
    if (block->next) block->next->previous = block->previous;
}

bool fits(const HeapState& state, std::size_t released, std::size_t wanted) {
    const std::size_t after = state.memory_used - released;
    return wanted <= state.memory_limit && after <= state.memory_limit - wanted;
}

// Blocks this large are mapped from the system on their own: freed, they go back at once,
// and the allocator's heap is not left with holes that a growing string never fits again.
// The address sanitizer's allocator maps large blocks on their own itself.
constexpr std::size_t kMappedBlockBytes = std::size_t{128} << 10;
constexpr std::size_t kPageBytes = 4096;

std::size_t round_up(std::size_t bytes, std::size_t step) { return (bytes + step - 1) / step * step; }

#if defined(__SANITIZE_ADDRESS__)
bool is_mapped(std::size_t) { return false; }
#else
bool is_mapped(std::size_t total) { return total >= kMappedBlockBytes; }
#endif

std::size_t mapped_cost(std::size_t total) { return round_up(total, kPageBytes); }

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer a block takes its redzones, the rounding to the sanitizer's
// size classes (16 bytes up to 256, then four classes a power of two; pages and a page of
// its own above 128 KiB) and an eighth of that again in shadow memory.
std::size_t allocator_cost(void*, std::size_t total) {
    const std::size_t redzone = total <= 48      ? 16
                                : total <= 96    ? 32
                                : total <= 448   ? 64
                                : total <= 3968  ? 128
                                : total <= 16128 ? 256
                                : total <= 32256 ? 512
                                : total <= 64512 ? 1024
                                                 : 2048;
    const std::size_t needed = round_up(total, 8) + redzone;
    std::size_t step = 16;
    if (needed > 256) step = std::bit_floor(needed) / 4;
    const std::size_t sized = needed > kMappedBlockBytes ? round_up(needed, kPageBytes) + kPageBytes : round_up(needed, step);
    return sized + sized / 8;
}
#else
// What the allocator holds for a block: its usable size and the word of its own in front.
std::size_t allocator_cost(void* block, std::size_t total) {
    return block ? malloc_usable_size(block) + sizeof(std::size_t) : round_up(total + sizeof(std::size_t), 16);
}
#endif

bool total_of(duk_size_t size, std::size_t& total) {
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(MemoryBlock) - kPageBytes) return false;
    total = sizeof(MemoryBlock) + size;
    return true;
}

std::size_t cost_of_total(std::size_t total) {
    return is_mapped(total) ? mapped_cost(total) : allocator_cost(nullptr, total);
}

// Refused for the cap: the heap notes it (see past_cap).
void* refuse(HeapState& state) {
    state.refused = true;
    return nullptr;
}

MemoryBlock* map_block(std::size_t cost) {
    void* mapped = mmap(nullptr, cost, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<MemoryBlock*>(mapped);
}

void free_block(MemoryBlock* block) {
    if (is_mapped(sizeof(MemoryBlock) + block->size))
        munmap(block, block->cost);
    else
        std::free(block);
}

// The engine's allocator: blocks with a header that keeps them in a list (so that a heap
// left by a fatal error can still be released), their size and their cost (so that the
// heap never holds more than its limit of the process's memory). A refusal is a null
// pointer; the engine then collects garbage, tries again and raises a RangeError.
void* allocate(void* udata, duk_size_t size) {
    HeapState& state = state_of(udata);
    std::size_t total = 0;
    if (!total_of(size, total)) return nullptr;
    const bool mapped = is_mapped(total);
    const std::size_t expected = cost_of_total(total);
    if (!fits(state, 0, expected)) return refuse(state);
    auto* block = mapped ? map_block(expected) : static_cast<MemoryBlock*>(std::malloc(total));
    if (!block) return nullptr;
    block->size = size;
    block->cost = mapped ? expected : allocator_cost(block, total);
    link_block(mapped ? state.mapped_blocks : state.blocks, block);
    state.memory_used += block->cost;
    return payload_of(block);
}

void release(void* udata, void* payload) {
    if (!payload) return;
    HeapState& state = state_of(udata);
    MemoryBlock* block = block_of(payload);
    unlink_block(block);
    state.memory_used -= block->cost;
    free_block(block);
}

// A block moved between the allocator and its own mapping: a new one, the payload
// copied, the old one released.
void* move_block(void* udata, void* payload, duk_size_t size) {
    void* moved = allocate(udata, size);
    if (!moved) return nullptr;
    std::memcpy(moved, payload, std::min<std::size_t>(size, block_of(payload)->size));
    release(udata, payload);
    return moved;
}

void* reallocate(void* udata, void* payload, duk_size_t size) {
    if (!payload) return allocate(udata, size);
    if (size == 0) {
        release(udata, payload);
        return nullptr;
    }
    HeapState& state = state_of(udata);
    MemoryBlock* block = block_of(payload);
    std::size_t total = 0;
    if (!total_of(size, total)) return nullptr;
    const bool mapped = is_mapped(total);
    if (mapped != is_mapped(sizeof(MemoryBlock) + block->size)) return move_block(udata, payload, size);
    const std::size_t expected = cost_of_total(total);
    if (!fits(state, block->cost, expected)) return refuse(state);
    unlink_block(block);
    MemoryBlock* moved = nullptr;
    if (mapped) {
        void* remapped = mremap(block, block->cost, expected, MREMAP_MAYMOVE);
        moved = remapped == MAP_FAILED ? nullptr : static_cast<MemoryBlock*>(remapped);
    } else {
        moved = static_cast<MemoryBlock*>(std::realloc(block, total));
    }
    if (!moved) {
        link_block(mapped ? state.mapped_blocks : state.blocks, block);
        return nullptr;
    }
    const std::size_t cost = mapped ? expected : allocator_cost(moved, total);
    state.memory_used = state.memory_used - moved->cost + cost;
    moved->size = size;
    moved->cost = cost;
    link_block(mapped ? state.mapped_blocks : state.blocks, moved);
    return payload_of(moved);
}

void release_every_block(HeapState& state) {
    for (MemoryBlock* head : {&state.blocks, &state.mapped_blocks}) {
        while (MemoryBlock* block = head->next) {
            unlink_block(block);
            free_block(block);
        }
    }
    state.memory_used = 0;
}

Clock::time_point deadline_from_now(std::chrono::nanoseconds limit) {
    const Clock::time_point now = Clock::now();
    const auto step = std::chrono::duration_cast<Clock::duration>(limit);
    if (step.count() < 0) return now;
    return step >= Clock::time_point::max() - now ? Clock::time_point::max() : now + step;
}

// The engine's own objects, which scripts of documents have no use for.
void remove_engine_objects(duk_context* ctx) {
    duk_push_global_object(ctx);
    duk_del_prop_string(ctx, -1, "Duktape");
    duk_del_prop_string(ctx, -1, "CBOR");
    duk_pop(ctx);
}

}  // namespace

std::size_t allocation_cost(std::size_t bytes) { return bytes == 0 ? 0 : cost_of_total(bytes); }

std::expected<Heap, std::string> Heap::make(const HeapLimits& limits) {
    auto state = std::make_unique<HeapState>();
    state->loops_left = limits.loop_iterations;
    // The script's own activation comes first.
    state->callstack_limit = limits.call_depth >= std::numeric_limits<std::size_t>::max() - 1
                                 ? std::numeric_limits<std::size_t>::max()
                                 : static_cast<std::size_t>(limits.call_depth) + 1;
    state->memory_limit = limits.memory_limit;
    duk_context* ctx = duk_create_heap(allocate, reallocate, release, state.get(), nullptr);
    if (!ctx) {
        release_every_block(*state);
        return std::unexpected(std::string("the engine could not make its heap"));
    }
    Heap heap(std::move(state), ctx);
    if (auto removed = protect(ctx, [](duk_context* c) { remove_engine_objects(c); }); !removed)
        return std::unexpected(std::move(removed.error()));
    heap.state_->deadline = deadline_from_now(limits.time_limit);
    return heap;
}

Heap::Heap(Heap&& other) noexcept
    : state_(std::move(other.state_)), ctx_(std::exchange(other.ctx_, nullptr)) {}

Heap::~Heap() {
    if (!state_) return;
    state_->host_data.clear();
    // Every block of the engine came from the heap's own allocator, and nothing in a
    // heap has a finalizer to run (scripts cannot reach the engine's `Duktape` object),
    // so the blocks are released without the engine: its own teardown would first
    // walk the whole heap for garbage, a fifth of a short run. After a fatal error its
    // structures could not be trusted anyway.
    release_every_block(*state_);
}

namespace {

// Garbage that runs may leave in the kept heap (cycles that counting references cannot
// free) before it is collected at the end of a run.
constexpr std::size_t kKeptGarbageBytes = std::size_t{4} << 20;

// The host's records of the run that ended are its host's again.
void release_host_records(HeapState& state) {
    state.memory_used -= std::min(state.host_records, state.memory_used);
    state.host_records = 0;
    state.past_cap = false;
    state.refused = false;
}

void set_run_limits(HeapState& state, const HeapLimits& limits) {
    release_host_records(state);
    state.loops_left = limits.loop_iterations;
    // The script's own activation comes first.
    state.callstack_limit = limits.call_depth >= std::numeric_limits<std::size_t>::max() - 1
                                ? std::numeric_limits<std::size_t>::max()
                                : static_cast<std::size_t>(limits.call_depth) + 1;
    state.memory_limit = limits.memory_limit;
}

struct BuiltinsRecordFree {
    void operator()(zt_duk_builtins_record* record) const { zt_duk_free_builtins_record(record); }
};

// The heap a thread keeps for its runs, with the record of its built-ins when it was new.
struct KeptHeap {
    std::unique_ptr<Heap> heap;
    std::unique_ptr<zt_duk_builtins_record, BuiltinsRecordFree> builtins;
    std::size_t memory_when_new = 0;
    bool busy = false;
    bool unchecked = false;    // a shared object could not be added to the record
    bool end_pending = false;  // the last run's thread is still on the heap's stack, unchecked

    void drop() {
        builtins.reset();
        heap.reset();
        unchecked = false;
        end_pending = false;
    }
};

thread_local KeptHeap kept_heap;

std::atomic<std::uint64_t> kept_runs{0};
std::atomic<std::uint64_t> kept_changed{0};
std::atomic<std::uint64_t> kept_missed{0};
std::atomic<bool> comparing{false};

// Whether the kept heap's built-ins are still as they were recorded.
bool builtins_unchanged(KeptHeap& kept, duk_context* heap_ctx) {
    const bool unmarked = !kept.unchecked && zt_duk_builtins_unchanged(heap_ctx, kept.builtins.get());
    if (comparing.load(std::memory_order_relaxed) && unmarked &&
        !zt_duk_builtins_as_recorded(heap_ctx, kept.builtins.get())) {
        kept_missed.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    return unmarked;
}

bool make_kept_heap(KeptHeap& kept) {
    auto made = Heap::make(HeapLimits{});
    if (!made) return false;
    kept.heap = std::make_unique<Heap>(std::move(*made));
    kept.builtins.reset(zt_duk_record_builtins(kept.heap->context()));
    if (!kept.builtins) {
        kept.drop();
        return false;
    }
    kept.memory_when_new = kept.heap->state().memory_used;
    return true;
}

// The run's thread on top of the kept heap's stack.
duk_ret_t push_run_thread(duk_context* ctx, void*) {
    zt_duk_push_thread_with_fresh_global(ctx);
    return 1;
}

// The end of the run whose thread is on top of the kept heap's stack: its globals let go
// of, the thread popped, and the heap kept only when no change of its built-ins marked it.
void end_kept_run(KeptHeap& kept) {
    kept.end_pending = false;
    HeapState& state = kept.heap->state();
    duk_context* heap_ctx = kept.heap->context();
    zt_duk_release_global_of_thread(heap_ctx, -1);
    duk_pop(heap_ctx);
    kept_runs.fetch_add(1, std::memory_order_relaxed);
    if (!builtins_unchanged(kept, heap_ctx)) {
        kept_changed.fetch_add(1, std::memory_order_relaxed);
        kept.drop();
        return;
    }
    if (state.memory_used > kept.memory_when_new + kKeptGarbageBytes) duk_gc(heap_ctx, 0);
}

}  // namespace

KeptHeapTally kept_heap_tally() {
    return {kept_runs.load(std::memory_order_relaxed), kept_changed.load(std::memory_order_relaxed),
            kept_missed.load(std::memory_order_relaxed)};
}

void compare_kept_heap_builtins(bool on) { comparing.store(on, std::memory_order_relaxed); }

void end_pending_kept_heap_run() {
    KeptHeap& kept = kept_heap;
    if (kept.end_pending && !kept.busy) end_kept_run(kept);
}

std::expected<KeptHeapRun, std::string> KeptHeapRun::start(const HeapLimits& limits) {
    KeptHeap& kept = kept_heap;
    end_pending_kept_heap_run();
    const auto own = [&]() -> std::expected<KeptHeapRun, std::string> {
        auto made = Heap::make(limits);
        if (!made) return std::unexpected(std::move(made.error()));
        auto heap = std::make_unique<Heap>(std::move(*made));
        duk_context* ctx = heap->context();
        return KeptHeapRun(ctx, std::move(heap));
    };
    if (kept.busy || (!kept.heap && !make_kept_heap(kept))) return own();
    HeapState& state = kept.heap->state();
    set_run_limits(state, limits);
    state.host_data.clear();
    state.deadline = deadline_from_now(limits.time_limit);
    duk_context* heap_ctx = kept.heap->context();
    if (duk_safe_call(heap_ctx, push_run_thread, nullptr, 0, 1) != DUK_EXEC_SUCCESS) {
        kept.drop();
        return own();
    }
    kept.busy = true;
    return KeptHeapRun(duk_get_context(heap_ctx, -1), nullptr);
}

KeptHeapRun::KeptHeapRun(KeptHeapRun&& other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), own_(std::move(other.own_)), end_later_(other.end_later_) {}

KeptHeapRun::~KeptHeapRun() {
    if (!ctx_ || own_) return;
    KeptHeap& kept = kept_heap;
    kept.busy = false;
    HeapState& state = kept.heap->state();
    state.host_data.clear();
    release_host_records(state);
    if (state.fatal) {
        kept.drop();
        return;
    }
    if (end_later_) {
        kept.end_pending = true;
        return;
    }
    end_kept_run(kept);
}

namespace {

// Adds the object on top of the stack to the record of the kept heap when ctx runs on it.
void check_after_each_run(duk_context* ctx) {
    KeptHeap& kept = kept_heap;
    if (!kept.busy || !kept.heap || &kept.heap->state() != &heap_state(ctx)) return;
    if (!zt_duk_record_more(ctx, kept.builtins.get(), -1)) kept.unchecked = true;
}

}  // namespace

void push_shared_object(duk_context* ctx, const char* key, MakeObject make) {
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_string(ctx, -1, key)) {
        duk_pop(ctx);
        make(ctx);
        check_after_each_run(ctx);
        duk_dup_top(ctx);
        duk_put_prop_string(ctx, -3, key);
    }
    duk_remove(ctx, -2);
}

void push_copy_of_shared_object(duk_context* ctx, const char* key, MakeObject make) {
    push_shared_object(ctx, key, make);
    zt_duk_push_copy_of_object(ctx, -1);
    duk_remove(ctx, -2);
}

void replace_own_value(duk_context* ctx, duk_idx_t object, std::string_view key) {
    object = duk_normalize_index(ctx, object);
    duk_push_lstring(ctx, key.data(), key.size());
    duk_insert(ctx, -2);
    duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

HeapState& heap_state(duk_context* ctx) {
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return state_of(functions.udata);
}

void check_deadline(duk_context* ctx) {
    if (Clock::now() >= heap_state(ctx).deadline) throw_range_error(ctx, "execution timeout");
}

namespace {

// What the natives' copies and the host's records leave of the cap for the engine: a
// native reads script values while it copies (which may make strings) and past the cap
// it throws an error, which the engine must have room to make.
constexpr std::size_t kRoomForTheEngine = std::size_t{256} << 10;

bool fits_beside_the_engine(const HeapState& state, std::size_t released, std::size_t wanted) {
    return wanted <= std::numeric_limits<std::size_t>::max() - kRoomForTheEngine &&
           fits(state, released, wanted + kRoomForTheEngine);
}

}  // namespace

void NativeMemory::take(std::size_t bytes) {
    HeapState& state = heap_state(ctx_);
    if (!fits_beside_the_engine(state, 0, bytes)) {
        duk_gc(ctx_, 0);
        if (!fits_beside_the_engine(state, 0, bytes)) {
            // What this holder took is let go of first: the error needs room of its own.
            give_back_native_memory(ctx_, std::exchange(bytes_, 0));
            state.past_cap = true;
            throw_range_error(ctx_, "alloc failed");
        }
    }
    state.memory_used += bytes;
    bytes_ += bytes;
}

NativeMemory::~NativeMemory() {
    if (bytes_ > 0) give_back_native_memory(ctx_, bytes_);
}

void give_back_native_memory(duk_context* ctx, std::size_t bytes) {
    HeapState& state = heap_state(ctx);
    state.memory_used -= std::min(bytes, state.memory_used);
}

void count_host_records(duk_context* ctx, std::size_t bytes, NativeMemory& held) {
    give_back_native_memory(ctx, held.keep());
    count_host_records(ctx, bytes);
}

void count_host_records(duk_context* ctx, std::size_t bytes) {
    HeapState& state = heap_state(ctx);
    const auto fits_now = [&] {
        return fits_beside_the_engine(state, std::min(state.host_records, state.memory_used), bytes);
    };
    if (!fits_now()) {
        duk_gc(ctx, 0);
        if (!fits_now()) {
            // The records that went past stay uncounted (the error needs room of its own),
            // and no native records anything more.
            state.past_cap = true;
            throw_range_error(ctx, "alloc failed");
        }
    }
    state.memory_used = state.memory_used - std::min(state.host_records, state.memory_used) + bytes;
    state.host_records = bytes;
}

void refuse_past_cap(duk_context* ctx) {
    if (heap_state(ctx).past_cap) throw_range_error(ctx, "alloc failed");
}

bool past_cap(duk_context* ctx) { return heap_state(ctx).past_cap; }

bool past_cap(duk_context* ctx, const std::optional<std::string>& error) {
    const HeapState& state = heap_state(ctx);
    return state.past_cap || (state.refused && error && error->starts_with("DoubleError"));
}

}  // namespace zantorel::js::duk

// The engine's hooks (third_party/duktape/duk_overrides.h), all on the heap's state.

duk_bool_t zt_duk_time_is_up(void* udata) {
    return zantorel::js::duk::Clock::now() >= zantorel::js::duk::state_of(udata).deadline;
}

duk_bool_t zt_duk_take_loop_iteration(void* udata) {
    auto& state = zantorel::js::duk::state_of(udata);
    if (state.loops_left == 0) return 1;
    --state.loops_left;
    return 0;
}

duk_size_t zt_duk_callstack_limit(void* udata) { return zantorel::js::duk::state_of(udata).callstack_limit; }

void zt_duk_mark_fatal(void* udata, const char*) { zantorel::js::duk::state_of(udata).fatal = true; }
