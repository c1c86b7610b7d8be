#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "later_icon.hpp"

namespace {

using namespace std::chrono_literals;
using zantorel::gui::shell::IconStep;
using zantorel::gui::shell::later_icon_step;

TEST(LaterIcon, WaitsForAQuietMomentUntilItsLatestTime) {
    struct Case {
        std::chrono::milliseconds since_start;
        std::optional<std::chrono::milliseconds> until_due;
        IconStep step;
    };
    const Case cases[] = {
        // Nothing asked for right after the first frame: a page may still be drawn, and
        // it asks for its frame only once its pixels are ready.
        {50ms, std::nullopt, IconStep::WaitForQuiet},
        // A frame far off (the planner's long check) counts as nothing asked for.
        {50ms, 1000ms, IconStep::WaitForQuiet},
        {50ms, 101ms, IconStep::WaitForQuiet},
        // A frame due soon is waited for as usual.
        {50ms, 100ms, IconStep::Wait},
        {50ms, 30ms, IconStep::Wait},
        {50ms, 0ms, IconStep::Wait},
        // Past the latest time the icon goes whatever is due.
        {2000ms, 5ms, IconStep::SetNow},
        {2500ms, std::nullopt, IconStep::SetNow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(later_icon_step(c.since_start, c.until_due
                                                     ? std::optional<std::chrono::nanoseconds>(*c.until_due)
                                                     : std::nullopt),
                  c.step)
            << c.since_start.count() << " ms in, due in "
            << (c.until_due ? std::to_string(c.until_due->count()) + " ms" : std::string("never"));
}

}  // namespace
