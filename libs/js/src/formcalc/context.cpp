#include "formcalc/context.hpp"

#include <algorithm>
#include <array>

#include "zantorel/base/util.hpp"

namespace zantorel::js {

bool is_run_limit_message(std::string_view message) {
    constexpr std::array<std::string_view, 6> kLimits = {kListTooLong,  kStringTooLong,      kRanTooLong,
                                                         kNestedTooDeeply, kFunctionsNestedTooDeeply, kLoopedTooManyTimes};
    return std::find(kLimits.begin(), kLimits.end(), message) != kLimits.end();
}

std::uint64_t formcalc_depth_limit(std::uint64_t requested) { return std::clamp<std::uint64_t>(requested, 8, 128); }

FormCalcContext::FormCalcContext(XfaHost& run_host, FormCalcEventTexts event_texts, const ScriptLimits& limits,
                                 std::optional<std::chrono::steady_clock::time_point> run_deadline,
                                 MonotonicClock run_clock)
    : scopes(1),
      event(std::move(event_texts)),
      deadline(run_deadline),
      clock(run_clock ? std::move(run_clock) : MonotonicClock(&std::chrono::steady_clock::now)),
      host(run_host),
      loop_budget(limits.max_loop_iterations),
      depth_limit(formcalc_depth_limit(limits.max_recursion_depth)) {}

ScriptResult<void> FormCalcContext::charge_steps_slowly(std::uint64_t n) {
    const std::uint64_t before = steps;
    steps = base::saturating_add(steps, n);
    if (steps > kMaxFormCalcSteps) return script_error(std::string(kRanTooLong));
    // The clock is read only when the counter passes a multiple of 256.
    if ((before >> 8) != (steps >> 8) && deadline && clock() > *deadline) return script_error(std::string(kRanTooLong));
    return {};
}

ScriptResult<FormCalcContext::Level> FormCalcContext::enter_level() {
    if (depth >= depth_limit) return script_error(std::string(kNestedTooDeeply));
    ++depth;
    return Level(*this);
}

ScriptResult<void> FormCalcContext::take_loop_iteration() {
    if (loop_budget == 0) return script_error(std::string(kLoopedTooManyTimes));
    --loop_budget;
    return {};
}

const XfaNodeRecord* FormCalcContext::live_node(XfaNodeIndex index) const {
    // A host that cannot answer shows no node; every way to a node value went through
    // a host operation that reported that failure already.
    auto node = host.live_node(index);
    return node ? *node : nullptr;
}

}  // namespace zantorel::js
