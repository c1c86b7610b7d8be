#include "zantorel/gui/prepare/field_tools.hpp"

#include <algorithm>
#include <string>

namespace zantorel::gui::prepare {

namespace {

std::size_t index_of(FieldTool tool) { return static_cast<std::size_t>(tool); }

// The first "ChoiceN" no button of the field exports.
std::string free_choice(const forms::FormField& field) {
    const auto used = [&](const std::string& value) {
        return std::ranges::any_of(field.widgets, [&](const forms::FieldWidget& w) { return w.on_state == value; });
    };
    for (std::size_t n = 1; n <= field.widgets.size() + 1; ++n) {
        std::string value = "Choice" + std::to_string(n);
        if (!used(value)) return value;
    }
    return "Choice";
}

}  // namespace

std::optional<FieldTool> field_tool_from_command(std::string_view id) {
    for (std::size_t i = 0; i < kFieldToolCommands.size(); ++i)
        if (kFieldToolCommands[i] == id) return static_cast<FieldTool>(i);
    return std::nullopt;
}

std::string_view field_tool_command(FieldTool tool) { return kFieldToolCommands[index_of(tool)]; }
double default_field_width(FieldTool tool) { return kDefaultFieldWidths[index_of(tool)]; }
double default_field_height(FieldTool tool) { return kDefaultFieldHeights[index_of(tool)]; }

forms::NewFieldKind new_field_kind_for_tool(FieldTool tool, const forms::FormField* selected) {
    switch (tool) {
        case FieldTool::Text: return forms::NewTextField{false};
        case FieldTool::Checkbox: return forms::NewCheckBox{};
        case FieldTool::Radio:
            if (selected && selected->kind == forms::FieldKind::Radio)
                return forms::NewRadioButton{free_choice(*selected), selected->name};
            return forms::NewRadioButton{"Choice1", std::nullopt};
        case FieldTool::Combo: return forms::NewDropdown{{}, false};
        case FieldTool::List: return forms::NewListBox{{}, false};
        case FieldTool::Button: return forms::NewPushButton{""};
        case FieldTool::Image: return forms::NewImageButton{};
        case FieldTool::Date: return forms::NewDateField{};
        case FieldTool::Signature: return forms::NewSignatureField{};
    }
    return forms::NewTextField{false};
}

}  // namespace zantorel::gui::prepare
