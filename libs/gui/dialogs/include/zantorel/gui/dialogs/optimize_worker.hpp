// The body of the optimizer's thread: it runs the optimization, catches whatever the run
// throws, leaves the result in the slot the interface reads and wakes the window so the
// result is taken in the next frame rather than at the next input.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::gui {

using OptimizeResult = std::expected<base::SharedBytes, engine::EngineError>;

// Shared by the interface and the thread: the newest result, taken once.
class OptimizeSlot {
public:
    void put(OptimizeResult result);
    std::optional<OptimizeResult> take();

private:
    std::mutex mutex_;
    std::optional<OptimizeResult> result_;
};

// The optimization itself: the engine's in the program, answers and throws of its own in
// tests/optimize_worker_test.cpp.
using OptimizeRun = std::function<OptimizeResult()>;

// Runs the optimization and always fills the slot: a throw becomes an error carrying
// its text ("unknown error" without one); then `wake` asks the window for a frame.
void run_optimization(const OptimizeRun& run, const std::shared_ptr<OptimizeSlot>& slot,
                      const std::function<void()>& wake);

}  // namespace zantorel::gui
