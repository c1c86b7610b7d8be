#include "zantorel/gui/canvas/arrange_menu.hpp"

#include <string>

namespace zantorel::gui::canvas {

namespace {

struct ArrangeRequest {
    std::uint8_t operation = 0;
};

WidgetId request_id(engine::DocId doc) { return id_of("form-arrange-request-" + std::to_string(doc.value)); }

}  // namespace

void request_arrangement(Context& ui, engine::DocId doc, std::uint8_t operation) {
    ui.memory().insert(request_id(doc), ArrangeRequest{operation});
}

std::optional<std::uint8_t> take_arrangement_request(Context& ui, engine::DocId doc) {
    const std::optional<ArrangeRequest> asked = ui.memory().take<ArrangeRequest>(request_id(doc));
    if (!asked) return std::nullopt;
    return asked->operation;
}

}  // namespace zantorel::gui::canvas
