// The open worker: one thread, "zantorel-open", that reads, recognises and parses the
// documents the interface asks for, so that no frame waits on a file. Requests wait in
// a first-in-first-out queue of at most 16; each is answered once on its own reply
// channel, after which the worker asks for a repaint. Registering an opened document
// stays with the interface thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/organize/view.hpp"
#include "zantorel/gui/open/requests.hpp"

namespace zantorel::gui::open {

inline constexpr std::size_t kMaxWaitingOpens = 16;
// Files larger than this are not opened, whatever road they come by.
inline constexpr std::uint64_t kMaxOpenFileBytes = 1'073'741'824;

inline constexpr std::string_view kWorkerStopped = "the document-open worker has stopped";
inline constexpr std::string_view kTooManyWaiting = "too many documents are waiting to open";
inline constexpr std::string_view kWorkerFault = "opening failed unexpectedly in the background worker";

// One request as the worker serves it.
struct OpenJob {
    std::uint64_t id = 0;
    engine::OpenContext context;
    std::string name;
    OpenSource source;
    std::optional<std::string> password;
};

// The steps of serving one request. The default reads the source, recognises the input
// and parses it with the engine; tests/worker_test.cpp puts its own in.
using OpenStep = std::function<decltype(OpenAnswer::kind)(const OpenJob& job)>;
decltype(OpenAnswer::kind) serve_open_job(const OpenJob& job);

// The document's own initial view (none asked for when it has no object tree). It may
// walk the whole page tree, so the open worker reads it before handing the document over.
organize::InitialView initial_view_of(const engine::OpenDocument& doc);

class OpenWorker final : public OpenWorkerLink {
public:
    // Starts the thread; the error is the system's when it can't be started.
    static std::expected<std::shared_ptr<OpenWorker>, std::string> start(OpenStep step = serve_open_job);
    // Stops the worker: waiting requests are dropped (their channels close), the request
    // being served is finished and its answer goes nowhere.
    ~OpenWorker() override;

    void set_context(std::shared_ptr<Repainter> repainter) override;
    // The engine's open context that the following requests carry (taken on the
    // interface thread, where the engine lives).
    void set_open_context(engine::OpenContext context);
    std::expected<Channel<OpenAnswer>, std::string> submit(std::uint64_t request_id, const std::string& name,
                                                          const OpenSource& source,
                                                          const std::optional<std::string>& password) override;

    struct Shared;

private:
    explicit OpenWorker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

}  // namespace zantorel::gui::open
