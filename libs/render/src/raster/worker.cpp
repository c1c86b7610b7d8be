#include "raster/worker.hpp"

#include <map>
#include <utility>

#include "zantorel/base/freed_memory.hpp"
#include "mupdf/mupdf_glue.h"
#include "zantorel/render/parsed_state.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::render {

// ---- wake channel ----

bool WakeChannel::try_send() {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || message_) return false;
        message_ = true;
    }
    cv_.notify_all();
    return true;
}

void WakeChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    cv_.notify_all();
}

WakeChannel::Recv WakeChannel::wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return message_ || closed_; });
    if (message_) {
        message_ = false;
        return Recv::message;
    }
    return Recv::closed;
}

WakeChannel::Recv WakeChannel::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, limit, [&] { return message_ || closed_; })) return Recv::empty;
    if (message_) {
        message_ = false;
        return Recv::message;
    }
    return Recv::closed;
}

WakeChannel::Recv WakeChannel::try_recv() {
    std::lock_guard lock(mutex_);
    if (message_) {
        message_ = false;
        return Recv::message;
    }
    return closed_ ? Recv::closed : Recv::empty;
}

// ---- stuck workers per document ----

namespace {
std::mutex g_tokens_mutex;
std::map<const void*, std::vector<std::weak_ptr<AbandonToken>>>& token_map() {
    static auto* m = new std::map<const void*, std::vector<std::weak_ptr<AbandonToken>>>();
    return *m;
}
std::int64_t now_ns(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
}  // namespace

void AbandonToken::set_busy(bool busy) { busy_since.store(busy ? now_ns(std::chrono::steady_clock::now()) : -1); }

bool AbandonToken::stuck(std::chrono::steady_clock::time_point now) const {
    if (exited.load()) return false;
    if (timed_out.load()) return true;
    if (!orphaned.load()) return false;
    std::int64_t since = busy_since.load();
    return since >= 0 && now_ns(now) - since > limit.count();
}

void register_worker_token(const void* key, const std::shared_ptr<AbandonToken>& token) {
    std::lock_guard g(g_tokens_mutex);
    auto& list = token_map()[key];
    std::erase_if(list, [](const std::weak_ptr<AbandonToken>& w) {
        auto t = w.lock();
        return !t || t->exited.load();
    });
    list.push_back(token);
}

std::size_t abandoned_workers_for_key(const void* key) {
    std::lock_guard g(g_tokens_mutex);
    auto& m = token_map();
    auto it = m.find(key);
    if (it == m.end()) return 0;
    const auto now = std::chrono::steady_clock::now();
    std::size_t n = 0;
    for (const auto& w : it->second)
        if (auto t = w.lock(); t && t->stuck(now)) ++n;
    return n;
}

// ---- shared parse ----

bool set_slot_phase(PoolShared& shared, std::size_t index, std::uint8_t phase) {
    std::lock_guard lock(shared.slots_mutex);
    if (index >= shared.slots.size()) return false;
    WorkerSlot& slot = shared.slots[index];
    if (!slot.request) return false;
    if (slot.phase != phase) {
        slot.phase = phase;
        slot.started = std::chrono::steady_clock::now();
    }
    return true;
}

void retire_shared_parse(SharedParserSlot& slot) {
    std::optional<ParsedDocument> dropped;
    {
        std::lock_guard lock(slot.mutex);
        slot.valid->store(false);
        switch (slot.state) {
            case ParserState::Ready:
            case ParserState::Retired:
                slot.state = ParserState::Retired;
                dropped = std::move(slot.document);
                slot.document.reset();
                break;
            default: slot.state = ParserState::RetiredEarly; break;
        }
    }
    slot.cv.notify_all();
}

SharedParseAnswer acquire_shared_parse(PoolShared& shared, std::size_t index, const base::SharedBytes& bytes,
                                       const RenderConfig& config, const Flag& cancel, const Flag& retired,
                                       WakeChannel& wake) {
    SharedParserSlot& slot = shared.parser;
    std::unique_lock lock(slot.mutex);
    for (;;) {
        if (cancel->load() || retired->load()) return std::optional<ParsedDocument>{};
        if (wake.try_recv() == WakeChannel::Recv::closed) return std::optional<ParsedDocument>{};
        switch (slot.state) {
            case ParserState::Empty: {
                slot.state = ParserState::Parsing;
                lock.unlock();
                set_slot_phase(shared, index, kPhaseParsing);
                auto parsed = parse_for_rendering(*shared.interpreter, bytes, config.password);
                set_slot_phase(shared, index, kPhaseObtaining);
                lock.lock();
                if (slot.state == ParserState::Parsing) {
                    slot.document = parsed;
                    slot.state = ParserState::Ready;
                    lock.unlock();
                    slot.cv.notify_all();
                    return parsed;
                }
                lock.unlock();
                parsed.reset();  // dropped outside the lock
                if (slot.state == ParserState::Retired) return RetiredAnswer{};
                return std::optional<ParsedDocument>{};
            }
            case ParserState::Parsing: slot.cv.wait_for(lock, std::chrono::nanoseconds(50000000)); break;
            case ParserState::Ready: return slot.document;
            case ParserState::Retired: return RetiredAnswer{};
            case ParserState::RetiredEarly: return std::optional<ParsedDocument>{};
        }
    }
}

// ---- the worker loop ----

namespace {

constexpr std::chrono::milliseconds kIdleBeforeGivingBack{500};
constexpr std::chrono::milliseconds kBusyBeforeGivingBack{250};

struct Held {
    std::optional<ParsedDocument> document;
    std::unique_ptr<DrawingContext> ctx;  // destroyed before the document it was made for
    bool shared = false;
};

// Empties the worker's slot; false when it was already empty (the pool gave up the job).
bool empty_slot(PoolShared& shared, std::size_t index) {
    std::lock_guard lock(shared.slots_mutex);
    WorkerSlot& slot = shared.slots[index];
    bool had = slot.request.has_value();
    slot.request.reset();
    slot.phase = kPhaseObtaining;
    return had;
}

std::unique_ptr<DrawingContext> context_for(const std::optional<ParsedDocument>& doc) {
    if (!doc || !*doc) return nullptr;
    try {
        return (*doc)->new_drawing_context();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<const DrawingState> PoolShared::current_drawing() {
    std::lock_guard lock(drawing_mutex);
    return drawing;
}

void PoolShared::result_ready(RequestKind kind) {
    // A text job's result is collected with the next frame's poll: a search reads pages
    // far faster than frames are worth drawing.
    if (kind == RequestKind::Text) return;
    std::lock_guard lock(waker_mutex);
    if (waker) waker();
}

void PoolShared::replace_drawing(DrawingOptions options) {
    auto next = std::make_shared<const DrawingState>(DrawingState{std::move(options), new_flag(true)});
    std::shared_ptr<const DrawingState> old;
    {
        std::lock_guard lock(drawing_mutex);
        old = std::exchange(drawing, std::move(next));
    }
    if (old) old->valid->store(false);
}

namespace {

// One worker thread: takes wanted requests from the queue and draws them from the
// shared parse, or from a private parse once the shared one was given up.
class RenderWorker {
public:
    explicit RenderWorker(WorkerInputs inputs)
        : in_(std::move(inputs)), sh_(*in_.shared), queue_(*in_.queue), drawing_(sh_.current_drawing()) {
        in_.config.set_drawing_options(drawing_->options);
        base_settings_ = interpreter_settings(*sh_.interpreter, in_.config);
    }

    void run() {
        serve();
        // The pool has gone, or given this worker up: one of the parse's extra readings is
        // closed here, beside the other workers closing theirs.
        close_a_spare_reading(in_.bytes);
    }

private:
    void serve() {
        for (;;) {
            release_retired_parse();
            auto next = queue_.next_request();
            if (!next) {
                if (wait_for_work() == WakeChannel::Recv::closed) return;
                continue;
            }
            worked_ = true;
            if (next->kind == RequestKind::Text) read_text_ = true;
            if (handle(*next) == Step::Stop) return;
            give_back_while_busy();
        }
    }

    enum class Step : std::uint8_t { Next, Stop };

    // A worker whose queue stays dry for a while after drawing gives back what its pages
    // freed, the parse's readings kept for drawing several pages at once and the large
    // blocks drawing keeps for reuse: it may wait long now. They are freed with the
    // allocator's delay off, so that their memory leaves now and not after the worker's
    // next allocation. Within a scroll the queue runs dry between frames, and the memory
    // is reused at once.
    WakeChannel::Recv wait_for_work() {
        if (!worked_) return in_.wake->wait();
        const WakeChannel::Recv woken = in_.wake->wait_for(kIdleBeforeGivingBack);
        if (woken != WakeChannel::Recv::empty) return woken;
        worked_ = false;
        const base::FreedMemoryGoesBackAtOnce at_once;
        release_spare_readings(in_.bytes);
        zt_mu_release_kept_blocks();
        base::return_freed_memory();
        return WakeChannel::Recv::empty;
    }

    // A worker that stays busy reading text (a search reads every page's text) gives
    // back what it freed now and then too: the texts it made are freed on the interface
    // thread, and their memory returns to this worker's heap, where only the worker can
    // hand it back. A worker that only draws reuses what it freed (the pixels the
    // interface frees come back the same way) for its next page: handed back meanwhile,
    // every page's pixels would be fresh memory, faulted in page by page.
    void give_back_while_busy() {
        if (!read_text_) return;
        const Clock::time_point now = Clock::now();
        if (now - last_given_back_ < kBusyBeforeGivingBack) return;
        last_given_back_ = now;
        read_text_ = false;
        base::return_freed_memory_at_once();
    }

    // The worker's own flags for the request it works on.
    struct Job {
        RasterRequest request;
        Flag cancel = new_flag(false);
        Flag valid = new_flag(true);
        Clock::time_point start = Clock::now();
    };

    Step handle(const RasterRequest& request) {
        if (!queue_.still_wanted(request)) return Step::Next;
        Job job{request};
        if (failed_before(request)) return answer_skipped(request);
        claim_slot(job);
        if (!queue_.still_wanted(request)) return give_up(request);
        if (!held_) {
            obtain_document(job);
            if (job.cancel->load() || in_.retired->load()) return give_up(request);
        }
        const std::uint8_t phase = held_->shared ? kPhaseShared : kPhasePrivate;
        if (!set_slot_phase(sh_, in_.index, phase)) return Step::Stop;
        if (!queue_.still_wanted(request)) return give_up(request);
        if (held_->shared && !sh_.parser.valid->load()) return answer_retired_parse(job);
        return draw_and_store(job, phase);
    }

    // A shared parse that was retired is let go before the next request.
    void release_retired_parse() {
        if (held_ && held_->shared && !sh_.parser.valid->load()) held_.reset();
    }

    bool failed_before(const RasterRequest& request) {
        std::lock_guard lock(sh_.skipped_mutex);
        return sh_.skipped.contains({request.page, request.kind});
    }

    // Stores a result and tells the requester; Stop when the queue is closed.
    Step store(RenderOutput out, const std::vector<ValidityFlag>& flags) {
        const RequestKind kind = out.request.kind;
        if (queue_.store(std::move(out), flags)) return Step::Stop;
        sh_.result_ready(kind);
        return Step::Next;
    }

    // Pages that failed for good answer at once.
    Step answer_skipped(const RasterRequest& request) {
        auto out = failure_output(request, "page " + std::to_string(request.page + 1) +
                                               " was skipped earlier because rendering failed or took too long");
        return store(std::move(out), {});
    }

    // Shows the pool what this worker is doing, from when on.
    void claim_slot(const Job& job) {
        if (in_.token) in_.token->set_busy(true);
        std::lock_guard lock(sh_.slots_mutex);
        WorkerSlot& slot = sh_.slots[in_.index];
        slot.request = job.request;
        slot.started = std::chrono::steady_clock::now();
        slot.cancel = job.cancel;
        slot.valid = job.valid;
        slot.phase = !held_ ? kPhaseObtaining : held_->shared ? kPhaseShared : kPhasePrivate;
    }

    // The request is dropped; Stop when the pool had already taken the job back. A job
    // this worker still owned goes back to the queue, which forgets it as being worked on
    // and draws it again if it is wanted (again): a request the queue believes in flight
    // with nobody drawing it would never be drawn.
    Step give_up(const RasterRequest& request) {
        if (!empty_slot(sh_, in_.index)) return Step::Stop;
        queue_.requeue(request);
        return Step::Next;
    }

    // The shared parse, or a private one when the shared parse was given up.
    void obtain_document(const Job& job) {
        Held h;
        auto answer = acquire_shared_parse(sh_, in_.index, in_.bytes, in_.config, job.cancel, in_.retired, *in_.wake);
        if (auto* doc = std::get_if<std::optional<ParsedDocument>>(&answer)) {
            h.document = std::move(*doc);
            h.shared = h.document.has_value();
        } else if (!job.cancel->load() && !in_.retired->load()) {
            set_slot_phase(sh_, in_.index, kPhaseObtaining);
            if (set_slot_phase(sh_, in_.index, kPhaseParsing)) {
                h.document = parse_for_rendering(*sh_.interpreter, in_.bytes, in_.config.password);
                set_slot_phase(sh_, in_.index, kPhaseObtaining);
            }
        }
        h.ctx = context_for(h.document);
        if (h.document && !h.ctx) h.document.reset();
        if (!job.cancel->load() && !in_.retired->load()) held_.emplace(std::move(h));
    }

    Step answer_retired_parse(const Job& job) {
        if (!empty_slot(sh_, in_.index)) return Step::Stop;
        held_.reset();
        return store(failure_output(job.request, "the shared parser was retired"), {job.valid, sh_.parser.valid});
    }

    // The drawing options in force now; settings are made again only when they changed.
    void follow_drawing_options() {
        auto current = sh_.current_drawing();
        if (current == drawing_) return;
        drawing_ = std::move(current);
        in_.config.set_drawing_options(drawing_->options);
        base_settings_ = interpreter_settings(*sh_.interpreter, in_.config);
    }

    Step draw_and_store(const Job& job, std::uint8_t phase) {
        follow_drawing_options();
        warnings_->take();
        InterpreterSettings settings = with_warning_record(base_settings_, warnings_);
        settings.cancel = job.cancel;
        const bool uses_shared = held_->shared;
        DrawHooks hooks;
        hooks.wait_begin = [&] { set_slot_phase(sh_, in_.index, kPhaseObtaining); };
        hooks.wait_end = [&] { set_slot_phase(sh_, in_.index, phase); };
        hooks.abandon = [&] {
            return job.cancel->load() || in_.retired->load() || (uses_shared && !sh_.parser.valid->load());
        };
        DrawOutcome outcome = DrawFailure{"the document could not be parsed", false};
        if (held_->document && held_->ctx)
            outcome = render_page_pixels(**held_->document, *held_->ctx, settings, in_.config.strict_scale,
                                         reading_for(job.request, in_.config), job.request, &hooks);
        auto taken = warnings_->take();
        if (in_.token) in_.token->set_busy(false);
        if (!empty_slot(sh_, in_.index)) return Step::Stop;
        const bool crash = crashed(outcome);
        RenderOutput out = make_output(job.request, job.start, std::move(outcome), std::move(taken));
        if (crash) return store_crash(job, std::move(out));
        std::vector<ValidityFlag> flags{job.valid, drawing_->valid};
        if (uses_shared) flags.push_back(sh_.parser.valid);
        return store(std::move(out), flags);
    }

    // A crash retires the shared parse and marks the page as failed for good.
    Step store_crash(const Job& job, RenderOutput out) {
        retire_shared_parse(sh_.parser);
        {
            std::lock_guard lock(sh_.skipped_mutex);
            sh_.skipped.insert({job.request.page, job.request.kind});
        }
        held_.reset();
        return store(std::move(out), {job.valid, drawing_->valid});
    }

    WorkerInputs in_;
    PoolShared& sh_;
    WorkQueue& queue_;
    std::shared_ptr<const DrawingState> drawing_;
    InterpreterSettings base_settings_;
    std::shared_ptr<WarningList> warnings_ = std::make_shared<WarningList>();
    std::optional<Held> held_;
    bool worked_ = false;  // requests handled since the worker last gave back freed memory
    Clock::time_point last_given_back_ = Clock::now();
    bool read_text_ = false;  // a page's text was read since the worker last gave back freed memory
};

}  // namespace

void run_render_worker(WorkerInputs inputs) { RenderWorker(std::move(inputs)).run(); }

}  // namespace zantorel::render
