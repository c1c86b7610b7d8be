// The form library's part of the engine's services. Buttons that run an XFA form's
// click scripts are marked in every reading.
#include "services.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/forms/form_reading.hpp"

namespace zantorel::engine::services {

forms::Form read_form(const cos::Document& document) {
    forms::Form form = forms::read_form(document);
    mark_xfa_click_buttons(document, form.fields);
    return form;
}

forms::Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets,
                      std::unordered_map<std::uint32_t, cos::ObjectRef> loaded) {
    forms::Form form = forms::read_form(document, not_widgets, std::move(loaded));
    mark_xfa_click_buttons(document, form.fields);
    return form;
}

std::vector<FormField> read_form_fields(const cos::Document& document) {
    std::vector<FormField> fields = forms::read_form_fields(document);
    mark_xfa_click_buttons(document, fields);
    return fields;
}

}  // namespace zantorel::engine::services
