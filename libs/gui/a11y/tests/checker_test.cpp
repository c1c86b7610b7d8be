// The checker's logic in the window: the pages of a run, which report is kept for the
// comparison, skipped rules, the summaries, the comparison lines, the report's name,
// what a finding's click asks for, and the alternate-text dialog's edits.
#include <gtest/gtest.h>

#include "zantorel/gui/a11y/alt_text.hpp"
#include "zantorel/gui/a11y/checker.hpp"

namespace zantorel::gui::a11y {
namespace {

using Rule = AccessibilityCheck;

AccessibilityReport report_of(std::initializer_list<std::pair<Rule, CheckStatus>> results, std::size_t findings = 1) {
    AccessibilityReport report;
    for (const auto& [rule, status] : results) {
        CheckResult result;
        result.rule = rule;
        result.status = status;
        if (status == CheckStatus::Failed)
            for (std::size_t i = 0; i < findings; ++i) result.findings.push_back(Finding::make(0, "a finding", {}));
        report.results.push_back(result);
    }
    return report;
}

constexpr engine::DocId kA{1}, kB{2};

TEST(CheckRun, PagesOfARun) {
    struct Case {
        std::uint64_t from, to, pages, first, last;
    };
    for (const Case& c : {Case{1, 0, 5, 1, 1}, Case{2, 9, 5, 2, 5}, Case{4, 2, 5, 2, 2}, Case{0, 3, 5, 1, 3},
                          Case{3, 3, 0, 1, 1}}) {
        EXPECT_EQ(run_page_range(c.from, c.to, c.pages), std::make_pair(c.first, c.last))
            << c.from << "-" << c.to << " of " << c.pages;
    }
    CheckerState state;
    state.from_page = 2;
    state.to_page = 4;
    EXPECT_FALSE(run_options(state, 9).pages) << "all pages carry no page list";
    state.all_pages = false;
    EXPECT_EQ(run_options(state, 9).pages, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(state.from_page, 2u) << "the stored settings stay";
    state.enabled_checks.clear();
    EXPECT_TRUE(run_options(state, 9).rules.empty());
}

TEST(CheckRun, ThePreviousReportOnlyForTheSameRunOnTheSameDocument) {
    CheckerState state;
    const CheckOptions all = run_options(state, 3);
    take_report(state, kA, all, report_of({{Rule::Title, CheckStatus::Failed}}));
    EXPECT_FALSE(state.previous);
    take_report(state, kA, all, report_of({{Rule::Title, CheckStatus::Passed}}));
    ASSERT_TRUE(state.previous);
    EXPECT_EQ(state.previous->report.results[0].status, CheckStatus::Failed);

    CheckOptions fewer = all;
    fewer.rules.erase(Rule::Bookmarks);
    take_report(state, kA, fewer, report_of({}));
    EXPECT_FALSE(state.previous) << "another set of rules";
    CheckOptions some_pages = fewer;
    some_pages.pages = std::vector<std::uint64_t>{0};
    take_report(state, kA, some_pages, report_of({}));
    EXPECT_FALSE(state.previous) << "another page choice";
    take_report(state, kB, some_pages, report_of({}));
    EXPECT_FALSE(state.previous) << "another document";
    take_report(state, kB, some_pages, report_of({}));
    EXPECT_TRUE(state.previous);
}

TEST(CheckRun, SkippedRulesStayUntilStartCheckingOfTheirDocument) {
    CheckerState state;
    const CheckOptions all = run_options(state, 1);
    skip_rule(state, Rule::Title);
    EXPECT_TRUE(state.skipped.empty()) << "nothing to skip without a report";

    take_report(state, kA, all, report_of({{Rule::Title, CheckStatus::Failed}, {Rule::TabOrder, CheckStatus::Failed}}));
    skip_rule(state, Rule::Title);
    EXPECT_EQ(state.current->report.results[0].status, CheckStatus::Skipped);
    EXPECT_TRUE(state.current->report.results[0].findings.empty());
    EXPECT_EQ(panel_summary(state.current->report), "1 issue") << "the summary follows at once";

    take_report(state, kA, all, report_of({{Rule::Title, CheckStatus::Failed}}));
    EXPECT_EQ(state.current->report.results[0].status, CheckStatus::Skipped) << "Check Again keeps the skip";
    take_report(state, kB, all, report_of({{Rule::Title, CheckStatus::Failed}}));
    skip_rule(state, Rule::Title);
    lift_skips(state, kA);
    EXPECT_EQ(state.skipped.size(), 1u) << "only the active document's skips go";
    take_report(state, kA, all, report_of({{Rule::Title, CheckStatus::Failed}}));
    EXPECT_EQ(state.current->report.results[0].status, CheckStatus::Failed);
}

TEST(CheckRun, Summaries) {
    struct Case {
        AccessibilityReport report;
        std::string toast, panel;
    };
    const Case cases[] = {
        {report_of({{Rule::Title, CheckStatus::Failed}}),
         "The checker found 1 problem which may prevent the document from being fully accessible.", "1 issue"},
        {report_of({{Rule::Title, CheckStatus::Failed},
                    {Rule::TabOrder, CheckStatus::Failed},
                    {Rule::Bookmarks, CheckStatus::Failed},
                    {Rule::ColorContrast, CheckStatus::NeedsManualCheck},
                    {Rule::ScreenFlicker, CheckStatus::NeedsManualCheck}},
                   5),
         "The checker found 3 problems which may prevent the document from being fully accessible.", "3 issues"},
        {report_of({{Rule::ColorContrast, CheckStatus::NeedsManualCheck},
                    {Rule::ScreenFlicker, CheckStatus::NeedsManualCheck},
                    {Rule::Scripts, CheckStatus::Skipped}}),
         "Needs manual check: 2", "Needs manual check: 2"},
        {report_of({{Rule::Title, CheckStatus::Passed}, {Rule::Scripts, CheckStatus::Skipped}}), "Skipped: 1",
         "Skipped: 1"},
        {report_of({{Rule::Title, CheckStatus::Passed}}), "The checker found no problems in this document.",
         "No issues found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_summary(c.report), c.toast);
        EXPECT_EQ(panel_summary(c.report), c.panel);
    }
}

TEST(CheckRun, CompareListsTotalsAndChangedRulesOnly) {
    const AccessibilityReport before =
        report_of({{Rule::Title, CheckStatus::Failed}, {Rule::Bookmarks, CheckStatus::Passed}});
    AccessibilityReport after = report_of({{Rule::Title, CheckStatus::Passed},
                                           {Rule::Bookmarks, CheckStatus::Passed},
                                           {Rule::TabOrder, CheckStatus::Failed}});
    EXPECT_EQ(compare_lines(before, after),
              (std::vector<std::string>{"Passed: 1 \u2192 2", "Failed: 1 \u2192 1", "Needs manual check: 0 \u2192 0",
                                        "Skipped: 0 \u2192 0", "Title: Failed (1) \u2192 Passed (0)"}));
}

TEST(CheckRun, ReportFileNames) {
    for (const auto& [name, file] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"Letter.pdf.pdf", "Letter Accessibility Report.html"},
             {"Letter.Pdf", "Letter.Pdf Accessibility Report.html"},
             {"Scan.pdf.PDF", "Scan.pdf Accessibility Report.html"},
             {"../up/Notes.pdf", "Notes Accessibility Report.html"}})
        EXPECT_EQ(report_file_name(name), file) << name;
    EXPECT_EQ(report_date(2026, 3, 7), "2026-03-07");
}

TEST(CheckRun, AFindingClickPrefersTheElementOverThePage) {
    Finding both = Finding::make(2, "x", {});
    both.object = cos::ObjectId{42, 0};
    both.bounds = geom::Rect{1, 2, 3, 4};
    EXPECT_EQ(finding_action(both), PanelAction(SelectTag{true, 2, geom::Rect{1, 2, 3, 4}, {42, 0}}));
    Finding element_only = Finding::make(std::nullopt, "x", {});
    element_only.object = cos::ObjectId{7, 1};
    EXPECT_EQ(finding_action(element_only), PanelAction(SelectTag{false, 0, std::nullopt, {7, 1}}));
    EXPECT_EQ(finding_action(Finding::make(4, "x", {})), PanelAction(Reveal{4, std::nullopt}));
    EXPECT_FALSE(finding_action(Finding::make(std::nullopt, "x", {})));

    CheckResult result;
    for (Rule rule : {Rule::PrimaryLanguage, Rule::Title, Rule::TabOrder, Rule::Bookmarks}) {
        result.rule = rule;
        result.status = CheckStatus::Failed;
        EXPECT_EQ(fix_offered(result), rule != Rule::Bookmarks);
        result.status = CheckStatus::Passed;
        EXPECT_FALSE(fix_offered(result));
    }
}

TEST(CheckerOptions, RulesOfACategory) {
    std::set<Rule> rules = CheckOptions::defaults().rules;
    remove_rules_of_category(rules, CheckCategory::Tables);
    EXPECT_EQ(rules.size(), 27u);
    for (Rule rule : rules_of_category(CheckCategory::Tables)) EXPECT_FALSE(rules.contains(rule));
    std::size_t total = 0;
    for (CheckCategory category : all_categories()) total += rules_of_category(category).size();
    EXPECT_EQ(total, kRuleCount);
    EXPECT_EQ(rules_of_category(CheckCategory::Forms), (std::vector<Rule>{Rule::TaggedFormFields, Rule::FieldDescriptions}));
}

FigureInfo figure(std::uint32_t number, std::optional<std::string> alt) {
    FigureInfo f;
    f.id = {number, 0};
    f.alt = std::move(alt);
    return f;
}

TEST(AltTextDialog, SavingMakesOneBatchOfTheRealChanges) {
    AltTextDialogState state =
        alt_text_state(kA, 3, {figure(10, std::nullopt), figure(11, "Logo"), figure(12, "Chart"), figure(13, "Map"),
                               figure(14, std::nullopt)});
    EXPECT_EQ(state.texts, (std::vector<std::string>{"", "Logo", "Chart", "Map", ""}));
    EXPECT_FALSE(alt_text_edits(state)) << "nothing changed";
    state.texts[0] = "   ";       // only spaces where there was none
    state.texts[1] = "  Logo ";   // only the surrounding spaces
    EXPECT_FALSE(alt_text_edits(state));
    state.texts[2] = "";          // cleared
    state.texts[3] = "Old map";   // ticked as well: decorative wins
    state.decorative[3] = true;
    state.texts[4] = " Photo ";
    const std::optional<engine::Edit> edit = alt_text_edits(state);
    ASSERT_TRUE(edit);
    const auto* batch = std::get_if<engine::edits::Batch>(&edit->value());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->name, "Set alternate text");
    ASSERT_EQ(batch->edits.size(), 3u);
    const auto* cleared = std::get_if<engine::edits::SetAltText>(&batch->edits[0].value());
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->element, 12u);
    EXPECT_EQ(cleared->text, std::optional<std::string>(""));
    const auto* decorative = std::get_if<engine::edits::MarkDecorative>(&batch->edits[1].value());
    ASSERT_TRUE(decorative);
    EXPECT_EQ(decorative->element, 13u);
    const auto* photo = std::get_if<engine::edits::SetAltText>(&batch->edits[2].value());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->text, std::optional<std::string>(" Photo ")) << "the text goes as typed";
}

TEST(AltTextDialog, PreviewTileFitsTheArea) {
    const PreviewTile wide = preview_tile(geom::Rect{100, 50, 290, 100}, 1);
    EXPECT_DOUBLE_EQ(wide.scale, 2.0);  // 380 / 190 is less than 220 / 50
    EXPECT_EQ(wide, (PreviewTile{2.0, 200, 100, 380, 100}));
    const PreviewTile tiny = preview_tile(geom::Rect{5, 5, 5, 5}, 2);
    EXPECT_DOUBLE_EQ(tiny.scale, 32.0) << "a point-sized figure stops at the largest scale";
    EXPECT_EQ(tiny.width, 32u);
    const PreviewTile huge = preview_tile(geom::Rect{0, 0, 40000, 40000}, 1);
    EXPECT_DOUBLE_EQ(huge.scale, 0.05);
}

}  // namespace
}  // namespace zantorel::gui::a11y
