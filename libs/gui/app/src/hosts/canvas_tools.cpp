#include "zantorel/gui/app/hosts/canvas_tools.hpp"

#include <array>

namespace zantorel::gui::app {

namespace {

constexpr std::array<std::string_view, 8> kFillSignCommands{
    "sign.fill.text", "sign.fill.check",     "sign.fill.cross",   "sign.fill.dot",
    "sign.fill.line", "sign.fill.date", "sign.fill.signature", "sign.fill.initials",
};
constexpr std::array<std::string_view, 9> kFieldCommands{
    "form.add.text",   "form.add.checkbox", "form.add.radio", "form.add.combo",     "form.add.list",
    "form.add.button", "form.add.image",    "form.add.date",  "form.add.signature",
};
template <class T, std::size_t N>
std::optional<T> find_word(const std::array<std::string_view, N>& words, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == text) return static_cast<T>(i);
    return std::nullopt;
}

std::string_view after(std::string_view text, std::string_view prefix) { return text.substr(prefix.size()); }

}  // namespace


std::size_t comment_tool_group(CommentTool tool) {
    switch (tool) {
        case CommentTool::Note:
        case CommentTool::FreeText:
        case CommentTool::Callout:
        case CommentTool::Attachment: return 0;
        case CommentTool::Highlight:
        case CommentTool::Underline:
        case CommentTool::StrikeOut:
        case CommentTool::Squiggly:
        case CommentTool::Caret:
        case CommentTool::Replace: return 1;
        default: return 2;
    }
}

std::string_view command_id(FillSignTool tool) { return kFillSignCommands[static_cast<std::size_t>(tool)]; }
std::optional<FillSignTool> fill_sign_tool_from_command(std::string_view text) {
    return find_word<FillSignTool>(kFillSignCommands, text);
}

std::string_view command_id(FieldTool tool) { return kFieldCommands[static_cast<std::size_t>(tool)]; }
std::optional<FieldTool> field_tool_from_command(std::string_view text) {
    return find_word<FieldTool>(kFieldCommands, text);
}

std::string CanvasTool::word() const {
    std::string icon;
    switch (kind) {
        case Kind::Select: return "select";
        case Kind::Hand: return "hand";
        case Kind::Comment: return std::string(after(command_id(comment), "comment."));
        case Kind::Measure: return "measure-" + std::string(pagetools::measure_kind_word(measure));
        case Kind::Crop: return "crop";
        case Kind::EnhanceCamera: return "enhance-camera";
        case Kind::FillSign: return "fill-" + std::string(after(command_id(fill_sign), "sign.fill."));
        case Kind::Field: return "field-" + std::string(after(command_id(field), "form.add."));
        case Kind::Redact: return "redact";
        case Kind::AddText: return "add-text";
        case Kind::EditText: return "edit-text";
        case Kind::Stamp:
            icon = std::string(icon_name(stamp));
            if (icon.starts_with("ZT")) icon.erase(0, 2);
            for (char& c : icon) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            return "stamp-" + icon;
        case Kind::CustomStamp: return "custom-stamp-" + std::to_string(custom_stamp);
        case Kind::Link: return "link";
        case Kind::Sign: return certify ? "certify" : "sign";
        case Kind::MarqueeZoom: return "marquee-zoom";
        case Kind::Snapshot: return "snapshot";
        case Kind::ColumnSelect: return "column-select";
    }
    return "select";
}

}  // namespace zantorel::gui::app
