#include "zantorel/gui/canvas/quick_bar.hpp"
#include "zantorel/gui/comments/views.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/canvas/tool_menus.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::tr;

constexpr float kButtonSize = 32;
constexpr float kStyleGapWidth = 9;

std::string group_menu_id(std::size_t group) { return "quick-group-menu-" + std::to_string(group); }
constexpr const char* kFillSignMenuId = "quick-fill-sign-menu";

// The drop-down mark in the button's lower right corner.
void corner_triangle(const Rect& r, Color32 fill) {
    ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(r.max.x - 4, r.max.y - 4), ImVec2(r.max.x - 9, r.max.y - 4),
                                                  ImVec2(r.max.x - 4, r.max.y - 9), to_toolkit(fill));
}

// Whether the menu was open when the current click began: the toolkit closes an open
// pop-up as soon as a pointer press lands outside it, before the button reports its click
// on the release. A click from the keyboard or a screen reader presses nothing, and finds
// the menu as it is.
struct MenuOpenAtPress {
    bool open = false;
};
bool menu_open_at_press(Context& ui, const std::string& id) {
    const WidgetId key = scoped_id(id, "open-at-press");
    MenuOpenAtPress& entry = ui.memory().get_or_insert_default<MenuOpenAtPress>(key);
    const auto pointer_busy = [](ImGuiMouseButton b) { return ImGui::IsMouseDown(b) || ImGui::IsMouseReleased(b); };
    const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    if (pressed || !(pointer_busy(ImGuiMouseButton_Left) || pointer_busy(ImGuiMouseButton_Right)))
        entry.open = ImGui::IsPopupOpen(id.c_str());
    return entry.open;
}

// A click on the button of an open menu closes it, else opens it. A pointer press has
// closed it already; the answer is whether the open menu is still to be closed.
bool toggle_popup(const std::string& id, bool was_open) {
    if (!was_open) ImGui::OpenPopup(id.c_str());
    return was_open && ImGui::IsPopupOpen(id.c_str());
}

void plain_tool_button(Context& ui, std::string_view icon, std::string_view label, QuickTool tool,
                       const QuickBarState& state, QuickBarRequests& out) {
    if (icon_button(ui, icon, kButtonSize, state.tool == tool, tr(label)).clicked) out.tool = tool;
}

void group_button(Context& ui, const QuickBarState& state, std::size_t group, const ThemePalette& palette,
                  QuickBarRequests& out) {
    const std::uint8_t slot = state.group_tools[group];
    const std::span<const ToolEntry> tools = comment_tools();
    const ToolEntry& tool = tools[std::min<std::size_t>(slot, tools.size() - 1)];
    const bool selected = group_selected(state, group);
    ImGui::PushID(static_cast<int>(group));
    const Response response = icon_button(ui, tool.icon, kButtonSize, selected, tr(tool.label));
    ImGui::PopID();
    corner_triangle(response.rect, colour(palette, selected ? Swatch::Accent : Swatch::TextMuted));
    const std::string menu = group_menu_id(group);
    const bool was_open = menu_open_at_press(ui, menu);
    const bool secondary = response.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    bool close = false;
    if (response.clicked && group_button_click(state, group) == GroupClick::RunTool)
        out.command = std::string(tool.command);
    else if (response.clicked || secondary)
        close = toggle_popup(menu, was_open);
    ImGui::SetNextWindowPos(ImVec2(response.rect.min.x, response.rect.max.y + 4));
    if (ImGui::BeginPopup(menu.c_str())) {
        if (close) ImGui::CloseCurrentPopup();
        const std::optional<std::uint8_t> active =
            state.tool == QuickTool::Comment ? std::optional(state.tool_kind) : std::nullopt;
        if (auto chosen = comment_tool_menu(ui, group, active, colour(palette, Swatch::Text),
                                            colour(palette, Swatch::Accent)))
            out.command = std::string(*chosen);
        ImGui::EndPopup();
    }
}

