#include "worker.hpp"

#include <map>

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

void run_render_worker(WorkerInputs in) {
    PoolShared& sh = *in.shared;
    WorkQueue& queue = *in.queue;
    const InterpreterSettings base_settings = interpreter_settings(*sh.interpreter, in.config);
    auto warnings = std::make_shared<WarningList>();
    std::optional<Held> held;

    for (;;) {
        // 1. A retired shared parse is let go.
        if (held && held->shared && !sh.parser.valid->load()) held.reset();

        // 2. Work, or sleep until woken.
        auto next = queue.next_request();
        if (!next) {
            if (in.wake->wait() == WakeChannel::Recv::closed) return;
            continue;
        }
        const RasterRequest request = *next;
        // 3.
        if (!queue.still_wanted(request)) continue;
        // 4.
        Flag cancel = new_flag(false);
        Flag valid = new_flag(true);
        // 5. Pages that failed for good answer at once.
        bool skipped;
        {
            std::lock_guard lock(sh.skipped_mutex);
            skipped = sh.skipped.contains({request.page, request.kind});
        }
        if (skipped) {
            auto out = failure_output(request, "page " + std::to_string(request.page + 1) +
                                                   " was skipped earlier because rendering failed or took too long");
            if (queue.store(std::move(out), {})) return;
            continue;
        }
        // 6.
        const auto start = Clock::now();
        if (in.token) in.token->set_busy(true);
        {
            std::lock_guard lock(sh.slots_mutex);
            WorkerSlot& slot = sh.slots[in.index];
            slot.request = request;
            slot.started = std::chrono::steady_clock::now();
            slot.cancel = cancel;
            slot.valid = valid;
            slot.phase = !held ? kPhaseObtaining : held->shared ? kPhaseShared : kPhasePrivate;
        }
        // 7.
        if (!queue.still_wanted(request)) {
            if (!empty_slot(sh, in.index)) return;
            continue;
        }
        // 8. Obtain a document.
        if (!held) {
            Held h;
            auto answer = acquire_shared_parse(sh, in.index, in.bytes, in.config, cancel, in.retired, *in.wake);
            if (auto* doc = std::get_if<std::optional<ParsedDocument>>(&answer)) {
                h.document = std::move(*doc);
                h.shared = h.document.has_value();
            } else if (!cancel->load() && !in.retired->load()) {
                set_slot_phase(sh, in.index, kPhaseObtaining);
                if (set_slot_phase(sh, in.index, kPhaseParsing)) {
                    h.document = parse_for_rendering(*sh.interpreter, in.bytes, in.config.password);
                    set_slot_phase(sh, in.index, kPhaseObtaining);
                }
            }
            h.ctx = context_for(h.document);
            if (h.document && !h.ctx) h.document.reset();
            if (cancel->load() || in.retired->load()) {
                if (!empty_slot(sh, in.index)) return;
                continue;
            }
            held.emplace(std::move(h));
        }
        // 9.
        const std::uint8_t phase = held->shared ? kPhaseShared : kPhasePrivate;
        if (!set_slot_phase(sh, in.index, phase)) return;
        // 10.
        if (!queue.still_wanted(request)) {
            if (!empty_slot(sh, in.index)) return;
            continue;
        }
        // 11.
        if (held->shared && !sh.parser.valid->load()) {
            if (!empty_slot(sh, in.index)) return;
            held.reset();
            if (queue.store(failure_output(request, "the shared parser was retired"), {valid, sh.parser.valid}))
                return;
            continue;
        }
        // 12. Draw.
        warnings->take();
        InterpreterSettings settings = with_warning_record(base_settings, warnings);
        settings.cancel = cancel;
        const bool uses_shared = held->shared;
        DrawHooks hooks;
        hooks.wait_begin = [&] { set_slot_phase(sh, in.index, kPhaseObtaining); };
        hooks.wait_end = [&] { set_slot_phase(sh, in.index, phase); };
        hooks.abandon = [&] {
            return cancel->load() || in.retired->load() || (uses_shared && !sh.parser.valid->load());
        };
        DrawOutcome outcome = DrawFailure{"the document could not be parsed", false};
        if (held->document && held->ctx)
            outcome = render_page_pixels(**held->document, *held->ctx, settings, in.config.strict_scale,
                                         reading_for(request, in.config), request, &hooks);
        // 13.
        auto taken = warnings->take();
        if (in.token) in.token->set_busy(false);
        // 14.
        if (!empty_slot(sh, in.index)) return;
        // 15.
        if (crashed(outcome)) {
            retire_shared_parse(sh.parser);
            {
                std::lock_guard lock(sh.skipped_mutex);
                sh.skipped.insert({request.page, request.kind});
            }
            held.reset();
            if (queue.store(make_output(request, start, std::move(outcome), std::move(taken)), {valid})) return;
            continue;
        }
        // 16.
        std::vector<ValidityFlag> flags{valid};
        if (uses_shared) flags.push_back(sh.parser.valid);
        if (queue.store(make_output(request, start, std::move(outcome), std::move(taken)), flags)) return;
    }
}

}  // namespace zantorel::render
