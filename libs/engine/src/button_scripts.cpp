#include "zantorel/engine/button_scripts.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {

namespace {

// The action of one dictionary: A, else AA U.
std::optional<cos::Object> action_of(const cos::Document& document, const cos::Dictionary& dict) {
    if (const cos::Object* action = dict.get("A")) return *action;
    const cos::Object* aa = dict.get("AA");
    if (!aa) return std::nullopt;
    const std::optional<cos::Dictionary> additional = document.resolved_dictionary(*aa);
    if (!additional) return std::nullopt;
    if (const cos::Object* up = additional->get("U")) return *up;
    return std::nullopt;
}

std::optional<std::string> script_of(const cos::Document& document, cos::ObjectId id) {
    const cos::ObjectRef object = document.get_object(id.number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return std::nullopt;
    const std::optional<cos::Object> found = action_of(document, *dict);
    if (!found) return std::nullopt;
    const cos::ObjectRef action = document.resolve(*found);
    const cos::Dictionary* action_dict = action->as_dictionary();
    if (!action_dict || action_dict->get_name("S") != "JavaScript") return std::nullopt;
    return forms::widget_action_script(document, *action);
}

}  // namespace

std::optional<std::string> button_script(const OpenDocument& document, std::string_view field) {
    if (!document.editor() || !document.form_fields()) return std::nullopt;
    const cos::Document& tree = document.editor()->document;
    const auto found = std::ranges::find(*document.form_fields(), field, &FormField::name);
    if (found == document.form_fields()->end() || found->kind != FieldKind::PushButton) return std::nullopt;
    if (std::optional<std::string> script = script_of(tree, found->id)) return script;
    for (const forms::FieldWidget& widget : found->widgets)
        if (std::optional<std::string> script = script_of(tree, widget.id)) return script;
    return std::nullopt;
}

bool has_several_statements(std::string_view script) {
    std::string_view body = base::trim_white_space(script);
    while (!body.empty() && (body.back() == ';' || base::is_white_space(static_cast<unsigned char>(body.back()))))
        body.remove_suffix(1);
    return body.find_first_of(";\n\r") != std::string_view::npos;
}

}  // namespace zantorel::engine
