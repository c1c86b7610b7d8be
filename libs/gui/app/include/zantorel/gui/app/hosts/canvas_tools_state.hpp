// The pointer tool of the page view and the tool families it carries, as the App keeps
// them (hosts/canvas_tools.hpp names them in start options and state reports).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zantorel/annot/model.hpp"
#include "zantorel/gui/pagetools/measure_kind.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"

namespace zantorel::gui::app {

// The 19 comment tools are the settings' own.
using settings::CommentTool;

enum class FillSignTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };

enum class FieldTool : std::uint8_t { Text, Checkbox, Radio, Combo, List, Button, Image, Date, Signature };

// The 22 built-in stamps are the comment layer's own.
using annot::StampKind;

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
