// Button scripts that stand for plain actions.
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/af.hpp"
#include "zantorel/forms/button_action.hpp"

namespace zantorel::forms {

namespace {

bool is_print(std::string_view script) {
    return script.starts_with("this.print(") || script.starts_with("print(") ||
           script.find(";this.print(") != std::string_view::npos ||
           script.find("; this.print(") != std::string_view::npos;
}

std::optional<ButtonAction> reset_call(std::string_view script) {
    std::optional<ScriptArgs> args = find_af_call(script, "this.resetForm");
    if (!args) args = find_af_call(script, "resetForm");
    if (!args) return std::nullopt;
    ButtonAction::ResetForm reset;
    if (!args->empty()) {
        const ScriptArg& first = args->front();
        if (const auto* array = first.get_if<ScriptArg::Array>()) {
            for (const ScriptArg& item : array->items)
                if (std::optional<std::string> text = arg_to_text(item)) reset.fields.push_back(std::move(*text));
        } else if (const auto* string = first.get_if<ScriptArg::String>()) {
            reset.fields.push_back(string->text);
        }
    }
    return ButtonAction(std::move(reset));
}

std::string without_white_space(std::string_view text) {
    std::string out;
    base::for_each_utf8(text, [&](char32_t c) {
        if (!base::is_white_space(c)) base::append_utf8(out, c);
    });
    return out;
}

std::optional<ButtonAction> plain_statement(std::string_view trimmed) {
    std::string compact = without_white_space(trimmed);
    while (!compact.empty() && compact.back() == ';') compact.pop_back();
    if (compact == "event.target.buttonImportIcon()") return ButtonAction(ButtonAction::ImportIcon{});
    if (compact == "this.pageNum++" || compact == "pageNum++") return ButtonAction(ButtonAction::Named{"NextPage"});
    if (compact == "this.pageNum--" || compact == "pageNum--") return ButtonAction(ButtonAction::Named{"PrevPage"});
    if (compact == "this.pageNum=0") return ButtonAction(ButtonAction::Named{"FirstPage"});
    return std::nullopt;
}

}  // namespace

ButtonAction classify_button_script(std::string_view script) {
    const std::string_view trimmed = base::trim_white_space(script);
    if (is_print(trimmed)) return ButtonAction::Named{"Print"};
    if (std::optional<ButtonAction> reset = reset_call(trimmed)) return std::move(*reset);
    if (std::optional<std::string> message = first_arg_text(trimmed, "app.alert"))
        return ButtonAction::Alert{std::move(*message)};
    if (std::optional<std::string> uri = first_arg_text(trimmed, "app.launchURL"))
        return ButtonAction::Uri{std::move(*uri)};
    if (std::optional<ButtonAction> plain = plain_statement(trimmed)) return std::move(*plain);
    return ButtonAction::JavaScript{std::string(trimmed)};
}

}  // namespace zantorel::forms
