#include "formcalc/context.hpp"

#include <algorithm>
#include <array>

#include "duk/heap.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::js {

bool is_run_limit_message(std::string_view message) {
    constexpr std::array<std::string_view, 7> kLimits = {
        kListTooLong,        kStringTooLong, kRanTooLong, kNestedTooDeeply, kFunctionsNestedTooDeeply,
        kLoopedTooManyTimes, kHoldsTooMuchMemory};
    return std::find(kLimits.begin(), kLimits.end(), message) != kLimits.end();
}

std::uint64_t formcalc_depth_limit(std::uint64_t requested) { return std::clamp<std::uint64_t>(requested, 8, 128); }

FormCalcContext::FormCalcContext(XfaHost& run_host, FormCalcEventTexts event_texts, const ScriptLimits& limits,
                                 std::optional<std::chrono::steady_clock::time_point> run_deadline,
                                 MonotonicClock run_clock, std::size_t run_memory_limit)
    : scopes(1),
      event(std::move(event_texts)),
      deadline(run_deadline),
      clock(run_clock ? std::move(run_clock) : MonotonicClock(&std::chrono::steady_clock::now)),
      host(run_host),
      loop_budget(limits.max_loop_iterations),
      depth_limit(formcalc_depth_limit(limits.max_recursion_depth)),
      memory_limit(run_memory_limit) {}

ScriptResult<void> FormCalcContext::charge_steps_slowly(std::uint64_t n) {
    const std::uint64_t before = steps;
    steps = base::saturating_add(steps, n);
    if (steps > kMaxFormCalcSteps) return script_error(std::string(kRanTooLong));
    // The clock is read only when the counter passes a multiple of 256.
    if ((before >> 8) != (steps >> 8) && deadline && clock() > *deadline) return script_error(std::string(kRanTooLong));
    if (steps >= next_weighing) {
        const std::size_t held = held_bytes();
        if (held > memory_limit) return script_error(std::string(kHoldsTooMuchMemory));
        next_weighing = steps + std::max<std::uint64_t>(256, (memory_limit - held) / 1024);
    }
    return {};
}

namespace {

std::size_t held_by_text(const std::string& text) {
    // Short texts live inside the string's own record.
    return text.capacity() > sizeof(std::string) - 1 ? duk::allocation_cost(text.capacity() + 1) : 0;
}

std::size_t held_by_value(const FormCalcValue& value) {
    std::size_t held = held_by_text(value.text);
    if (value.list.capacity() > 0) {
        held += duk::allocation_cost(sizeof(std::vector<FormCalcValue>)) +
                duk::allocation_cost(value.list.capacity() * sizeof(FormCalcValue));
        for (const FormCalcValue& item : value.list) held += held_by_value(item);
    }
    return held;
}

std::size_t held_by_scope(const FormCalcScope& scope) {
    // Each entry is a node of the map: the pair, the link to the next and the cached hash.
    constexpr std::size_t kEntryBytes = sizeof(FormCalcScope::value_type) + 2 * sizeof(void*);
    std::size_t held = duk::allocation_cost(scope.bucket_count() * sizeof(void*));
    for (const auto& [name, value] : scope)
        held += duk::allocation_cost(kEntryBytes) + held_by_text(name) + held_by_value(value);
    return held;
}

}  // namespace

std::size_t FormCalcContext::held_bytes() const {
    std::size_t held = duk::allocation_cost(scopes.capacity() * sizeof(FormCalcScope)) + host.kept_bytes();
    for (const FormCalcScope& scope : scopes) held += held_by_scope(scope);
    return held;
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
