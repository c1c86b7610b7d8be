// links: zt_a11y zt_cos
// Opens arbitrary bytes as a PDF and runs every accessibility rule over it. The report
// has one result per rule, each with at most 201 findings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zantorel/a11y/checker.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = cos::Document::open(base::SharedBytes::copy_of(base::ByteView(data, size)), std::nullopt);
    if (!doc) return 0;
    const a11y::CheckOptions options = a11y::CheckOptions::defaults();
    const a11y::AccessibilityReport report = a11y::check_accessibility(*doc, options);
    if (report.results.size() != options.rules.size()) {
        std::fprintf(stderr, "%zu results for %zu rules\n", report.results.size(), options.rules.size());
        std::abort();
    }
    for (const auto& result : report.results)
        if (result.findings.size() > 201) {
            std::fprintf(stderr, "rule %u has %zu findings\n", unsigned(a11y::rule_number(result.rule)),
                         result.findings.size());
            std::abort();
        }
    return 0;
}
