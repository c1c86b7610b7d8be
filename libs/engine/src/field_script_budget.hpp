// The time all field scripts of one edit may take together: a fill and the
// recalculation after it run a script for every field they reach, each with a deadline
// of its own, so without a shared budget one edit could hold the document for ten
// seconds a field. Past the budget the scripts still to come are not run, their fields
// keep the values they were given, and the effects name them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/javascript.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::engine {

class FieldScriptBudget final : public forms::FieldTextHook {
public:
    static constexpr std::chrono::nanoseconds kBudget = std::chrono::seconds(10);

    // The clock starts at the first script run through it.
    explicit FieldScriptBudget(ScriptContext& scripts, std::chrono::nanoseconds budget = kBudget)
        : scripts_(scripts), budget_(budget) {}

    // The context's run, its deadline no later than the budget's end; once the budget is
    // spent, the value as it was given, accepted, and the field noted.
    forms::FieldScriptResult run_field_script(forms::FieldScriptKind event, std::string_view script,
                                              const FormField& field, std::string_view value,
                                              const std::vector<FormField>& fields) override;

    // The context's effects with, last, the notice of the fields whose scripts were left
    // out (at most twenty names, the rest counted).
    ScriptEffects take_effects();

private:
    ScriptContext& scripts_;
    std::chrono::nanoseconds budget_;
    std::optional<std::chrono::steady_clock::time_point> first_script_;
    std::vector<std::string> not_run_;  // each field once, in the order it was reached
};

}  // namespace zantorel::engine
