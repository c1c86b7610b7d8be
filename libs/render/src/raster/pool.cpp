#include "zantorel/render/pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <system_error>

#include "raster/worker.hpp"
#include "zantorel/base/batch_thread.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::render {

namespace {

const char* const kAllWorkersMessage =
    "all render workers exceeded their time limits; close and reopen the document to try again";

void log_error(const std::string& text) { std::fprintf(stderr, "[zantorel_render::raster] error: %s\n", text.c_str()); }

}  // namespace

// ---- worker handles ----

WorkerHandle::WorkerHandle(std::thread thread, std::shared_ptr<std::atomic<bool>> finished)
    : thread_(std::move(thread)), finished_(std::move(finished)) {}

WorkerHandle& WorkerHandle::operator=(WorkerHandle&& other) noexcept {
    if (this != &other) {
        release();
        thread_ = std::move(other.thread_);
        finished_ = std::move(other.finished_);
    }
    return *this;
}

WorkerHandle::~WorkerHandle() { release(); }

void WorkerHandle::release() {
    if (!thread_.joinable()) return;
    if (finished_ && finished_->load()) thread_.join();  // already at its end: returns at once
    else thread_.detach();
}

// ---- running worker threads ----

namespace {

struct RunningWorkers {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t count = 0;
};

// Never destroyed: threads still ending use it while the process exits.
RunningWorkers& running_workers() {
    static auto* running = new RunningWorkers();
    return *running;
}

void count_worker_started() {
    std::lock_guard lock(running_workers().mutex);
    ++running_workers().count;
}

void count_worker_ended() {
    RunningWorkers& running = running_workers();
    std::lock_guard lock(running.mutex);
    --running.count;
    running.ended.notify_all();
}

// Runs among the static destructors at the end of the process, before the leak
// check and the interpreter's own teardown.
struct WaitForWorkersAtExit {
    ~WaitForWorkersAtExit() { (void)wait_for_render_workers(std::chrono::seconds(5)); }
} g_wait_for_workers_at_exit;

}  // namespace

std::size_t running_render_workers() {
    std::lock_guard lock(running_workers().mutex);
    return running_workers().count;
}

bool wait_for_render_workers(std::chrono::milliseconds limit) {
    RunningWorkers& running = running_workers();
    std::unique_lock lock(running.mutex);
    return running.ended.wait_for(lock, limit, [&] { return running.count == 0; });
}

std::size_t prune_finished_jobs(std::vector<WorkerHandle>& handles) {
    std::erase_if(handles, [](const WorkerHandle& h) { return h.is_finished(); });
    return handles.size();
}

std::string render_worker_name(std::size_t index) { return "zantorel-render-" + std::to_string(index); }

std::string render_worker_os_name(std::size_t index) {
    std::string name = "zt-render-" + std::to_string(index);
    if (name.size() > 15) name.resize(15);
    return name;
}

std::size_t abandoned_workers_for(const base::SharedBytes& bytes) { return abandoned_workers_for_key(bytes.identity()); }

// ---- pool ----

RenderPool::RenderPool(Private, base::SharedBytes bytes, RenderConfig config, PoolOptions options)
    : time_limit_(options.time_limit), bytes_(std::move(bytes)), config_(std::move(config)),
      interpreter_(options.interpreter ? std::move(options.interpreter) : mupdf_interpreter()),
      start_threads_(options.start_threads) {
    shared_ = std::make_shared<PoolShared>();
    shared_->interpreter = interpreter_;
    shared_->replace_drawing(config_.drawing_options());
}

RenderPool::RenderPool(base::SharedBytes bytes, std::size_t workers, RenderConfig config, PoolOptions options)
    : RenderPool(Private{}, std::move(bytes), std::move(config), options) {
    const std::size_t count = std::max<std::size_t>(workers, 1);
    respawn_budget_ = count;
    if (abandoned_workers_for(bytes_) >= kAbandonedWorkerLimit) {
        // Earlier pools of this document left too many workers stuck; starting
        // more would only pile up threads.
        exhausted_ = true;
        respawn_budget_ = 0;
        return;
    }
    // One worker now, which settles whether the pool draws on threads at all; the
    // others once something is wanted: a pool made for a document that is only edited
    // and saved, or replaced before it draws, starts and ends one thread, not all.
    bool any = false;
    std::size_t started = 0;
    for (; started < count && !any; ++started) any = start_worker();
    if (!any) {
        renderer_ = std::make_unique<PageRenderer>(interpreter_, bytes_, config_);
        return;
    }
    shared_->deferred_workers = count - started;
}

RenderPool RenderPool::new_synchronous(base::SharedBytes bytes, RenderConfig config, PoolOptions options) {
    RenderPool pool(Private{}, std::move(bytes), std::move(config), std::move(options));
    pool.renderer_ = std::make_unique<PageRenderer>(pool.interpreter_, pool.bytes_, pool.config_);
    return pool;
}

