// The checker's windows drawn headless: the options dialog's ticks and count, the
// results page's empty state, rows, categories and what a click hands back, and the
// alternate-text dialog's arrows and buttons.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/a11y/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::a11y {
namespace {

using Rule = AccessibilityCheck;
constexpr engine::DocId kA{1}, kB{2};

struct Window {
    testing::Harness h;
    std::function<void(Context&)> body;
    Window() { set_access_output(h.ui(), true); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(560, 860));
                ImGui::Begin("window");
                body(ui);
                ImGui::End();
            });
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        frames();
        return true;
    }
};

TEST(CheckerOptionsDialog, TicksCountAndPageBounds) {
    Window w;
    CheckerState state;
    state.from_page = 9;
    state.to_page = 12;
    std::uint64_t pages = 4;
    OptionsAnswer answer;
    w.body = [&](Context& ui) {
        const OptionsAnswer a = accessibility_options_ui(ui, state, pages);
        answer.start |= a.start;
        answer.cancel |= a.cancel;
    };
    w.frames();
    EXPECT_EQ(state.to_page, 4u) << "kept within the document";
    EXPECT_EQ(state.from_page, 4u);
    EXPECT_TRUE(w.node("Checking Options (32 of 32 in all categories)"));
    EXPECT_TRUE(w.node("Accessibility permission flag is set"));
    EXPECT_FALSE(w.node("a11y-from")->enabled) << "all pages: the range waits";

    ASSERT_TRUE(w.click("Clear All"));
    EXPECT_TRUE(w.node("Checking Options (24 of 32 in all categories)"));
    state.category = CheckCategory::Tables;
    ASSERT_TRUE(w.click("Tables must have a summary"));
    EXPECT_FALSE(state.enabled_checks.contains(Rule::Summary));
    EXPECT_TRUE(state.enabled_checks.contains(Rule::Rows)) << "other boxes stay";
    ASSERT_TRUE(w.click("Select All"));
    EXPECT_TRUE(state.enabled_checks.contains(Rule::Summary));
    EXPECT_FALSE(state.enabled_checks.contains(Rule::Title)) << "Select All touches its category only";
    ASSERT_TRUE(w.click("Pages from"));
    EXPECT_FALSE(state.all_pages);
    EXPECT_TRUE(w.node("a11y-from")->enabled);
    ASSERT_TRUE(w.click("Start Checking"));
    EXPECT_TRUE(answer.start);
    EXPECT_FALSE(answer.cancel);
}

AccessibilityReport sample_report() {
    AccessibilityReport report;
    for (std::size_t n = 0; n < kRuleCount; ++n) {
        CheckResult result;
        result.rule = *zantorel::a11y::rule_from_number(n);
        result.status = CheckStatus::Passed;
        report.results.push_back(result);
    }
    CheckResult& title = report.results[5];
    title.status = CheckStatus::Failed;
    title.findings.push_back(Finding::make(std::nullopt, "The document has no title", {}));
    CheckResult& figures = report.results[19];
    figures.status = CheckStatus::Failed;
    Finding figure = Finding::make(0, "A figure without alternate text", {});
    figure.object = cos::ObjectId{7, 0};
    figures.findings.push_back(figure);
    figures.findings.push_back(Finding::make(1, "A figure on page 2", {}));
    return report;
}

