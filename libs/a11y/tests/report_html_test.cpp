// The report as one HTML page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/report_html.hpp"

namespace zantorel::a11y {
namespace {

using R = AccessibilityCheck;

std::string same(std::string_view english) { return std::string(english); }

AccessibilityReport all_with(CheckStatus status) {
    AccessibilityReport report;
    for (std::size_t n = 0; n < kRuleCount; ++n) report.results.push_back({{}, status, *rule_from_number(n)});
    return report;
}

std::string between(const std::string& page, std::string_view from, std::string_view to) {
    const std::size_t a = page.find(from);
    if (a == std::string::npos) return {};
    const std::size_t b = page.find(to, a + from.size());
    return page.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

TEST(ReportHtml, TheWholePageByteForByte) {
    // Rule 18 failed with a field name that needs escaping; rule 3 needs a look; the rest passed.
    AccessibilityReport report = all_with(CheckStatus::Passed);
    report.results[3].status = CheckStatus::NeedsManualCheck;
    report.results[18].status = CheckStatus::Failed;
    report.results[18].findings.push_back(Finding::make(
        0, "Field \"{}\" on page {p} has no description (tooltip)", {{"{}", "a<b>&c"}, {"{p}", "1"}}));
    const std::string page = accessibility_report_html(report, "Q&A <draft>.pdf", "2026-03-07", "en", same);
    std::ifstream golden(std::string(ZT_TEST_DIR) + "/data/report.html", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(page, expected.str());
}

TEST(ReportHtml, SummaryCountsAndEscaping) {
    const std::string skipped = accessibility_report_html(all_with(CheckStatus::Skipped), "f.pdf", "d", "en", same);
    EXPECT_EQ(between(skipped, "<h2>Summary</h2>\n<p>", "</p>"), "Skipped: 32");
    EXPECT_EQ(between(skipped, "<ul>\n", "</ul>"),
              "<li>Needs manual check: 0</li>\n<li>Skipped: 32</li>\n<li>Passed: 0</li>\n<li>Failed: 0</li>\n");

    const cos::Document doc = testing::pages_document({""}, "/StructTreeRoot << >> /MarkInfo << /Marked true >> /Lang (en)");
    AccessibilityReport defaults = check_accessibility(doc, CheckOptions::defaults());
    for (CheckResult& r : defaults.results)
        if (r.status == CheckStatus::Failed) r = {{}, CheckStatus::Passed, r.rule};
    const std::string manual = accessibility_report_html(defaults, "f.pdf", "d", "en", same);
    EXPECT_EQ(between(manual, "<h2>Summary</h2>\n<p>", "</p>"), "Needs manual check: 6");
    EXPECT_EQ(between(accessibility_report_html(all_with(CheckStatus::Passed), "f", "d", "en", same), "<h2>Summary</h2>\n<p>",
                      "</p>"),
              "The checker found no problems in this document.");

    const std::string hostile = accessibility_report_html(all_with(CheckStatus::Passed), "a<b&c\".pdf", "<date>",
                                                          "en\" onload=\"x", same);
    EXPECT_NE(hostile.find("<html lang=\"en&quot; onload=&quot;x\">"), std::string::npos);
    EXPECT_NE(hostile.find("<b>a&lt;b&amp;c&quot;.pdf</b>"), std::string::npos);
    EXPECT_NE(hostile.find("Report created: &lt;date&gt;</p>"), std::string::npos);
    EXPECT_EQ(escape_html("&lt; it's \"x\""), "&amp;lt; it's &quot;x&quot;");

    // The translation reaches every fixed text; what it returns is escaped too.
    const std::string translated = accessibility_report_html(
        all_with(CheckStatus::Passed), "f", "d", "de", [](std::string_view s) { return "<" + std::string(s) + ">"; });
    EXPECT_NE(translated.find("<title>&lt;Accessibility Report&gt;</title>"), std::string::npos);
    EXPECT_NE(translated.find("<h3>&lt;Page Content&gt;</h3>"), std::string::npos);
    EXPECT_EQ(translated.find("<Tagged PDF>"), std::string::npos);
}

TEST(ReportHtml, StyleSheetAndOutsideCheck) {
    const std::string page = accessibility_report_html(all_with(CheckStatus::Failed), "f", "d", "en", same);
    const std::string style = between(page, "<style>\n", "</style>");
    EXPECT_EQ(style.size(), 359u);
    EXPECT_EQ(style.back(), '\n');
    EXPECT_EQ(between(page, "<h2>Summary</h2>\n<p>", "</p>"),
              "The checker found problems which may prevent the document from being fully accessible.");
    EXPECT_EQ(page.find("<ul><li>"), std::string::npos);  // no findings, no lists in the cells

    testing::TempDir dir;
    const auto path = dir.write("report.html", page);
    const auto lint = testing::run_command("xmllint --html --noout " + path.string());
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
}

}  // namespace
}  // namespace zantorel::a11y