RenderPool::RenderPool(RenderPool&& o) noexcept
    : renderer_(std::move(o.renderer_)), time_limit_(o.time_limit_), bytes_(std::move(o.bytes_)),
      config_(std::move(o.config_)), interpreter_(std::move(o.interpreter_)), shared_(std::move(o.shared_)),
      start_threads_(o.start_threads_), exhausted_(o.exhausted_), alive_(o.alive_) {
    {
        std::lock_guard lock(o.senders_mutex_);
        senders_ = std::move(o.senders_);
    }
    {
        std::lock_guard lock(o.handles_mutex_);
        handles_ = std::move(o.handles_);
    }
    {
        std::lock_guard lock(o.budget_mutex_);
        respawn_budget_ = o.respawn_budget_;
    }
    {
        std::lock_guard lock(o.timed_out_mutex_);
        timed_out_ = o.timed_out_;
    }
    o.alive_ = false;
}

RenderPool::~RenderPool() {
    if (alive_) shutdown();
}

bool RenderPool::start_worker() {
    if (!start_threads_) {
        log_error("could not spawn render worker " + std::to_string(shared_->slots.size()) +
                  ": threads are disabled for this pool");
        std::lock_guard lock(shared_->slots_mutex);
        shared_->slots.emplace_back();
        shared_->tokens.push_back(std::make_shared<AbandonToken>());
        std::lock_guard rlock(shared_->retired_mutex);
        shared_->retired.push_back(new_flag(false));
        return false;
    }
    std::size_t index;
    auto token = std::make_shared<AbandonToken>();
    token->limit = time_limit_;
    {
        std::lock_guard lock(shared_->slots_mutex);
        index = shared_->slots.size();
        shared_->slots.emplace_back();
        shared_->tokens.push_back(token);
    }
    Flag retired = new_flag(false);
    {
        std::lock_guard lock(shared_->retired_mutex);
        shared_->retired.push_back(retired);
    }
    auto wake = std::make_shared<WakeChannel>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    WorkerInputs inputs{index, bytes_, config_, shared_, wake, shared_->queue, retired, token};
    count_worker_started();
    bool thread_started = false;
    try {
        std::thread thread([inputs = std::move(inputs), finished, token]() mutable {
            try {
                run_render_worker(std::move(inputs));
            } catch (...) {
                // A worker never takes the program down; its jobs time out instead.
            }
            token->exited.store(true);  // before the bytes (the count's key) can go away
            inputs = WorkerInputs{};
            finished->store(true);
            count_worker_ended();
        });
        thread_started = true;
        // The OS caps thread names at 15 bytes, so the OS gets a short form; the
        // full name is what the program shows. A refused name is no reason to fail.
        pthread_setname_np(thread.native_handle(), render_worker_os_name(index).c_str());
        // Drawing is bulk work: a worker waking with a page must not cut into the frame.
        base::schedule_as_batch_work(thread.native_handle());
        {
            std::lock_guard lock(senders_mutex_);
            senders_.push_back(wake);
        }
        register_worker_token(bytes_.identity(), token);
        std::lock_guard lock(handles_mutex_);
        handles_.emplace_back(std::move(thread), finished);
        return true;
    } catch (const std::system_error& e) {
        if (!thread_started) count_worker_ended();
        log_error("could not spawn render worker " + std::to_string(index) + ": " + e.what());
        return false;
    }
}

void RenderPool::wake_workers() {
    std::lock_guard lock(senders_mutex_);
    for (auto& s : senders_) s->try_send();
}

void RenderPool::submit(const std::vector<RasterRequest>& wanted) {
    if (!alive_) return;
    if (!wanted.empty())
        for (; shared_->deferred_workers > 0; --shared_->deferred_workers) (void)start_worker();
    auto cancelled = shared_->queue->replace_wanted(wanted);
    if (!cancelled.empty()) {
        std::lock_guard lock(shared_->slots_mutex);
        for (auto& slot : shared_->slots) {
            if (slot.request && std::ranges::find(cancelled, *slot.request) != cancelled.end()) {
                slot.cancel->store(true);
                slot.valid->store(false);
            }
        }
    }
    wake_workers();
}

void RenderPool::set_result_waker(std::function<void()> waker) {
    if (!shared_) return;
    std::lock_guard lock(shared_->waker_mutex);
    shared_->waker = std::move(waker);
}

void RenderPool::set_drawing_options(DrawingOptions options) {
    if (!alive_) return;
    config_.set_drawing_options(options);
    if (renderer_) renderer_->set_drawing_options(options);
    shared_->replace_drawing(std::move(options));
    wake_workers();
}

std::optional<RenderOutput> RenderPool::poll() {
    if (!alive_) return std::nullopt;
    if (renderer_) return poll_synchronous();
    take_back_overdue_jobs();
    auto result = shared_->queue->take();
    wake_workers();
    if (result) return result;
    return answer_when_all_workers_spent();
}

std::optional<RenderOutput> RenderPool::poll_synchronous() {
    WorkQueue& queue = *shared_->queue;
    auto next = queue.next_request();
    if (!next) return std::nullopt;
    renderer_borrowed_.store(true);
    RenderOutput out = renderer_->render_page(*next);
    renderer_borrowed_.store(false);
    queue.finish_request(*next);
    return out;
}

