#include "zantorel/a11y/report_html.hpp"

#include "finding_texts.hpp"

namespace zantorel::a11y {

namespace {

constexpr std::string_view kStyle =
    "body{font:14px/1.45 system-ui,sans-serif;margin:24px;color:#1d1d1f}h1{font-size:22px}h2{font-size:17px;"
    "margin-top:28px}table{border-collapse:collapse;width:100%}th,td{border:1px solid #ccc;padding:6px 8px;"
    "text-align:left;vertical-align:top}th{background:#f2f2f2}.Failed{color:#b3261e;font-weight:600}"
    ".Passed{color:#1e7b34}ul{margin:4px 0 0;padding-left:18px}\n";

class Page {
public:
    explicit Page(const Translate& translate) : translate_(translate) {}

    Page& text(std::string_view fixed) {
        out_ += fixed;
        return *this;
    }
    Page& translated(std::string_view english) {
        out_ += escape_html(translate_(english));
        return *this;
    }
    Page& value(std::string_view v) {
        out_ += escape_html(v);
        return *this;
    }
    std::string take() { return std::move(out_); }

private:
    const Translate& translate_;
    std::string out_;
};

void summary(Page& page, const AccessibilityReport& report) {
    if (report.count_with_status(CheckStatus::Failed) > 0) {
        page.translated(texts::kProblemsFound);
        return;
    }
    for (const CheckStatus status : {CheckStatus::NeedsManualCheck, CheckStatus::Skipped})
        if (const std::size_t n = report.count_with_status(status); n > 0) {
            page.translated(status_name(status)).text(": ").text(std::to_string(n));
            return;
        }
    page.translated(texts::kNoProblems);
}

void category_table(Page& page, const AccessibilityReport& report, CheckCategory category,
                    const Translate& translate) {
    page.text("<h3>").translated(category_name(category)).text("</h3>\n<table><tr><th>").translated(texts::kRuleName);
    page.text("</th><th>").translated(texts::kStatus).text("</th><th>").translated(texts::kDescription).text("</th></tr>\n");
    for (const CheckResult* result : report.in_category(category)) {
        page.text("<tr><td>").translated(rule_name(result->rule)).text("</td><td class=\"");
        page.text(status_css_class(result->status)).text("\">").translated(status_name(result->status));
        page.text("</td><td>").translated(rule_description(result->rule));
        if (!result->findings.empty()) {
            page.text("<ul>");
            for (const Finding& finding : result->findings) page.text("<li>").value(finding.localized(translate)).text("</li>");
            page.text("</ul>");
        }
        page.text("</td></tr>\n");
    }
    page.text("</table>\n");
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string accessibility_report_html(const AccessibilityReport& report, std::string_view file_name,
                                      std::string_view date, std::string_view language, const Translate& translate) {
    Page page(translate);
    page.text("<!doctype html>\n<html lang=\"").value(language).text("\"><head><meta charset=\"utf-8\"><title>");
    page.translated(texts::kReportTitle).text("</title>\n<style>\n").text(kStyle);
    page.text("</style></head><body>\n<h1>").translated(texts::kReportTitle).text("</h1>\n");
    page.text("<p>").translated(texts::kFilename).text(": <b>").value(file_name).text("</b><br>");
    page.translated(texts::kReportCreated).text(": ").value(date).text("</p>\n");
    page.text("<h2>").translated(texts::kSummary).text("</h2>\n<p>");
    summary(page, report);
    page.text("</p>\n<ul>\n");
    for (const CheckStatus status :
         {CheckStatus::NeedsManualCheck, CheckStatus::Skipped, CheckStatus::Passed, CheckStatus::Failed})
        page.text("<li>").translated(status_name(status)).text(": ").text(std::to_string(report.count_with_status(status)))
            .text("</li>\n");
    page.text("</ul>\n<h2>").translated(texts::kDetailedReport).text("</h2>\n");
    for (std::size_t c = 0; c < kCategoryCount; ++c) category_table(page, report, static_cast<CheckCategory>(c), translate);
    page.text("</body></html>\n");
    return page.take();
}

}  // namespace zantorel::a11y
