// The bars above the pages, the hover note, the layout shells of the floating bars,
// and the single controls dialogs place.
#include "zantorel/gui/canvas/bars.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "palette_buttons.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::tr;

constexpr float kFrameMarginX = 14;
constexpr float kFrameMarginY = 7;
constexpr float kBarIconSize = 16;
constexpr float kDismissSize = 22;
constexpr float kWrapWidth = 120;
constexpr float kWatermarkFieldWidth = 320;

// One button of a bar's row.
struct RowButton {
    bool icon = false;            // an icon button ("x") instead of a push button
    std::string_view label;       // English label, or the icon's name
    std::string_view tooltip;     // English hover text of an icon button
    bool primary = false;
};

float row_button_width(Context& ui, const RowButton& b) {
    return b.icon ? kDismissSize : action_button_width(ui, tr(b.label));
}

// One 28-point row laid out right to left: the buttons from the right edge in order,
// then the message in the width that is left. The index of the button clicked.
std::optional<std::size_t> bar_row(Context& ui, const ThemePalette& palette, float width,
                                   std::span<const RowButton> buttons,
                                   const std::function<void(float)>& message) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    float right = start.x + width;
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RowButton& b = buttons[i];
        const float w = row_button_width(ui, b);
        const float h = b.icon ? kDismissSize : kBarRowHeight;
        right -= w;
        ImGui::SetCursorScreenPos(ImVec2(right, start.y + (kBarRowHeight - h) / 2));
        ImGui::PushID(static_cast<int>(i));
        const bool pressed = b.icon ? icon_button(ui, b.label, kDismissSize, tr(b.tooltip), palette)
                                    : action_button(ui, tr(b.label), b.primary, palette);
        ImGui::PopID();
        if (pressed && !clicked) clicked = i;
        right -= spacing;
    }
    ImGui::SetCursorScreenPos(start);
    ImGui::BeginGroup();
    message(std::max(right - start.x, 0.0f));
    ImGui::EndGroup();
    const float bottom = std::max(start.y + kBarRowHeight, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
    return clicked;
}

void message_in_width(Context& ui, std::string_view icon, Color32 tint, std::string_view message,
                      const ThemePalette& palette, float width) {
    const FontId font = ui.style().text_font(TextStyle::Body);
    const float h = std::max(line_height(ui, font), kBarIconSize);
    const float space = std::round(std::max(0.0f, (kBarRowHeight - h) / 2) * 32) / 32;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float top = at.y + space;
    const Rect icon_box{{at.x, top}, {at.x + kBarIconSize, top + h}};
    paint_icon(ui, ImGui::GetWindowDrawList(), icon_box, icon, kBarIconSize, tint);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float label_x = at.x + kBarIconSize + gap;
    const float label_width = std::max(width - kBarIconSize - gap, 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(label_x, top));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(role(palette, Role::Text)));
    if (width >= kWrapWidth) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + label_width);
        ImGui::TextUnformatted(message.data(), message.data() + message.size());
        ImGui::PopTextWrapPos();
    } else {
        const std::string one = elide_to_width(ui, font, message, label_width).value_or("");
        ImGui::TextUnformatted(one.c_str());
    }
    ImGui::PopStyleColor();
    // The whole message, also when it is shown cut short.
    Response r = last_item_response();
    r.id = ImGui::GetID(message.data(), message.data() + message.size());  // a text has no id of its own
    report_widget(ui, r, WidgetRole::Label, message);
}

}  // namespace

void filled_frame(Color32 fill, Vec2 margin, float min_height, const std::function<void(float)>& body) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float inner = std::max(width - 2 * margin.x, 0.0f);
    ImDrawListSplitter layers;
    layers.Split(painter, 2);
    layers.SetCurrentChannel(painter, 1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin.x, start.y + margin.y));
    ImGui::PushClipRect(ImVec2(start.x, start.y), ImVec2(start.x + width, start.y + 1e6f), true);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(inner);
    body(inner);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGui::PopClipRect();
    const float bottom = std::max(ImGui::GetItemRectMax().y, start.y + margin.y + min_height) + margin.y;
    layers.SetCurrentChannel(painter, 0);
    painter->AddRectFilled(start, ImVec2(start.x + width, bottom), to_toolkit(fill));
    layers.Merge(painter);
    ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
}

void bar_frame(Context&, const ThemePalette& palette, const std::function<void()>& body) {
    filled_frame(role(palette, Role::AccentBackground), {kFrameMarginX, kFrameMarginY}, kBarRowHeight,
                 [&](float) { body(); });
}

void show_notice_bar(Context& ui, const ThemePalette& palette, NoticeBar& bar) {
    const std::vector<BarButtonSpec> specs = notice_bar_buttons(bar);
    std::vector<RowButton> buttons;
    for (const BarButtonSpec& s : specs) {
        if (s.button == BarButton::Dismiss)
            buttons.push_back({true, "x", "Dismiss", false});
        else
            buttons.push_back({false, s.label, {}, s.primary});
    }
    const float width = ImGui::CalcItemWidth();
    const auto clicked = bar_row(ui, palette, width, buttons, [&](float w) {
        message_in_width(ui, bar.icon, bar.icon_tint, bar.message, palette, w);
    });
    if (clicked) press_notice_button(bar, specs[*clicked].button);
}

void show_signature_bar(Context& ui, const ThemePalette& palette, SignatureBar& bar) {
    const RowButton buttons[] = {{false, i18n::tr_noop("Signature panel"), {}, false}};
    const float width = ImGui::CalcItemWidth();
    if (bar_row(ui, palette, width, buttons,
                [&](float w) { message_in_width(ui, bar.icon, bar.icon_tint, bar.message, palette, w); }))
        bar.panel_requested = true;
}

void file_changed_bar(Context& ui, const ThemePalette& palette, bool& dismiss, bool& reload) {
    const RowButton buttons[] = {{true, "x", i18n::tr_noop("Dismiss"), false}, {false, i18n::tr_noop("Reload"), {}, false}};
    const float width = ImGui::CalcItemWidth();
    const auto clicked = bar_row(ui, palette, width, buttons, [&](float w) {
        message_in_width(ui, "rotate-cw", role(palette, Role::StrongAccent),
                         tr("This file changed on disk. Reload it to see the new version; your unsaved changes will "
                            "be lost."),
                         palette, w);
    });
    if (clicked == 0u) dismiss = true;
    if (clicked == 1u) reload = true;
}

void encryption_scope_option(Context& ctx, std::uint8_t& scope, bool available) {
    ImGui::BeginDisabled(!available);
    if (themed_radio(ctx, std::string(tr("All document contents except metadata")).c_str(), scope == 0)) scope = 0;
    ImGui::EndDisabled();
}

void watermark_text_row(Context&, std::string& text, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(tr("Text")).c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kWatermarkFieldWidth);
    ImGui::PushOverrideID(id_of("wm-text"));
    ImGui::InputTextWithHint("##wm-text", std::string(tr("CONFIDENTIAL")).c_str(), &text);
    ImGui::PopID();
    ImGui::EndDisabled();
}

}  // namespace zantorel::gui::canvas