namespace {

struct OverdueJob {
    RasterRequest request;
    std::uint8_t phase;
};

std::string skipped_message(const RasterRequest& request, std::chrono::nanoseconds limit) {
    const double seconds = std::max(1.0, std::chrono::duration<double>(limit).count());
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.0f", seconds);
    const std::string what = request.kind == RequestKind::Text ? "text extraction for page" : "page";
    return what + " " + std::to_string(request.page + 1) + " took longer than " + secs +
           " s and was skipped; the page may be damaged or extremely complex";
}

}  // namespace

void RenderPool::take_back_overdue_jobs() {
    std::vector<OverdueJob> overdue;
    {
        std::lock_guard slots(shared_->slots_mutex);
        std::lock_guard retired(shared_->retired_mutex);
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < shared_->slots.size(); ++i) {
            WorkerSlot& slot = shared_->slots[i];
            if (!slot.request || slot.phase == kPhaseObtaining) continue;
            if (now - slot.started <= time_limit_) continue;
            overdue.push_back({*slot.request, slot.phase});
            slot.request.reset();
            slot.cancel->store(true);
            slot.valid->store(false);
            if (i < shared_->retired.size()) shared_->retired[i]->store(true);
            if (i < shared_->tokens.size()) shared_->tokens[i]->timed_out.store(true);
        }
    }
    if (overdue.empty()) return;
    {
        std::lock_guard lock(timed_out_mutex_);
        timed_out_ = base::saturating_add(timed_out_, overdue.size());
    }
    for (const OverdueJob& job : overdue) {
        retire_shared_parse(shared_->parser);
        if (job.phase == kPhasePrivate) {
            {
                std::lock_guard lock(shared_->skipped_mutex);
                shared_->skipped.insert({job.request.page, job.request.kind});
            }
            shared_->queue->store_first(failure_output(job.request, skipped_message(job.request, time_limit_)));
        } else {
            // Drawn from the shared parse, or stuck parsing: tried again from a private parse.
            shared_->queue->requeue(job.request);
        }
        std::lock_guard lock(budget_mutex_);
        if (respawn_budget_ > 0 && abandoned_workers_for(bytes_) < kAbandonedWorkerLimit && start_worker())
            --respawn_budget_;
    }
}

// Every worker abandoned: what is asked for fails, one request per call.
std::optional<RenderOutput> RenderPool::answer_when_all_workers_spent() {
    std::size_t handles;
    {
        std::lock_guard lock(handles_mutex_);
        handles = handles_.size();
    }
    std::uint64_t out;
    {
        std::lock_guard lock(timed_out_mutex_);
        out = timed_out_;
    }
    if (!exhausted_ && (handles == 0 || out < handles)) return std::nullopt;
    WorkQueue& queue = *shared_->queue;
    auto next = queue.next_request();
    if (!next) return std::nullopt;
    queue.finish_request(*next);
    return failure_output(*next, kAllWorkersMessage);
}

RenderPool RenderPool::without_respawn() && {
    {
        std::lock_guard lock(budget_mutex_);
        respawn_budget_ = 0;
    }
    return std::move(*this);
}

std::size_t RenderPool::live_workers() {
    std::lock_guard lock(handles_mutex_);
    return static_cast<std::size_t>(
        std::ranges::count_if(handles_, [](const WorkerHandle& h) { return !h.is_finished(); }));
}

std::uint64_t RenderPool::timed_out() {
    std::lock_guard lock(timed_out_mutex_);
    return timed_out_;
}

PoolQueueState RenderPool::queue_state() {
    WorkQueue& queue = *shared_->queue;
    return {queue.pending_count(), queue.in_flight_count(), queue.result_count(), queue.result_bytes(),
            live_workers(),        timed_out()};
}

void RenderPool::shutdown() {
    alive_ = false;
    if (!shared_) return;
    // Workers still drawing call nobody once the pool has gone.
    set_result_waker(nullptr);
    {
        std::lock_guard slots(shared_->slots_mutex);
        for (auto& slot : shared_->slots) {
            if (slot.request) {
                slot.cancel->store(true);
                slot.valid->store(false);
            }
        }
        // Workers still drawing when the pool goes count against the document
        // once they overrun the time limit, until their threads end.
        for (auto& token : shared_->tokens) token->orphaned.store(true);
        std::lock_guard retired(shared_->retired_mutex);
        for (auto& flag : shared_->retired) flag->store(true);
    }
    {
        std::lock_guard lock(senders_mutex_);
        for (auto& s : senders_) s->close();
        senders_.clear();
    }
    shared_->queue->close();
    renderer_.reset();
}

std::vector<WorkerHandle> RenderPool::finish() && {
    std::vector<WorkerHandle> handles;
    {
        std::lock_guard lock(handles_mutex_);
        handles = std::move(handles_);
        handles_.clear();
    }
    if (alive_) shutdown();
    return handles;
}

}  // namespace zantorel::render
