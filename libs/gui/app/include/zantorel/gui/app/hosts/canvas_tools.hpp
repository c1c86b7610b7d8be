// The pointer tools of the page view and the tool families they carry, with the words that
// name them in start options and state reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/annot/model.hpp"
#include "zantorel/gui/pagetools/measure_kind.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"

namespace zantorel::gui::app {

// The 19 comment tools are the settings' own, with their command ids.
using settings::CommentTool;
using settings::command_id;
using settings::comment_tool_from_command;
// The comment toolbar's group of a tool: 0 notes and attachments, 1 text markup, 2 drawing.
std::size_t comment_tool_group(CommentTool tool);

enum class FillSignTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };
std::string_view command_id(FillSignTool tool);
std::optional<FillSignTool> fill_sign_tool_from_command(std::string_view text);

enum class FieldTool : std::uint8_t { Text, Checkbox, Radio, Combo, List, Button, Image, Date, Signature };
std::string_view command_id(FieldTool tool);
std::optional<FieldTool> field_tool_from_command(std::string_view text);

// The 22 built-in stamps are the comment layer's own, with their icon names.
using annot::StampKind;
using annot::kStampKinds;
using annot::icon_name;

using pagetools::MeasureKind;

// The pointer tool of the page view.
struct CanvasTool {
    enum class Kind : std::uint8_t {
        Select, Hand, Comment, Measure, Crop, EnhanceCamera, FillSign, Field, Redact, AddText, EditText,
        Stamp, CustomStamp, Link, Sign, MarqueeZoom, Snapshot, ColumnSelect,
    };
    Kind kind = Kind::Select;
    CommentTool comment = CommentTool::Note;
    MeasureKind measure = MeasureKind::Distance;
    FillSignTool fill_sign = FillSignTool::Text;
    FieldTool field = FieldTool::Text;
    StampKind stamp = StampKind::Approved;
    std::size_t custom_stamp = 0;
    bool certify = false;

    friend bool operator==(const CanvasTool&, const CanvasTool&) = default;
    // The tool's word, as the option "quick" takes it.
    std::string word() const;
};

}  // namespace zantorel::gui::app
