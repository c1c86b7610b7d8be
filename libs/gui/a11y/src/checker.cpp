#include "zantorel/gui/a11y/checker.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::a11y {

namespace {

using zantorel::a11y::category_name;
using zantorel::a11y::rule_category;
using zantorel::a11y::rule_from_number;
using zantorel::a11y::rule_name;
using zantorel::a11y::status_name;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

std::string count_line(std::string_view status, std::size_t n) {
    return tr_text(status) + ": " + std::to_string(n);
}

struct Counts {
    std::size_t failed = 0, manual = 0, skipped = 0;
};

Counts counts_of(const AccessibilityReport& report) {
    return {report.count_with_status(CheckStatus::Failed), report.count_with_status(CheckStatus::NeedsManualCheck),
            report.count_with_status(CheckStatus::Skipped)};
}

bool same_pages(const CheckOptions& a, const CheckOptions& b) { return a.pages == b.pages; }

void set_skipped(AccessibilityReport& report, AccessibilityCheck rule) {
    for (CheckResult& result : report.results) {
        if (result.rule != rule) continue;
        result.status = CheckStatus::Skipped;
        result.findings.clear();
    }
}

}  // namespace

const std::vector<CheckCategory>& all_categories() {
    static const std::vector<CheckCategory> categories{CheckCategory::Document,      CheckCategory::PageContent,
                                                       CheckCategory::Forms,         CheckCategory::AlternateText,
                                                       CheckCategory::Tables,        CheckCategory::Lists,
                                                       CheckCategory::Headings};
    return categories;
}

std::vector<AccessibilityCheck> rules_of_category(CheckCategory category) {
    std::vector<AccessibilityCheck> rules;
    for (std::size_t n = 0; n < kRuleCount; ++n)
        if (const auto rule = rule_from_number(n); rule && rule_category(*rule) == category) rules.push_back(*rule);
    return rules;
}

void remove_rules_of_category(std::set<AccessibilityCheck>& rules, CheckCategory category) {
    std::erase_if(rules, [&](AccessibilityCheck rule) { return rule_category(rule) == category; });
}

std::pair<std::uint64_t, std::uint64_t> run_page_range(std::uint64_t from, std::uint64_t to, std::uint64_t page_count) {
    const std::uint64_t n = std::max<std::uint64_t>(page_count, 1);
    const std::uint64_t last = to == 0 ? 1 : std::min(to, n);
    const std::uint64_t first = from == 0 ? 1 : std::min(from, last);
    return {first, last};
}

void keep_page_range(CheckerState& state, std::uint64_t page_count) {
    std::tie(state.from_page, state.to_page) = run_page_range(state.from_page, state.to_page, page_count);
}

CheckOptions run_options(const CheckerState& state, std::uint64_t page_count) {
    CheckOptions options;
    options.rules = state.enabled_checks;
    if (!state.all_pages) {
        const auto [first, last] = run_page_range(state.from_page, state.to_page, page_count);
        std::vector<std::uint64_t> pages;
        for (std::uint64_t p = first; p <= last; ++p) pages.push_back(p - 1);
        options.pages = std::move(pages);
    }
    return options;
}

void take_report(CheckerState& state, engine::DocId doc, const CheckOptions& options, AccessibilityReport report) {
    for (const auto& [skipped_doc, rule] : state.skipped)
        if (skipped_doc == doc) set_skipped(report, rule);
    const bool comparable = state.last_options && state.last_options->rules == options.rules &&
                            same_pages(*state.last_options, options) && state.current && state.current->doc == doc;
    if (comparable)
        state.previous = std::move(state.current);
    else
        state.previous.reset();
    state.last_options = options;
    state.current = DocumentReport{doc, std::move(report)};
}

void skip_rule(CheckerState& state, AccessibilityCheck rule) {
    if (!state.current) return;
    state.skipped.insert({state.current->doc, rule});
    set_skipped(state.current->report, rule);
}

void lift_skips(CheckerState& state, engine::DocId doc) {
    std::erase_if(state.skipped, [&](const auto& entry) { return entry.first == doc; });
}

std::string run_summary(const AccessibilityReport& report) {
    const Counts c = counts_of(report);
    if (c.failed == 1) return tr_text("The checker found 1 problem which may prevent the document from being fully accessible.");
    if (c.failed >= 2)
        return i18n::fill_placeholders(
            i18n::tr("The checker found {n} problems which may prevent the document from being fully accessible."),
            {{"n", std::to_string(c.failed)}});
    if (c.manual > 0) return count_line("Needs manual check", c.manual);
    if (c.skipped > 0) return count_line("Skipped", c.skipped);
    return tr_text("The checker found no problems in this document.");
}

std::string panel_summary(const AccessibilityReport& report) {
    const Counts c = counts_of(report);
    if (c.failed == 1) return tr_text("1 issue");
    if (c.failed >= 2) return i18n::fill_placeholders(i18n::tr("{n} issues"), {{"n", std::to_string(c.failed)}});
    if (c.manual == 0 && c.skipped == 0) return tr_text("No issues found");
    if (c.manual > 0) return count_line("Needs manual check", c.manual);
    return count_line("Skipped", c.skipped);
}

std::vector<std::string> compare_lines(const AccessibilityReport& previous, const AccessibilityReport& current) {
    std::vector<std::string> lines;
    for (CheckStatus status :
         {CheckStatus::Passed, CheckStatus::Failed, CheckStatus::NeedsManualCheck, CheckStatus::Skipped})
        lines.push_back(tr_text(status_name(status)) + ": " + std::to_string(previous.count_with_status(status)) +
                        " \u2192 " + std::to_string(current.count_with_status(status)));
    for (const CheckResult& now : current.results) {
        const CheckResult* before = previous.result_for(now.rule);
        if (!before || (before->status == now.status && before->findings.size() == now.findings.size())) continue;
        lines.push_back(tr_text(rule_name(now.rule)) + ": " + tr_text(status_name(before->status)) + " (" +
                        std::to_string(before->findings.size()) + ") \u2192 " + tr_text(status_name(now.status)) +
                        " (" + std::to_string(now.findings.size()) + ")");
    }
    return lines;
}

std::string report_file_name(std::string_view document_name) {
    // A display name may carry a folder: only its last component names the file.
    std::string name = std::filesystem::path(std::string(document_name)).filename().string();
    while (name.ends_with(".pdf")) name.resize(name.size() - 4);
    while (name.ends_with(".PDF")) name.resize(name.size() - 4);
    return name + " Accessibility Report.html";
}

std::string report_date(std::int32_t year, std::uint32_t month, std::uint32_t day) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%d-%02u-%02u", year, month, day);
    return text.data();
}

std::string translate(std::string_view english) { return tr_text(english); }

std::optional<PanelAction> finding_action(const Finding& finding) {
    if (finding.object)
        return SelectTag{finding.page.has_value(), finding.page.value_or(0), finding.bounds, *finding.object};
    if (finding.page) return Reveal{*finding.page, finding.bounds};
    return std::nullopt;
}

bool fix_offered(const CheckResult& result) {
    const bool fixable = result.rule == AccessibilityCheck::PrimaryLanguage || result.rule == AccessibilityCheck::Title ||
                         result.rule == AccessibilityCheck::TabOrder;
    return fixable && result.status == CheckStatus::Failed;
}

std::string_view fix_name(AccessibilityCheck rule) { return rule_name(rule); }

}  // namespace zantorel::gui::a11y
