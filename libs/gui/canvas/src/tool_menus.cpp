#include "zantorel/gui/canvas/tool_menus.hpp"

#include <array>
#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::tr;

constexpr Vec2 kRowSize{180, 28};
constexpr float kIconSize = 16;
constexpr float kCheckSize = 14;
constexpr float kLabelLeft = 34;

constexpr std::array<ToolEntry, kCommentToolCount> kCommentTools = {{
    {0, "message-square-plus", i18n::tr_noop("Add a sticky note"), "comment.note"},
    {1, "type", i18n::tr_noop("Add a text box"), "comment.freetext"},
    {2, "highlighter", i18n::tr_noop("Highlight"), "comment.highlight"},
    {3, "underline", i18n::tr_noop("Underline"), "comment.underline"},
    {4, "strikethrough", i18n::tr_noop("Strikethrough"), "comment.strikeout"},
    {5, "spline", i18n::tr_noop("Squiggly underline"), "comment.squiggly"},
    {6, "pencil", i18n::tr_noop("Draw"), "comment.ink"},
    {7, "minus", i18n::tr_noop("Line"), "comment.line"},
    {8, "move-right", i18n::tr_noop("Arrow"), "comment.arrow"},
    {9, "square", i18n::tr_noop("Rectangle"), "comment.square"},
    {10, "circle", i18n::tr_noop("Oval"), "comment.circle"},
    {11, "pentagon", i18n::tr_noop("Polygon"), "comment.polygon"},
    {12, "spline", i18n::tr_noop("Connected lines"), "comment.polyline"},
    {13, "cloud", i18n::tr_noop("Cloud"), "comment.cloud"},
    {14, "message-square-quote", i18n::tr_noop("Add a callout"), "comment.callout"},
    {15, "text-cursor-input", i18n::tr_noop("Insert text"), "comment.caret"},
    {16, "replace", i18n::tr_noop("Replace text"), "comment.replace"},
    {17, "paperclip", i18n::tr_noop("Attach file"), "comment.attach"},
    {18, "eraser", i18n::tr_noop("Eraser"), "comment.eraser"},
}};

constexpr std::array<ToolEntry, 8> kFillSignTools = {{
    {0, "type", i18n::tr_noop("Add text"), "sign.fill.text"},
    {1, "check", i18n::tr_noop("Checkmark"), "sign.fill.check"},
    {2, "x", i18n::tr_noop("Cross"), "sign.fill.cross"},
    {3, "circle-dot", i18n::tr_noop("Dot"), "sign.fill.dot"},
    {4, "minus", i18n::tr_noop("Line"), "sign.fill.line"},
    {5, "clock-3", i18n::tr_noop("Date"), "sign.fill.date"},
    {6, "signature", i18n::tr_noop("Sign"), "sign.fill.signature"},
    {7, "signature", i18n::tr_noop("Initials"), "sign.fill.initials"},
}};

constexpr std::array<std::uint8_t, 4> kNotes = {0, 1, 14, 17};
constexpr std::array<std::uint8_t, 6> kMarkup = {2, 3, 4, 5, 15, 16};
constexpr std::array<std::uint8_t, 9> kDrawing = {6, 7, 8, 9, 10, 12, 11, 13, 18};
constexpr std::array<std::uint8_t, 6> kFillSignRows = {0, 2, 1, 3, 4, 5};

}  // namespace

std::span<const ToolEntry> comment_tools() { return kCommentTools; }
std::span<const ToolEntry> fill_sign_tools() { return kFillSignTools; }

std::span<const std::uint8_t> comment_tool_group_order(std::size_t group) {
    switch (group) {
        case 0: return kNotes;
        case 1: return kMarkup;
        case 2: return kDrawing;
        default: return {};
    }
}

std::size_t comment_tool_group_of(std::uint8_t tool) {
    for (std::size_t group = 1; group < kCommentToolGroups; ++group)
        for (const std::uint8_t member : comment_tool_group_order(group))
            if (member == tool) return group;
    return 0;
}

std::span<const std::uint8_t> fill_sign_menu_order() { return kFillSignRows; }

bool tool_menu_row(Context& ui, const ToolEntry& tool, bool active, Color32 text, Color32 accent) {
    const std::string label(tr(tool.label));
    ImGui::PushID(tool.command.data(), tool.command.data() + tool.command.size());
    const Response response = allocate(ui, kRowSize, Sense::Click, scoped_id("row"));
    ImGui::PopID();
    const ChromeProgress progress = animate_chrome_button(ui, response);
    if (response.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        paint_chrome_fill(ui, list, progress, response.rect, 4, active);
        const Vec2 at{response.rect.min.x, response.rect.min.y + progress.press};
        paint_icon(ui, list, {{at.x + 8, at.y + 6}, {at.x + 8 + kIconSize, at.y + 6 + kIconSize}}, tool.icon, kIconSize,
                   text);
        const float label_width = kRowSize.x - kLabelLeft - (active ? 28.0f : 8.0f);
        paint_text_in_row(ui, at.x + kLabelLeft, at.y + kRowSize.y / 2, label, FontId{13, "proportional"}, text,
                          label_width);
        if (active) {
            const float left = response.rect.max.x - 24;
            paint_icon(ui, list, {{left, at.y + 7}, {left + kCheckSize, at.y + 7 + kCheckSize}}, "check", kCheckSize,
                       accent);
        }
    }
    hand_cursor_on_hover(response);
    report_widget(ui, response, WidgetRole::Button, label, active);
    return response.clicked;
}

std::optional<std::string_view> comment_tool_menu(Context& ui, std::size_t group,
                                                  std::optional<std::uint8_t> active_tool, Color32 text,
                                                  Color32 accent) {
    std::optional<std::string_view> chosen;
    for (const std::uint8_t number : comment_tool_group_order(group)) {
        const ToolEntry& tool = kCommentTools[number];
        if (tool_menu_row(ui, tool, active_tool == number, text, accent)) chosen = tool.command;
    }
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

std::optional<std::string> fill_sign_menu(Context& ui, std::optional<std::uint8_t> active_tool,
                                          const ThemePalette& palette, const SectionView& section) {
    std::optional<std::string> chosen;
    const Color32 text = colour(palette, Swatch::Text);
    const Color32 accent = colour(palette, Swatch::Accent);
    for (const std::uint8_t number : kFillSignRows) {
        const ToolEntry& tool = kFillSignTools[number];
        if (tool_menu_row(ui, tool, active_tool == number, text, accent)) chosen = std::string(tool.command);
    }
    ImGui::Separator();
    if (!section)
        ImGui::TextDisabled("%s", std::string(tr("Saved signatures are not available yet")).c_str());
    else if (auto picked = section(ui))
        chosen = std::move(picked);
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

}  // namespace zantorel::gui::canvas
