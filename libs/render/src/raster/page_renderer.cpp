#include "zantorel/render/page_renderer.hpp"

namespace zantorel::render {

PageRenderer::PageRenderer(base::SharedBytes bytes, RenderConfig config)
    : PageRenderer(mupdf_interpreter(), std::move(bytes), std::move(config)) {}

PageRenderer::PageRenderer(std::shared_ptr<PageInterpreter> interpreter, base::SharedBytes bytes, RenderConfig config)
    : interpreter_(std::move(interpreter)), config_(std::move(config)), bytes_(std::move(bytes)) {
    parse_ = parse_for_rendering(*interpreter_, bytes_, config_.password);
    settings_ = interpreter_settings(*interpreter_, config_);
}

void PageRenderer::set_drawing_options(DrawingOptions options) {
    config_.set_drawing_options(std::move(options));
    settings_ = interpreter_settings(*interpreter_, config_);
}

RenderOutput PageRenderer::render_page(const RasterRequest& request) {
    const auto start = Clock::now();
    if (!parse_) return make_output(request, start, DrawFailure{"the document could not be parsed", false}, {});
    std::unique_ptr<DrawingContext> ctx;
    try {
        ctx = (*parse_)->new_drawing_context();
    } catch (...) {
        return make_output(request, start,
                           DrawFailure{"renderer crashed on page " + std::to_string(request.page + 1) + ": " +
                                           crash_message(std::current_exception()),
                                       true},
                           {});
    }
    auto warnings = std::make_shared<WarningList>();
    InterpreterSettings settings = with_warning_record(settings_, warnings);
    DrawOutcome outcome =
        render_page_pixels(**parse_, *ctx, settings, config_.strict_scale, reading_for(request, config_), request);
    ctx.reset();
    auto taken = warnings->take();
    if (crashed(outcome)) parse_ = parse_for_rendering(*interpreter_, bytes_, config_.password);
    return make_output(request, start, std::move(outcome), std::move(taken));
}

}  // namespace zantorel::render
