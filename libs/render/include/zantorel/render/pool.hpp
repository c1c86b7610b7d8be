// The render workers of one open document: the interface states its wish list
// each frame (submit) and collects finished results (poll).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/types.hpp"
#include "zantorel/render/work_queue.hpp"

namespace zantorel::render {

struct PoolShared;
struct WakeChannel;

// A started worker thread. Dropping the handle never waits: a thread that is
// still running is left to end on its own.
class WorkerHandle {
public:
    WorkerHandle(std::thread thread, std::shared_ptr<std::atomic<bool>> finished);
    WorkerHandle(WorkerHandle&&) noexcept = default;
    WorkerHandle& operator=(WorkerHandle&&) noexcept;
    ~WorkerHandle();
    bool is_finished() const { return finished_->load(); }

private:
    void release();
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

// Removes the handles of threads that have ended; returns how many remain.
std::size_t prune_finished_jobs(std::vector<WorkerHandle>& handles);

// Render worker threads of this process that have not ended yet, left-running ones
// included.
std::size_t running_render_workers();
// Waits until every render worker thread has ended, at most `limit`; true when none
// runs any more. The process also waits so, up to a few seconds, when it ends: a
// worker whose pool has gone is cancelled and normally ends at once, and it must not
// still be inside the interpreter while the process tears down.
bool wait_for_render_workers(std::chrono::milliseconds limit);

// Full display name of a worker thread ("zantorel-render-3").
std::string render_worker_name(std::size_t index);
// Name given to the OS thread: at most 15 bytes.
std::string render_worker_os_name(std::size_t index);

struct PoolOptions {
    std::shared_ptr<PageInterpreter> interpreter;  // MuPDF when empty
    std::chrono::nanoseconds time_limit = std::chrono::seconds(20);
    bool start_threads = true;  // false: every thread start fails (the synchronous fallback)
};

// How many abandoned workers one document's bytes may leave running before the
// pools of that document stop starting threads.
inline constexpr std::size_t kAbandonedWorkerLimit = 16;
std::size_t abandoned_workers_for(const base::SharedBytes& bytes);

// What the pool is doing, for diagnostics.
struct PoolQueueState {
    std::size_t pending = 0;
    std::size_t in_flight = 0;
    std::size_t results = 0;
    std::uint64_t result_bytes = 0;
    std::size_t live_workers = 0;
    std::uint64_t timed_out = 0;
};

class RenderPool {
public:
    RenderPool(base::SharedBytes bytes, std::size_t workers, RenderConfig config, PoolOptions options = {});
    static RenderPool new_synchronous(base::SharedBytes bytes, RenderConfig config, PoolOptions options = {});

    RenderPool(RenderPool&&) noexcept;
    RenderPool& operator=(RenderPool&&) = delete;
    RenderPool(const RenderPool&) = delete;
    ~RenderPool();

    void submit(const std::vector<RasterRequest>& wanted);
    std::optional<RenderOutput> poll();
    // Called on a worker thread each time a page's pixels (not a text job's result) are
    // ready to be polled, so that the requester need not poll on a timer to find them.
    // It must be quick and safe to call from any thread; an empty one stops the calls.
    void set_result_waker(std::function<void()> waker);
    // Draws from now on with these options (reading colours, layers, hidden
    // comments) without parsing the document again. Results drawn with the old
    // options are not handed out: pages still wanted are drawn again.
    void set_drawing_options(DrawingOptions options);
    const RenderConfig& config() const noexcept { return config_; }
    RenderPool without_respawn() &&;
    std::size_t live_workers();
    std::vector<WorkerHandle> finish() &&;

    std::uint64_t timed_out();
    PoolQueueState queue_state();
    bool synchronous() const { return renderer_ != nullptr; }

private:
    struct Private {};

public:
    RenderPool(Private, base::SharedBytes bytes, RenderConfig config, PoolOptions options);

private:
    bool start_worker();
    void wake_workers();
    std::optional<RenderOutput> poll_synchronous();
    // Jobs past the time limit: their workers are retired and the requests failed
    // or tried again.
    void take_back_overdue_jobs();
    std::optional<RenderOutput> answer_when_all_workers_spent();
    void shutdown();

    std::unique_ptr<PageRenderer> renderer_;
    std::atomic<bool> renderer_borrowed_{false};
    std::chrono::nanoseconds time_limit_;
    base::SharedBytes bytes_;
    RenderConfig config_;
    std::shared_ptr<PageInterpreter> interpreter_;
    std::shared_ptr<PoolShared> shared_;
    std::mutex senders_mutex_;
    std::vector<std::shared_ptr<WakeChannel>> senders_;
    std::mutex handles_mutex_;
    std::vector<WorkerHandle> handles_;
    std::mutex budget_mutex_;
    std::uint64_t respawn_budget_ = 0;
    std::mutex timed_out_mutex_;
    std::uint64_t timed_out_ = 0;
    bool start_threads_ = true;
    bool exhausted_ = false;  // too many abandoned workers for this document already
    bool alive_ = true;
};

}  // namespace zantorel::render
