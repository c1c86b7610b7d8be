// The accessibility checker as the window keeps it: the settings of the next run, the
// current and the previous report with the document each belongs to, the rules set
// aside with "Skip Rule", and the results page's view state. The logic over them is
// here too: the pages a run covers, the summaries, the comparison of two reports, the
// report's file name. None of it is stored in the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/a11y/checker.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::gui::a11y {

using zantorel::a11y::AccessibilityCheck;
using zantorel::a11y::AccessibilityReport;
using zantorel::a11y::CheckCategory;
using zantorel::a11y::CheckOptions;
using zantorel::a11y::CheckResult;
using zantorel::a11y::CheckStatus;
using zantorel::a11y::Finding;
using zantorel::a11y::kCategoryCount;
using zantorel::a11y::kRuleCount;

// A report and the document it was made for.
struct DocumentReport {
    engine::DocId doc;
    AccessibilityReport report;
};

struct CheckerState {
    std::set<AccessibilityCheck> enabled_checks = CheckOptions::defaults().rules;
    std::uint64_t from_page = 1, to_page = 1;  // 1-based
    CheckCategory category = CheckCategory::Document;
    bool all_pages = true;
    bool create_report = false;
    bool show_options_at_start = true;
    std::optional<CheckOptions> last_options;
    std::optional<DocumentReport> current;
    std::optional<DocumentReport> previous;
    std::set<std::pair<engine::DocId, AccessibilityCheck>> skipped;
    // The results page's view state.
    std::set<CheckCategory> collapsed_categories;
    std::set<AccessibilityCheck> expanded_rules;
    std::optional<AccessibilityCheck> explained_rule;
};

// The categories in their order, and the rules of one in rule order.
const std::vector<CheckCategory>& all_categories();
std::vector<AccessibilityCheck> rules_of_category(CheckCategory category);
// Takes every rule of the category out of the set; the other categories' stay.
void remove_rules_of_category(std::set<AccessibilityCheck>& rules, CheckCategory category);

// The pages of a run on a document of `page_count` pages (at least 1): `to` is 1 for 0,
// else at most the page count; `from` 1 for 0, else at most `to`. The settings are not
// changed.
std::pair<std::uint64_t, std::uint64_t> run_page_range(std::uint64_t from, std::uint64_t to, std::uint64_t page_count);
// The same bounds stored back, as the options dialog keeps them before it draws.
void keep_page_range(CheckerState& state, std::uint64_t page_count);
// The options of a run: the enabled rules and, unless all pages, the 0-based pages.
CheckOptions run_options(const CheckerState& state, std::uint64_t page_count);

// A finished run on `doc`: the skipped rules of the document are set Skipped without
// findings, the replaced report becomes the previous one when the runs compare, and the
// report and its options become the current ones.
void take_report(CheckerState& state, engine::DocId doc, const CheckOptions& options, AccessibilityReport report);
// "Skip Rule": the rule of the current report's document is set aside and its result
// becomes Skipped at once. Nothing without a current report.
void skip_rule(CheckerState& state, AccessibilityCheck rule);
// "Start Checking" lifts the skips of this document only.
void lift_skips(CheckerState& state, engine::DocId doc);

// The toast after a run, and the summary line of the results page (translated).
std::string run_summary(const AccessibilityReport& report);
std::string panel_summary(const AccessibilityReport& report);
// The comparison's lines: the totals per status, then each rule whose status or number
// of findings changed.
std::vector<std::string> compare_lines(const AccessibilityReport& previous, const AccessibilityReport& current);

// "{name} Accessibility Report.html" with every trailing ".pdf", then every ".PDF", of
// the name's last component taken off.
std::string report_file_name(std::string_view document_name);
// The report's date text: "2026-12-29".
std::string report_date(std::int32_t year, std::uint32_t month, std::uint32_t day);

// The translation hook of the findings and the HTML report.
std::string translate(std::string_view english);

// What the results page asks the window to do.
struct SelectTag {
    bool reveal = false;
    std::uint64_t page = 0;
    std::optional<geom::Rect> rect;
    cos::ObjectId element;
    friend bool operator==(const SelectTag&, const SelectTag&) = default;
};
struct FixRule {
    AccessibilityCheck rule;
    friend bool operator==(const FixRule&, const FixRule&) = default;
};
struct SkipRule {
    AccessibilityCheck rule;
    friend bool operator==(const SkipRule&, const SkipRule&) = default;
};
struct CheckAgain {
    friend bool operator==(const CheckAgain&, const CheckAgain&) = default;
};
struct ShowReport {
    friend bool operator==(const ShowReport&, const ShowReport&) = default;
};
struct OpenCheckerOptions {
    friend bool operator==(const OpenCheckerOptions&, const OpenCheckerOptions&) = default;
};
struct Reveal {
    std::uint64_t page = 0;
    std::optional<geom::Rect> rect;
    friend bool operator==(const Reveal&, const Reveal&) = default;
};
using PanelAction = std::variant<SelectTag, FixRule, SkipRule, CheckAgain, ShowReport, OpenCheckerOptions, Reveal>;

// The action a click on a finding asks for: its element before its page; none for a
// finding of the whole document.
std::optional<PanelAction> finding_action(const Finding& finding);
// Whether the rule menu offers "Fix" for a result.
bool fix_offered(const CheckResult& result);
// The rule name the engine's fixes are asked by ("Title", "Tab order").
std::string_view fix_name(AccessibilityCheck rule);

}  // namespace zantorel::gui::a11y
