#include "zantorel/gui/dialogs/optimize_worker.hpp"

#include <exception>
#include <string>
#include <utility>

namespace zantorel::gui {

void OptimizeSlot::put(OptimizeResult result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

std::optional<OptimizeResult> OptimizeSlot::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(result_, std::nullopt);
}

namespace {

OptimizeResult guarded(const OptimizeRun& run) {
    const auto failed = [](std::string text) {
        return std::unexpected(engine::EngineError(engine::EngineError::Kind::Optimize, std::move(text)));
    };
    if (!run) return failed(engine::not_available_text("Optimizing"));
    try {
        return run();
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return failed(text.empty() ? "unknown error" : text);
    } catch (...) {
        return failed("unknown error");
    }
}

}  // namespace

void run_optimization(const OptimizeRun& run, const std::shared_ptr<OptimizeSlot>& slot,
                      const std::function<void()>& wake) {
    OptimizeResult result = guarded(run);
    if (slot) slot->put(std::move(result));
    if (wake) {
        try {
            wake();
        } catch (...) {
            // The result is in the slot; the next input takes it.
        }
    }
}

}  // namespace zantorel::gui
