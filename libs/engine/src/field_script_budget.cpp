#include "field_script_budget.hpp"

#include <algorithm>

namespace zantorel::engine {

namespace {

// Names listed in the notice of scripts left out; the rest are counted.
constexpr std::size_t kNamesListed = 20;

std::string not_run_notice(const std::vector<std::string>& fields) {
    std::string text = "The form's scripts ran out of time; the scripts of these fields were not run and their "
                       "values were kept: ";
    const std::size_t listed = std::min(fields.size(), kNamesListed);
    for (std::size_t i = 0; i < listed; ++i) text += (i ? ", " : "") + fields[i];
    if (fields.size() > listed) text += " and " + std::to_string(fields.size() - listed) + " more";
    return text;
}

}  // namespace

forms::FieldScriptResult FieldScriptBudget::run_field_script(forms::FieldScriptKind event, std::string_view script,
                                                             const FormField& field, std::string_view value,
                                                             const std::vector<FormField>& fields) {
    const auto now = std::chrono::steady_clock::now();
    if (!first_script_) first_script_ = now;
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *first_script_);
    if (spent >= budget_) {
        if (std::ranges::find(not_run_, field.name) == not_run_.end()) not_run_.push_back(field.name);
        return {std::string(value), {}, std::nullopt, true};
    }
    const std::chrono::nanoseconds own_limit = scripts_.run_options.time_limit;
    scripts_.run_options.time_limit = std::min(own_limit, budget_ - spent);
    forms::FieldScriptResult result = scripts_.run_field_script(event, script, field, value, fields);
    scripts_.run_options.time_limit = own_limit;
    return result;
}

ScriptEffects FieldScriptBudget::take_effects() {
    ScriptEffects out = scripts_.take_effects();
    if (!not_run_.empty()) out.errors.push_back(not_run_notice(not_run_));
    not_run_.clear();
    return out;
}

}  // namespace zantorel::engine
