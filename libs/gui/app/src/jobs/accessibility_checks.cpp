#include "zantorel/gui/app/jobs/accessibility_checks.hpp"

#include "zantorel/engine/error.hpp"
#include "zantorel/render/page_renderer.hpp"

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

FigurePreviewRun start_figure_preview(std::size_t index, std::uint64_t revision, base::SharedBytes bytes,
                                      render::RenderConfig config, render::RasterRequest request) {
    FigurePreviewRun run;
    run.index = index;
    run.revision = revision;
    run.picture = std::async(std::launch::async, [bytes = std::move(bytes), config = std::move(config),
                                                  request]() -> std::optional<FigurePicture> {
        render::PageRenderer renderer(bytes, config);
        render::RenderOutput out = renderer.render_page(request);
        if (out.error || out.width == 0 || out.height == 0 ||
            out.pixels.size() != std::size_t{out.width} * out.height * 4)
            return std::nullopt;
        return FigurePicture{std::move(out.pixels), out.width, out.height};
    });
    return run;
}

bool figure_preview_done(const FigurePreviewRun& run) {
    return run.picture.valid() && run.picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace zantorel::gui::app
