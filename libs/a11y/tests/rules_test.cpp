// The rule catalogue, templates and findings, and the report's lookups.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/checker.hpp"

namespace zantorel::a11y {
namespace {

using R = AccessibilityCheck;

TEST(RuleCatalogue, CategoriesFollowTheNumbering) {
    const struct {
        std::size_t first, last;
        CheckCategory category;
    } ranges[] = {{0, 7, CheckCategory::Document},       {8, 16, CheckCategory::PageContent},
                  {17, 18, CheckCategory::Forms},        {19, 23, CheckCategory::AlternateText},
                  {24, 28, CheckCategory::Tables},       {29, 30, CheckCategory::Lists},
                  {31, 31, CheckCategory::Headings}};
    for (const auto& r : ranges)
        for (std::size_t n = r.first; n <= r.last; ++n) EXPECT_EQ(rule_category(*rule_from_number(n)), r.category) << n;
    EXPECT_FALSE(rule_from_number(32));
    for (std::size_t n = 0; n < kRuleCount; ++n) {
        const R rule = *rule_from_number(n);
        EXPECT_FALSE(rule_name(rule).empty());
        EXPECT_FALSE(rule_description(rule).empty());
        EXPECT_TRUE(rule_help(rule).ends_with(".")) << n;
    }
}

TEST(RuleCatalogue, TextsAsTheInterfaceTranslatesThem) {
    EXPECT_EQ(rule_name(R::PermissionFlag), "Accessibility permission flag");
    EXPECT_EQ(rule_help(R::PermissionFlag),
              "Security settings must allow assistive technology to read the content (\"Enable text access for screen "
              "reader devices\"). Change the document's security to allow it.");
    EXPECT_EQ(rule_name(R::LogicalReadingOrder), "Logical Reading Order");
    EXPECT_EQ(rule_description(R::Rows), "TR must be a child of Table, THead, TBody, or TFoot");
    EXPECT_EQ(rule_description(R::Regularity),
              "Tables must contain the same number of columns in each row and rows in each column");
    EXPECT_EQ(rule_name(R::HeadersAndCells), "TH and TD");
    EXPECT_EQ(rule_help(R::AppropriateNesting),
              "Heading levels shouldn't skip (an H1 followed by an H3). Retag the headings.");
    EXPECT_EQ(category_name(CheckCategory::PageContent), "Page Content");
    EXPECT_EQ(category_name(CheckCategory::AlternateText), "Alternate Text");
    EXPECT_EQ(status_name(CheckStatus::NeedsManualCheck), "Needs manual check");
    EXPECT_EQ(status_css_class(CheckStatus::NeedsManualCheck), "Manual");
    for (std::size_t n : {3, 7, 13, 14, 15, 16}) EXPECT_TRUE(rule_needs_manual_check(*rule_from_number(n))) << n;
    EXPECT_FALSE(rule_needs_manual_check(R::Title));
}

TEST(FillTemplate, PlaceholdersMatchedByteForByte) {
    const FindingArgs args{{"{p}", "3"}, {"{n}", "12"}};
    const struct {
        std::string_view template_text;
        std::string_view filled;
    } cases[] = {
        {"Page {p}: {n} items", "Page 3: 12 items"},
        {"{p} {x} {n}", "3 {x} 12"},        // an unmatched placeholder between two that match
        {"ends with {p} and {", "ends with 3 and {"},  // an opening brace without a closing one
        {"{p}{p}", "33"},
        {"{}", "{}"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_template(c.template_text, args), c.filled) << c.template_text;
    // A value holding a placeholder is not filled again.
    EXPECT_EQ(fill_template("{a} {b}", {{"{a}", "{b}"}, {"{b}", "x"}}), "{b} x");
}

std::string upper_french(std::string_view english) {
    if (english == "{ty} element on page {p}: {what}") return "élément {ty} à la page {p} : {what}";
    if (english == "no alternate text") return "pas de texte de remplacement";
    if (english == "Page {p}: {n} untagged content items") return "Page {p} : {n} éléments non balisés";
    if (english == "Figure") return "FIGURE-IS-NOT-TRANSLATED";
    return std::string(english);
}

TEST(Findings, WhatPhraseIsTranslatedInsideTheSentence) {
    const Finding f = Finding::with_what(2, "{ty} element on page {p}: {what}", "no alternate text",
                                         {{"{ty}", "Figure"}, {"{p}", "3"}});
    EXPECT_EQ(f.message, "Figure element on page 3: no alternate text");
    EXPECT_EQ(f.template_text, "{ty} element on page {p}: {what}");
    EXPECT_EQ(f.args.back(), (FindingArg{"{what}", "no alternate text"}));
    EXPECT_EQ(f.localized(upper_french), "élément Figure à la page 3 : pas de texte de remplacement");

    // Without a what-phrase the translated template is only filled; values stay as they are.
    const Finding g = Finding::make(0, "Page {p}: {n} untagged content items", {{"{p}", "1"}, {"{n}", "4"}});
    EXPECT_EQ(g.localized(upper_french), "Page 1 : 4 éléments non balisés");
    EXPECT_FALSE(g.bounds);
    EXPECT_FALSE(g.object);

    // A what-phrase that itself holds placeholders is filled after the translation.
    const Finding h = Finding::with_what(std::nullopt, "{ty} element: {what}", "rows have between {min} and {max} columns",
                                         {{"{min}", "2"}, {"{max}", "3"}, {"{ty}", "Table"}});
    EXPECT_EQ(h.message, "Table element: rows have between 2 and 3 columns");
    EXPECT_EQ(h.localized([](std::string_view s) { return std::string(s); }), h.message);
}

TEST(Findings, TheCountOfTheRest) {
    const Finding more = more_findings(7);
    EXPECT_EQ(more.message, "\u2026 and 7 more");
    EXPECT_EQ(more.template_text, "\u2026 and {n} more");
    EXPECT_FALSE(more.page);
}

TEST(Report, OptionsAndLookups) {
    const CheckOptions defaults = CheckOptions::defaults();
    EXPECT_EQ(defaults.rules.size(), 32u);
    EXPECT_FALSE(defaults.pages);

    const cos::Document doc = testing::pages_document({"BT /F1 12 Tf (Hi) Tj ET"});
    CheckOptions none;
    const AccessibilityReport skipped = check_accessibility(doc, none);
    ASSERT_EQ(skipped.results.size(), 32u);
    EXPECT_EQ(skipped.count_with_status(CheckStatus::Skipped), 32u);

    const AccessibilityReport report = check_accessibility(doc, defaults);
    for (std::size_t n = 0; n < kRuleCount; ++n) {
        const CheckResult* result = report.result_for(*rule_from_number(n));
        ASSERT_NE(result, nullptr) << n;
        EXPECT_EQ(result->rule, *rule_from_number(n));
    }
    EXPECT_EQ(report.count_with_status(CheckStatus::NeedsManualCheck), 6u);
    const auto tables = report.in_category(CheckCategory::Tables);
    ASSERT_EQ(tables.size(), 5u);
    EXPECT_EQ(tables.front()->rule, R::Rows);
    EXPECT_TRUE(tables.back()->in_category(CheckCategory::Tables));
}

}  // namespace
}  // namespace zantorel::a11y
