// The nine field tools of form preparation: the command that arms each, the size a click
// gives the new field and the kind of field it creates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/forms/author.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::gui::prepare {

enum class FieldTool : std::uint8_t { Text, Checkbox, Radio, Combo, List, Button, Image, Date, Signature };
inline constexpr std::size_t kFieldTools = 9;

inline constexpr std::array<std::string_view, kFieldTools> kFieldToolCommands{
    "form.add.text", "form.add.checkbox", "form.add.radio", "form.add.combo",     "form.add.list",
    "form.add.button", "form.add.image", "form.add.date", "form.add.signature",
};
// Points; a click puts a field of this size with its top-left corner at the click.
inline constexpr std::array<double, kFieldTools> kDefaultFieldWidths{144, 14, 14, 144, 144, 72, 144, 108, 180};
inline constexpr std::array<double, kFieldTools> kDefaultFieldHeights{22, 14, 14, 22, 54, 22, 108, 22, 36};

// The tool whose command id is exactly `id`.
std::optional<FieldTool> field_tool_from_command(std::string_view id);
std::string_view field_tool_command(FieldTool tool);
double default_field_width(FieldTool tool);
double default_field_height(FieldTool tool);

// What the tool creates. A radio button joins the radio field `selected` (the field of
// the primary selection) with the first "ChoiceN" none of its buttons uses; otherwise it
// starts a group of its own with "Choice1".
forms::NewFieldKind new_field_kind_for_tool(FieldTool tool, const forms::FormField* selected);

}  // namespace zantorel::gui::prepare
