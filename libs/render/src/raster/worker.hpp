// State shared between a render pool and its worker threads, and the worker loop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/types.hpp"
#include "zantorel/render/work_queue.hpp"

namespace zantorel::render {

using Flag = std::shared_ptr<std::atomic<bool>>;

// A wake channel with room for one message. Closing it is what dropping the
// sending end does.
struct WakeChannel {
    enum class Recv { empty, message, closed };

    bool try_send();
    void close();
    Recv wait();      // blocks until a message or the close
    Recv wait_for(std::chrono::milliseconds limit);  // empty when neither came in time
    Recv try_recv();  // takes a pending message without waiting

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool message_ = false;
    bool closed_ = false;
};

// What a worker is doing, as the pool sees it.
struct WorkerSlot {
    std::optional<RasterRequest> request;
    std::chrono::steady_clock::time_point started{};
    Flag cancel;
    Flag valid;
    std::uint8_t phase = 0;
};

// Phases: 0 getting a document (no time limit), 1 drawing from the shared parse,
// 2 drawing from a private parse, 3 parsing (timed, so that a parse that never
// ends is noticed).
inline constexpr std::uint8_t kPhaseObtaining = 0;
inline constexpr std::uint8_t kPhaseShared = 1;
inline constexpr std::uint8_t kPhasePrivate = 2;
inline constexpr std::uint8_t kPhaseParsing = 3;

enum class ParserState : std::uint8_t { Empty, Parsing, Ready, Retired, RetiredEarly };

struct SharedParserSlot {
    Flag valid = new_flag(true);
    std::mutex mutex;
    ParserState state = ParserState::Empty;
    std::optional<ParsedDocument> document;  // in Ready: the parse, or none when it failed
    std::condition_variable cv;
};

// A worker's standing as seen by the count of stuck workers per document: a
// worker counts while its thread runs and it was timed out, or its pool went
// away while it had been busy for longer than the time limit.
struct AbandonToken {
    std::atomic<std::int64_t> busy_since{-1};  // steady-clock nanoseconds, -1 when idle
    std::atomic<bool> timed_out{false};
    std::atomic<bool> orphaned{false};
    std::atomic<bool> exited{false};
    std::chrono::nanoseconds limit{std::chrono::seconds(20)};

    void set_busy(bool busy);
    bool stuck(std::chrono::steady_clock::time_point now) const;
};

// Registers a worker's token under its document's key.
void register_worker_token(const void* key, const std::shared_ptr<AbandonToken>& token);

// The drawing options in force, and the flag that keeps results drawn with them valid.
struct DrawingState {
    DrawingOptions options;
    Flag valid = new_flag(true);
};

struct PoolShared {
    std::shared_ptr<WorkQueue> queue = std::make_shared<WorkQueue>();
    SharedParserSlot parser;
    std::mutex slots_mutex;
    std::vector<WorkerSlot> slots;
    std::vector<std::shared_ptr<AbandonToken>> tokens;  // under slots_mutex
    std::mutex skipped_mutex;
    std::set<std::pair<std::uint64_t, RequestKind>> skipped;
    std::mutex retired_mutex;
    std::vector<Flag> retired;
    std::shared_ptr<PageInterpreter> interpreter;
    std::mutex drawing_mutex;
    std::shared_ptr<const DrawingState> drawing;  // under drawing_mutex

    std::mutex waker_mutex;
    std::function<void()> waker;  // under waker_mutex

    // The pool's workers not started yet, started at the first page wanted; read and
    // changed by the pool's owner only.
    std::size_t deferred_workers = 0;

    std::shared_ptr<const DrawingState> current_drawing();
    // Tells the requester that a result of `kind` is ready to be polled.
    void result_ready(RequestKind kind);
    // Makes `options` current; results drawn with the old ones stop counting.
    void replace_drawing(DrawingOptions options);
};

struct WorkerInputs {
    std::size_t index = 0;
    base::SharedBytes bytes;
    RenderConfig config;
    std::shared_ptr<PoolShared> shared;
    std::shared_ptr<WakeChannel> wake;
    std::shared_ptr<WorkQueue> queue;
    Flag retired;
    std::shared_ptr<AbandonToken> token;
};

void run_render_worker(WorkerInputs inputs);

struct RetiredAnswer {};
// A document (the shared parse, or none when it failed or was given up), or "retired".
using SharedParseAnswer = std::variant<std::optional<ParsedDocument>, RetiredAnswer>;

SharedParseAnswer acquire_shared_parse(PoolShared& shared, std::size_t index, const base::SharedBytes& bytes,
                                       const RenderConfig& config, const Flag& cancel, const Flag& retired,
                                       WakeChannel& wake);
void retire_shared_parse(SharedParserSlot& slot);
bool set_slot_phase(PoolShared& shared, std::size_t index, std::uint8_t phase);

std::size_t abandoned_workers_for_key(const void* key);

}  // namespace zantorel::render