void fill_sign_button(Context& ui, const QuickBarState& state, const ThemePalette& palette, QuickBarRequests& out) {
    const bool selected = state.tool == QuickTool::FillSign;
    const Response response = icon_button(ui, fill_sign_icon(state), kButtonSize, selected, tr("Fill & Sign"));
    corner_triangle(response.rect, colour(palette, selected ? Swatch::Accent : Swatch::TextMuted));
    const bool was_open = menu_open_at_press(ui, kFillSignMenuId);
    const bool secondary = response.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    bool close = false;
    if (response.clicked && !selected)
        out.command = "sign.fill.text";
    else if (response.clicked || secondary)
        close = toggle_popup(kFillSignMenuId, was_open);
    ImGui::SetNextWindowPos(ImVec2(response.rect.min.x, response.rect.max.y + 4));
    if (ImGui::BeginPopup(kFillSignMenuId)) {
        if (close) ImGui::CloseCurrentPopup();
        const std::optional<std::uint8_t> active = selected ? std::optional(state.tool_kind) : std::nullopt;
        if (auto chosen = fill_sign_menu(ui, active, palette, state.signature_section)) out.command = std::move(chosen);
        ImGui::EndPopup();
    }
}

void fill_text_size_field(Context& ui, const QuickBarState& state, QuickBarRequests& out) {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(tr("Font size:")).c_str());
    ImGui::SameLine();
    double size = state.fill_text_size;
    ImGui::SetNextItemWidth(70);
    const double low = kMinFillTextSize, high = kMaxFillTextSize;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);  // a field on the bar's own fill
    if (ImGui::DragScalar("##fill-text-size", ImGuiDataType_Double, &size, 0.25f, &low, &high, "%.1f pt",
                          ImGuiSliderFlags_AlwaysClamp))
        out.fill_text_size = std::clamp(size, kMinFillTextSize, kMaxFillTextSize);
    ImGui::PopStyleVar();
    report_widget(ui, last_item_response(), WidgetRole::Slider, tr("Font size:"), std::nullopt, size);
}

// The 9-point gap with its upright rule between the tool buttons and the tool's style.
void style_separator(const ThemePalette& palette) {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float x = at.x + kStyleGapWidth / 2;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y + 6), ImVec2(x, at.y + kButtonSize - 6),
                                        to_toolkit(colour(palette, Swatch::Separator)), 1);
    ImGui::Dummy(ImVec2(kStyleGapWidth, kButtonSize));
    ImGui::SameLine();
}

}  // namespace

void comment_style_slot(Context& ui, const QuickBarState& state, QuickBarRequests& out) {
    settings::CommentStyles styles = state.comment_styles;
    bool keep = state.keep_tool_selected;
    const auto tool = static_cast<settings::CommentTool>(state.tool_kind);
    if (const std::optional<RgbColour> picked = comments::comment_style_panel(ui, tool, styles, keep)) out.restyle = *picked;
    if (styles != state.comment_styles) out.comment_styles = std::move(styles);
    if (keep != state.keep_tool_selected) out.keep_tool_selected = keep;
}

bool group_selected(const QuickBarState& state, std::size_t group) {
    return state.tool == QuickTool::Comment && comment_tool_group_of(state.tool_kind) == group;
}

GroupClick group_button_click(const QuickBarState& state, std::size_t group) {
    return group_selected(state, group) ? GroupClick::ToggleMenu : GroupClick::RunTool;
}

std::string_view fill_sign_icon(const QuickBarState& state) {
    const std::span<const ToolEntry> tools = fill_sign_tools();
    if (state.tool != QuickTool::FillSign || state.tool_kind >= tools.size()) return "pen-line";
    return tools[state.tool_kind].icon;
}

bool fill_text_size_shown(const QuickBarState& state) {
    return state.tool == QuickTool::FillSign && (state.tool_kind == 0 || state.tool_kind == 5);
}

QuickBarRequests quick_tool_bar(Context& ui, const QuickBarState& state, const ThemePalette& palette) {
    QuickBarRequests out;
    ImGui::PushID("quick-bar");
    plain_tool_button(ui, "mouse-pointer-2", "Select (V)", QuickTool::Select, state, out);
    ImGui::SameLine();
    plain_tool_button(ui, "hand", "Hand (H)", QuickTool::Hand, state, out);
    for (std::size_t group = 0; group < kCommentToolGroups; ++group) {
        ImGui::SameLine();
        group_button(ui, state, group, palette, out);
    }
    ImGui::SameLine();
    fill_sign_button(ui, state, palette, out);
    if (fill_text_size_shown(state)) fill_text_size_field(ui, state, out);
    if (state.tool == QuickTool::Comment) {
        style_separator(palette);
        comment_style_slot(ui, state, out);
    }
    ImGui::PopID();
    return out;
}

}  // namespace zantorel::gui::canvas
