// The rules of the checker result's menu and the rule explanations.
#include "zantorel/gui/panels/row_pieces.hpp"

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::panels {

std::string_view check_status_icon(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed: return "circle-check";
        case CheckStatus::Failed: return "circle-x";
        case CheckStatus::NeedsManualCheck: return "circle-help";
        case CheckStatus::Skipped: return "circle-dashed";
    }
    return "circle-help";
}

bool rule_has_automatic_fix(std::size_t rule) { return rule == 4 || rule == 5 || rule == 10; }

std::vector<CheckMenuEntry> check_result_menu_entries(const CheckResult& result) {
    const auto entry = [](std::string_view label, CheckMenuAction action, bool enabled, bool separator) {
        return CheckMenuEntry{std::string(label), action, enabled, separator};
    };
    const bool fixable = result.status == CheckStatus::Failed && rule_has_automatic_fix(result.rule);
    return {
        entry("Fix", CheckMenuAction::Fix, fixable, false),
        entry("Skip Rule", CheckMenuAction::SkipRule, result.status != CheckStatus::Skipped, false),
        entry("Explain", CheckMenuAction::Explain, true, false),
        entry("Check Again", CheckMenuAction::CheckAgain, true, true),
        entry("Show Report", CheckMenuAction::ShowReport, true, false),
        entry("Options\u2026", CheckMenuAction::Options, true, false),
    };
}

void choose_check_menu_entry(CheckMenuAction action, const CheckResult& result, std::optional<CheckerRequest>& request,
                             std::optional<std::size_t>& explained_rule) {
    switch (action) {
        case CheckMenuAction::Fix: request = CheckerRequest{CheckerRequestKind::Fix, result.rule}; return;
        case CheckMenuAction::SkipRule: request = CheckerRequest{CheckerRequestKind::SkipRule, result.rule}; return;
        case CheckMenuAction::Explain:
            if (explained_rule == result.rule)
                explained_rule.reset();
            else
                explained_rule = result.rule;
            return;
        case CheckMenuAction::CheckAgain: request = CheckerRequest{CheckerRequestKind::CheckAgain, {}}; return;
        case CheckMenuAction::ShowReport: request = CheckerRequest{CheckerRequestKind::ShowReport, {}}; return;
        case CheckMenuAction::Options: request = CheckerRequest{CheckerRequestKind::Options, {}}; return;
    }
}

std::expected<std::string, std::string> rule_explanation_text(std::size_t rule) {
    if (rule >= kCheckerRuleCount)
        return std::unexpected(
            i18n::fill_placeholders(i18n::tr("There is no checker rule {n}"), {{"n", std::to_string(rule)}}));
    return std::string(i18n::tr(a11y::rule_help(*a11y::rule_from_number(rule))));
}

}  // namespace zantorel::gui::panels
