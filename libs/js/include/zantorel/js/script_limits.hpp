// The two run limits handed to a script engine with every script: how many loop
// iterations a run may take in all, and how deeply it may recurse. FormCalc uses
// them as its loop budget and, clamped to 8..128, as its nesting limit.
#pragma once

#include <cstdint>

namespace zantorel::js {

struct ScriptLimits {
    std::uint64_t max_loop_iterations = 1'000'000;
    std::uint64_t max_recursion_depth = 256;
    friend bool operator==(const ScriptLimits&, const ScriptLimits&) = default;
};

}  // namespace zantorel::js
