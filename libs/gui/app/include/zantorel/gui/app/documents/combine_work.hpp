// What the App keeps of the Combine Files view's work off the frame: the combine run
// (one at a time; closing the view cancels it), the adds in their order and the unlock
// tries running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "zantorel/engine/jobs.hpp"

namespace zantorel::gui::app {

class App;

struct CombineWork {
    std::optional<engine::JobId> run;
    // Adds land in the order they were asked for: each takes a number, and a finished
    // add waits here until the adds before it have landed.
    std::uint64_t next_add = 0;
    std::uint64_t landed_adds = 0;
    std::map<std::uint64_t, std::function<void(App&)>> finished_adds;
    std::size_t unlocks = 0;
};

}  // namespace zantorel::gui::app
