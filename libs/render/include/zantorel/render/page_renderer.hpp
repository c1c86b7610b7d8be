// Draws requests on the calling thread from a parse it holds itself.
#pragma once

#include <memory>
#include <optional>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/raster.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::render {

class PageRenderer {
public:
    PageRenderer(base::SharedBytes bytes, RenderConfig config);
    PageRenderer(std::shared_ptr<PageInterpreter> interpreter, base::SharedBytes bytes, RenderConfig config);

    RenderOutput render_page(const RasterRequest& request);
    // Later requests are drawn with these options; the parse is kept.
    void set_drawing_options(DrawingOptions options);

    bool parsed() const { return parse_.has_value(); }

private:
    std::shared_ptr<PageInterpreter> interpreter_;
    std::optional<ParsedDocument> parse_;
    RenderConfig config_;
    InterpreterSettings settings_;
    base::SharedBytes bytes_;
};

}  // namespace zantorel::render
