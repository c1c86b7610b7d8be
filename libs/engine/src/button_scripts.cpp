#include "zantorel/engine/button_scripts.hpp"

#include <algorithm>
#include <vector>

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/button_action_script.hpp"

namespace zantorel::engine {

std::optional<std::string> button_script(const OpenDocument& document, std::string_view field) {
    if (!document.editor() || !document.form_fields()) return std::nullopt;
    const auto found = std::ranges::find(*document.form_fields(), field, &FormField::name);
    if (found == document.form_fields()->end() || found->kind != FieldKind::PushButton) return std::nullopt;
    std::vector<cos::ObjectId> widgets;
    for (const forms::FieldWidget& widget : found->widgets) widgets.push_back(widget.id);
    return forms::button_action_script(document.editor()->document, found->id, widgets);
}

bool has_several_statements(std::string_view script) {
    std::string_view body = base::trim_white_space(script);
    while (!body.empty() && (body.back() == ';' || base::is_white_space(static_cast<unsigned char>(body.back()))))
        body.remove_suffix(1);
    return body.find_first_of(";\n\r") != std::string_view::npos;
}

}  // namespace zantorel::engine
