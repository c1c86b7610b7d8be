// The form library's part of the engine's services.
#include "services.hpp"
#include "zantorel/forms/form_reading.hpp"

namespace zantorel::engine::services {

forms::Form read_form(const cos::Document& document) { return forms::read_form(document); }

forms::Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets,
                      std::unordered_map<std::uint32_t, cos::ObjectRef> loaded) {
    return forms::read_form(document, not_widgets, std::move(loaded));
}

std::vector<FormField> read_form_fields(const cos::Document& document) { return forms::read_form_fields(document); }

}  // namespace zantorel::engine::services
