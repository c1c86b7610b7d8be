#include "zantorel/gui/app/jobs/accessibility_checks.hpp"

#include "zantorel/engine/error.hpp"

namespace zantorel::gui::app {

AccessibilityCheckRun start_check_run(engine::DocId doc, std::shared_ptr<const cos::Document> tree,
                                      zantorel::a11y::CheckOptions options, AfterCheck after) {
    AccessibilityCheckRun run;
    run.doc = doc;
    run.options = options;
    run.after = after;
    run.started = std::chrono::steady_clock::now();
    run.report = std::async(std::launch::async,
                            [tree = std::move(tree), options = std::move(options)]()
                                -> std::optional<zantorel::a11y::AccessibilityReport> {
                                auto report = engine::run_guarded(
                                    [&] { return zantorel::a11y::check_accessibility(*tree, options); });
                                if (report.crashed()) return std::nullopt;
                                return std::move(report.result());
                            });
    return run;
}

bool check_run_done(const AccessibilityCheckRun& run) {
    return run.report.valid() && run.report.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace zantorel::gui::app
