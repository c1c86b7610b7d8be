// The optimizer thread's body: a crash becomes an error in the slot, a newer result
// replaces one not yet taken, and the window is woken either way.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "zantorel/gui/dialogs/optimize_worker.hpp"

namespace zantorel::gui {
namespace {

TEST(OptimizeWorker, AlwaysFillsTheSlotAndWakesTheWindow) {
    auto slot = std::make_shared<OptimizeSlot>();
    int woken = 0;
    const auto wake = [&] { ++woken; };
    run_optimization([]() -> OptimizeResult { throw std::runtime_error("out of memory"); }, slot, wake);
    std::optional<OptimizeResult> got = slot->take();
    ASSERT_TRUE(got && !*got);
    EXPECT_EQ(got->error().text(), "out of memory");
    EXPECT_EQ(got->error().kind(), engine::EngineError::Kind::Optimize);
    run_optimization([]() -> OptimizeResult { throw 42; }, slot, wake);
    EXPECT_EQ(slot->take()->error().text(), "unknown error");
    EXPECT_EQ(woken, 2);
    EXPECT_FALSE(slot->take());

    // An earlier result nobody took is replaced by the newer one; the run happens on
    // a thread of its own as the optimizer's does.
    run_optimization([] { return OptimizeResult(base::SharedBytes()); }, slot, wake);
    std::thread worker(run_optimization, OptimizeRun([]() -> OptimizeResult {
                           return std::unexpected(engine::EngineError(engine::EngineError::Kind::Optimize, "second"));
                       }),
                       slot, std::function<void()>(wake));
    worker.join();
    got = slot->take();
    ASSERT_TRUE(got && !*got);
    EXPECT_EQ(got->error().text(), "second");
    EXPECT_EQ(woken, 4);
}

}  // namespace
}  // namespace zantorel::gui
