// The form library's part of the engine's services.
#include "services.hpp"

namespace zantorel::engine::services {

forms::Form read_form(const cos::Document& document) { return forms::read_form(document); }

std::vector<FormField> read_form_fields(const cos::Document& document) { return forms::read_form_fields(document); }

bool form_needs_appearances(const cos::Document& document) { return forms::need_appearances(document); }

}  // namespace zantorel::engine::services
