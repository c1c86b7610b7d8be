// The pointer tools of the page view and the tool families they carry, with the words that
// name them in start options and state reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zantorel/annot/model.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"
#include "zantorel/gui/app/hosts/canvas_tools_state.hpp"

namespace zantorel::gui::app {

// The 19 comment tools' command ids are the settings' own.
using settings::command_id;
using settings::comment_tool_from_command;
// The comment toolbar's group of a tool: 0 notes and attachments, 1 text markup, 2 drawing.
std::size_t comment_tool_group(CommentTool tool);

std::string_view command_id(FillSignTool tool);
std::optional<FillSignTool> fill_sign_tool_from_command(std::string_view text);

std::string_view command_id(FieldTool tool);
std::optional<FieldTool> field_tool_from_command(std::string_view text);

// The 22 built-in stamps' icon names are the comment layer's own.
using annot::kStampKinds;
using annot::icon_name;

}  // namespace zantorel::gui::app
