#include "zantorel/gui/open/worker.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/cos/cache_release.hpp"
#include "zantorel/engine/input_kind.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::open {

namespace {

using Outcome = decltype(OpenAnswer::kind);

// The request with the sending end of its reply channel.
struct Queued {
    OpenJob job;
    Channel<OpenAnswer>::Sender reply;
};

// Bytes of the source, or the answer that ends the request.
std::expected<base::SharedBytes, Outcome> read_source(const OpenSource& source) {
    if (!source.bytes.empty() || !source.path) return source.bytes;
    if (source.linked) {
        auto bytes = engine::read_linked_file(*source.path);
        if (!bytes) return std::unexpected(Outcome(LinkedPdfFailureAnswer{bytes.error().message()}));
        return base::SharedBytes(std::move(*bytes));
    }
    // Regular files only, so that a FIFO or a device can't hold the worker.
    auto bytes = base::read_regular_file(*source.path, kMaxOpenFileBytes);
    if (!bytes) return std::unexpected(Outcome(ReadFailureAnswer{bytes.error().message()}));
    return base::SharedBytes(std::move(*bytes));
}

OpenFailure failure_of(const engine::EngineError& error) {
    using K = engine::EngineError::Kind;
    if (error.kind() == K::PasswordRequired) return {OpenFailure::Kind::PasswordRequired, error.message()};
    if (error.kind() == K::PasswordIncorrect) return {OpenFailure::Kind::PasswordIncorrect, error.message()};
    return {OpenFailure::Kind::Other, error.message()};
}

}  // namespace

Outcome serve_open_job(const OpenJob& job) {
    auto bytes = read_source(job.source);
    if (!bytes) return std::move(bytes.error());
    const std::optional<engine::InputKind> kind = engine::detect_input_kind(job.name, bytes->view());
    if (kind == engine::InputKind::Image || kind == engine::InputKind::Text) return HandedBackAnswer{*bytes};

    OpenedAnswer answer;
    answer.bytes = *bytes;
    // Linked files too: a tab opened from a link is watched for changes like any other.
    if (job.source.path) answer.file_state = file_state_of(*job.source.path);
    auto opened = engine::prepare_open(job.context,
                                       engine::OpenRequest::file_bytes(job.name, job.source.path, *bytes, job.password));
    if (!opened) {
        answer.result = failure_of(opened.error());
        return answer;
    }
    answer.initial_view = initial_view_of(*opened);
    answer.result = std::make_shared<engine::OpenDocument>(std::move(*opened));
    return answer;
}

struct OpenWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    std::shared_ptr<Repainter> repainter;
    engine::OpenContext open_context;
    bool stopped = false;
    OpenStep step;
};

namespace {

// The worker thread's loop; it ends once the worker is stopped.
void run_worker(const std::shared_ptr<OpenWorker::Shared>& shared) {
    while (true) {
        std::unique_lock lock(shared->mutex);
        shared->wake.wait(lock, [&] { return shared->stopped || !shared->queue.empty(); });
        if (shared->stopped) return;
        Queued request = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();

        Outcome outcome;
        try {
            outcome = shared->step(request.job);
        } catch (...) {
            outcome = RefusedAnswer{std::string(kWorkerFault)};
        }
        request.reply.send(OpenAnswer{request.job.id, std::move(outcome)});

        std::shared_ptr<Repainter> repainter;
        {
            std::lock_guard guard(shared->mutex);
            repainter = shared->repainter;
        }
        if (repainter) repainter->request_repaint();
    }
}

}  // namespace

std::expected<std::shared_ptr<OpenWorker>, std::string> OpenWorker::start(OpenStep step) {
    auto shared = std::make_shared<Shared>();
    shared->step = std::move(step);
    try {
        std::thread thread([shared] { run_worker(shared); });
        pthread_setname_np(thread.native_handle(), "zantorel-open");
        thread.detach();
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
    return std::shared_ptr<OpenWorker>(new OpenWorker(std::move(shared)));
}

OpenWorker::~OpenWorker() {
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopped = true;
        dropped = std::move(shared_->queue);
        shared_->queue.clear();
        shared_->repainter.reset();
        shared_->wake.notify_all();
    }
    // The dropped requests close their channels here, outside the lock.
}

void OpenWorker::set_context(std::shared_ptr<Repainter> repainter) {
    std::lock_guard lock(shared_->mutex);
    shared_->repainter = std::move(repainter);
}

void OpenWorker::set_open_context(engine::OpenContext context) {
    std::lock_guard lock(shared_->mutex);
    shared_->open_context = std::move(context);
}

std::expected<Channel<OpenAnswer>, std::string> OpenWorker::submit(std::uint64_t request_id, const std::string& name,
                                                                  const OpenSource& source,
                                                                  const std::optional<std::string>& password) {
    Channel<OpenAnswer> channel;
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopped) return std::unexpected(std::string(kWorkerStopped));
    if (shared_->queue.size() >= kMaxWaitingOpens) return std::unexpected(std::string(kTooManyWaiting));
    shared_->queue.push_back(
        Queued{OpenJob{request_id, shared_->open_context, name, source, password}, channel.sender()});
    shared_->wake.notify_one();
    return channel;
}

organize::InitialView initial_view_of(const engine::OpenDocument& doc) {
    if (!doc.editor()) return {};
    const cos::Document& tree = doc.editor()->document;
    organize::InitialView view = organize::read_initial_view(tree);
    // The view's page walk decodes the object streams the page tree lies in (some 13 MB
    // on a long manual), which the tree's caches would keep for the document's life.
    cos::forget_cached_objects(tree);
    return view;
}

}  // namespace zantorel::gui::open