TEST(CheckerResultsPage, EmptyStateRowsAndActions) {
    Window w;
    CheckerState state;
    engine::DocId active = kA;
    std::optional<PanelAction> action;
    w.body = [&](Context& ui) {
        if (auto a = accessibility_results_ui(ui, ThemePalette{}, state, active)) action = a;
    };
    w.frames();
    EXPECT_TRUE(w.node("This document hasn't been checked yet."));
    ASSERT_TRUE(w.click("Check for accessibility"));
    EXPECT_EQ(action, PanelAction(OpenCheckerOptions{}));

    take_report(state, kA, CheckOptions::defaults(), sample_report());
    action.reset();
    w.frames();
    EXPECT_TRUE(w.node("2 issues"));
    EXPECT_TRUE(w.node("Document (1 issue)"));
    EXPECT_TRUE(w.node("Alternate Text (1 issue)"));
    EXPECT_TRUE(w.node("Tables")) << "a category without failures shows its name alone";
    EXPECT_TRUE(w.node("Title - Failed"));
    EXPECT_FALSE(w.node("A figure without alternate text")) << "issues wait for the row's click";
    ASSERT_TRUE(w.click("Tagged PDF - Passed"));
    EXPECT_TRUE(state.expanded_rules.empty()) << "a rule without issues doesn't expand";
    ASSERT_TRUE(w.click("Figures alternate text - Failed"));
    ASSERT_TRUE(w.node("A figure without alternate text"));
    ASSERT_TRUE(w.click("A figure without alternate text"));
    EXPECT_EQ(action, PanelAction(SelectTag{true, 0, std::nullopt, {7, 0}}));
    ASSERT_TRUE(w.click("A figure on page 2"));
    EXPECT_EQ(action, PanelAction(Reveal{1, std::nullopt}));
    ASSERT_TRUE(w.click("Check again"));
    EXPECT_EQ(action, PanelAction(CheckAgain{}));
    ASSERT_TRUE(w.click("Report"));
    EXPECT_EQ(action, PanelAction(ShowReport{}));

    ASSERT_TRUE(w.click("Document (1 issue)"));
    EXPECT_TRUE(state.collapsed_categories.contains(CheckCategory::Document));
    EXPECT_FALSE(w.node("Title - Failed"));

    active = kB;
    w.frames();
    EXPECT_TRUE(w.node("This document hasn't been checked yet.")) << "another document's report isn't shown";
    active = kA;
    take_report(state, kA, CheckOptions::defaults(), sample_report());
    w.frames();
    EXPECT_TRUE(w.node("Compare")) << "a second run with the same options";
    EXPECT_TRUE(w.node("Failed: 2 \u2192 2"));
}

TEST(AltTextDialogWindow, ArrowsTextAndButtons) {
    Window w;
    std::vector<FigureInfo> figures(2);
    figures[0].id = {10, 0};
    figures[0].page_index = 0;
    figures[1].id = {11, 0};
    AltTextDialogState state = alt_text_state(kA, 1, figures);
    AltTextAnswer answer;
    w.body = [&](Context& ui) {
        const AltTextAnswer a = alt_text_dialog_ui(ui, state, std::nullopt);
        answer.save |= a.save;
        answer.cancel |= a.cancel;
    };
    w.frames();
    EXPECT_TRUE(w.node("Figure 1 of 2 on page 1"));
    EXPECT_TRUE(w.node("No preview"));
    ASSERT_TRUE(w.click("Decorative figure"));
    EXPECT_TRUE(state.decorative[0]);
    ASSERT_TRUE(w.click("Next figure"));
    EXPECT_EQ(state.index, 1u);
    EXPECT_TRUE(w.node("Figure 2 of 2")) << "no page, no page part";
    ASSERT_TRUE(w.click("Next figure"));
    EXPECT_EQ(state.index, 1u) << "the last figure has no next";
    EXPECT_TRUE(state.decorative[0]) << "the first figure's tick stays";
    ASSERT_TRUE(w.click("Save & Close"));
    EXPECT_TRUE(answer.save);

    AltTextDialogState none = alt_text_state(kA, 1, {});
    AltTextAnswer closed;
    Window empty;
    empty.body = [&](Context& ui) { closed.cancel |= alt_text_dialog_ui(ui, none, std::nullopt).cancel; };
    empty.frames();
    EXPECT_TRUE(empty.node("This document has no tagged figures."));
    ASSERT_TRUE(empty.click("Close"));
    EXPECT_TRUE(closed.cancel);
}

}  // namespace
}  // namespace zantorel::gui::a11y
