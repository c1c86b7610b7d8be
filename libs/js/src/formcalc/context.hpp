// The state of one FormCalc run and the three limits every operation applies
// through it: the step budget with its deadline, the nesting depth and the loop
// budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formcalc/value.hpp"
#include "zantorel/js/formcalc/run.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

// The messages of the run limits. The seven of `is_run_limit_message` are never
// swallowed by a built-in that otherwise ignores failures.
inline constexpr std::string_view kRanTooLong = "the script ran too long";
inline constexpr std::string_view kNestedTooDeeply = "the script is nested too deeply";
inline constexpr std::string_view kLoopedTooManyTimes = "the script looped too many times";
inline constexpr std::string_view kListTooLong = "a list is too long";
inline constexpr std::string_view kStringTooLong = "a string is too long";
inline constexpr std::string_view kFunctionsNestedTooDeeply = "functions are nested too deeply";
inline constexpr std::string_view kHoldsTooMuchMemory = "the script holds more memory than its limit";
bool is_run_limit_message(std::string_view message);

inline constexpr std::uint64_t kMaxFormCalcSteps = 5'000'000;
inline constexpr std::size_t kMaxFormCalcListValues = 100'000;

using FormCalcScope = std::unordered_map<std::string, FormCalcValue>;

class FormCalcContext {
public:
    // Leaves a nesting level when it goes out of scope.
    class Level {
    public:
        explicit Level(FormCalcContext& ctx) : ctx_(&ctx) {}
        Level(Level&& other) noexcept : ctx_(std::exchange(other.ctx_, nullptr)) {}
        Level& operator=(Level&&) = delete;
        ~Level() {
            if (ctx_) --ctx_->depth;
        }

    private:
        FormCalcContext* ctx_;
    };

    FormCalcContext(XfaHost& host, FormCalcEventTexts event, const ScriptLimits& limits,
                    std::optional<std::chrono::steady_clock::time_point> deadline, MonotonicClock clock,
                    std::size_t memory_limit = kDefaultFormCalcMemoryLimit);

    std::vector<FormCalcScope> scopes;  // the first is the global scope, the last the innermost
    FormCalcEventTexts event;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    MonotonicClock clock;
    WallClock wall_clock = &std::chrono::system_clock::now;
    XfaHost& host;
    std::unordered_map<std::string, std::shared_ptr<const FuncDef>> functions;  // by ASCII-lowercase name
    std::uint64_t steps = 0;
    std::uint64_t loop_budget = 0;
    std::uint64_t depth = 0;
    std::uint64_t depth_limit = 8;
    std::size_t memory_limit = kDefaultFormCalcMemoryLimit;
    std::uint64_t next_weighing = 0;  // the step at which what the run holds is weighed next
    bool exit_flag = false;  // a user function ended with exit
    // Operators of the binary chains being evaluated, reused between expressions.
    std::vector<const FormCalcExpr::Binary*> chain_scratch;

    // Fails once the steps pass 5,000,000, or, read at every multiple of 256 steps,
    // the deadline, or once what the run holds passes the memory limit. Every text a
    // run makes or reads costs a step per 256 bytes, so the run is weighed again only
    // after steps that could fill a quarter of the room left.
    ScriptResult<void> charge_steps(std::uint64_t n) {
        const std::uint64_t before = steps;
        if (n < kMaxFormCalcSteps && before + n <= kMaxFormCalcSteps && ((before + n) >> 8) == (before >> 8)) {
            steps = before + n;
            return {};
        }
        return charge_steps_slowly(n);
    }
    ScriptResult<Level> enter_level();
    ScriptResult<void> take_loop_iteration();

    ScriptResult<void> charge_steps_slowly(std::uint64_t n);

    // The live node at the index, or nullptr for a missing or removed one.
    const XfaNodeRecord* live_node(XfaNodeIndex index) const;

    // What the run holds of the process's memory: its variables in every scope and what
    // the host keeps of the run.
    std::size_t held_bytes() const;
};

// A requested nesting limit raised to at least 8 and lowered to at most 128.
std::uint64_t formcalc_depth_limit(std::uint64_t requested);

}  // namespace zantorel::js
