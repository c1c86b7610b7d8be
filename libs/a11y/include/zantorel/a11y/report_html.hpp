// The checker's report as one self-contained HTML page in the interface language.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/a11y/checker.hpp"

namespace zantorel::a11y {

// "&" "<" ">" and the double quote as entities; apostrophes stay.
std::string escape_html(std::string_view text);

// The page: title, file name and date, a summary with the counts per status, and one
// table per category. Every fixed text, rule text and finding passes through
// `translate`; every document string and the language code are escaped.
std::string accessibility_report_html(const AccessibilityReport& report, std::string_view file_name,
                                      std::string_view date, std::string_view language, const Translate& translate);

}  // namespace zantorel::a11y
