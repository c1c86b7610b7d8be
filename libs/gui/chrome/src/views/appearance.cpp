// The Appearance section and the theme previews: a view of the chrome that talks to the
// toolkit.
#include "zantorel/gui/chrome/appearance.hpp"

#include <imgui.h>

#include <cmath>
#include <string>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

namespace {

constexpr Color32 kWhite = Color32::rgb(255, 255, 255);

void fill(ImDrawList* list, float x0, float y0, float x1, float y1, Color32 c, float radius = 0) {
    list->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), to_toolkit(c), radius);
}

// One theme card: title row, preview and the appearance's option, marked while in effect;
// true when its option was chosen.
bool theme_card(Context& ctx, const ThemePalette& p, bool dark, bool in_effect) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(top_left.x + 8, top_left.y + 8));
    ImGui::BeginGroup();
    const FontId title_font = semibold_font(12.5f);
    const std::string title = i18n::tr_string(dark ? "Dark theme" : "Light theme");
    const float title_h = line_height(ctx, title_font);
    const ImVec2 title_at = ImGui::GetCursorScreenPos();
    paint_text(ctx, list, from_toolkit(title_at), title_font, colour(p, Swatch::Text), title);
    if (in_effect)
        paint_text(ctx, list, {title_at.x + measure(ctx, title_font, title).x + 8, title_at.y}, title_font,
                   colour(p, Swatch::AccentText), i18n::tr("Active"));
    ImGui::Dummy(ImVec2(width - 16, title_h));
    ImGui::Dummy(ImVec2(0, 4));
    theme_preview(ctx, dark, width - 16);
    ImGui::Dummy(ImVec2(0, 4));
    const bool chosen = radio_button(ctx, i18n::tr(dark ? "Dark gray" : "Light gray"), in_effect);
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::EndGroup();
    const ImVec2 bottom_right(top_left.x + width, ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(top_left, bottom_right, to_toolkit(colour(p, Swatch::Surface)), 6);
    list->AddRect(top_left, bottom_right, to_toolkit(colour(p, in_effect ? Swatch::Accent : Swatch::Border)), 6, 0, 1);
    list->ChannelsMerge();
    return chosen;
}

}  // namespace

std::string_view appearance_mode_label(ThemePreference choice) {
    for (const AppearanceModeEntry& e : kAppearanceModes)
        if (e.choice == choice) return e.label;
    return kAppearanceModes[0].label;
}

void theme_preview(Context& ctx, bool dark, float width) {
    (void)ctx;
    const ThemePalette p = palette_for(dark);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float W = std::max(width, 0.0f), H = kThemePreviewHeight;
    const float x0 = at.x, y0 = at.y, x1 = x0 + W, y1 = y0 + H;
    ImGui::Dummy(ImVec2(W, H));
    ImDrawList* list = ImGui::GetWindowDrawList();
    auto c = [&](Swatch s) { return colour(p, s); };
    fill(list, x0, y0, x1, y1, c(Swatch::Panel), 3);
    // Title strip with a tab and a dot.
    fill(list, x0, y0, x1, y0 + 12, c(Swatch::TitleBar));
    fill(list, x0 + 6, y0 + 3, x0 + 42, y0 + 12, c(Swatch::Panel), 2);
    fill(list, x0 + 9, y0 + 6, x0 + 29, y0 + 8, c(Swatch::Text), 1);
    list->AddCircleFilled(ImVec2(x1 - 7, y0 + 6), 2.5f, to_toolkit(c(Swatch::Icon)));
    // Tool bar with eight squares, the first in the accent colour.
    fill(list, x0, y0 + 12, x1, y0 + 24, c(Swatch::Panel));
    for (int i = 0; i < 8; ++i) {
        const float sx = x0 + 8 + 9.0f * static_cast<float>(i);
        fill(list, sx, y0 + 15.5f, sx + 5, y0 + 20.5f, i == 0 ? c(Swatch::Accent) : c(Swatch::Icon), 1);
    }
    const float top = y0 + 25;
    // Left column with three page thumbnails, the middle one selected.
    const float left_w = std::round(0.16f * W);
    fill(list, x0, top, x0 + left_w, y1, c(Swatch::Panel));
    for (int i = 0; i < 3; ++i) {
        const float ty = top + 6 + 26.0f * static_cast<float>(i);
        const float tx0 = x0 + left_w * 0.25f, tx1 = x0 + left_w * 0.75f;
        if (i == 1) fill(list, tx0 - 2, ty - 2, tx1 + 2, ty + 22, c(Swatch::Selected), 2);
        fill(list, tx0, ty, tx1, ty + 20, kWhite);
        list->AddRect(ImVec2(tx0, ty), ImVec2(tx1, ty + 20), to_toolkit(c(Swatch::Border)), 0, 0, 0.5f);
    }
    // Right column with a heading and four lines.
    const float right_w = std::round(0.22f * W);
    const float rx = x1 - right_w;
    fill(list, rx, top, x1, y1, c(Swatch::Panel));
    fill(list, rx + 5, top + 5, rx + 5 + right_w / 2, top + 7.5f, c(Swatch::Text));
    for (int i = 0; i < 4; ++i) {
        const float ly = top + 14 + 8.0f * static_cast<float>(i);
        fill(list, rx + 5, ly, rx + 5 + 0.7f * right_w, ly + 2, c(Swatch::TextSecondary));
    }
    // The document area with a page, its shadow, a title line and eight text lines.
    const float ax0 = x0 + left_w, ax1 = rx;
    fill(list, ax0, top, ax1, y1, c(Swatch::Canvas));
    const float page_h = (y1 - top) - 10, page_w = 0.77f * page_h;
    const float px = (ax0 + ax1 - page_w) / 2, py = (top + y1 - page_h) / 2;
    fill(list, px + 1, py + 1, px + page_w + 1, py + page_h + 1, c(Swatch::Shadow), 1);
    fill(list, px, py, px + page_w, py + page_h, kWhite, 1);
    fill(list, px + 6, py + 7, px + 6 + page_w / 2, py + 10, Color32::rgb(0x30, 0x30, 0x30));
    for (int i = 0; i < 8; ++i) {
        const float ly = py + 15 + 6.0f * static_cast<float>(i);
        const float length = (i % 4 == 3 ? 0.45f : 0.8f) * page_w - 6;
        fill(list, px + 6, ly, px + 6 + length, ly + 1.5f, Color32::rgb(0x60, 0x60, 0x60));
    }
}

void appearance_section(Context& ctx, ThemePreference theme, ChromeActions& actions) {
    const ThemePalette p = palette_or_light(ctx);
    if (ImFont* font = ctx.font_for(semibold_font(13))) ImGui::PushFont(font);
    ImGui::TextUnformatted(i18n::tr_string("Appearance").c_str());
    if (ctx.font_for(semibold_font(13))) ImGui::PopFont();
    // "Appearance mode" and its drop-down.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::tr_string("Appearance mode").c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (ImGui::BeginCombo("##appearance-mode", i18n::tr_string(appearance_mode_label(theme)).c_str())) {
        for (const AppearanceModeEntry& e : kAppearanceModes) {
            if (ImGui::Selectable(i18n::tr_string(e.label).c_str(), theme == e.choice))
                actions.push_back(RunCommand{std::string(e.command)});
        }
        ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 4));
    const bool dark = p.dark;
    if (ImGui::BeginTable("appearance-cards", 2)) {
        ImGui::TableNextColumn();
        if (theme_card(ctx, p, false, !dark)) actions.push_back(RunCommand{"view.theme.light"});
        ImGui::TableNextColumn();
        if (theme_card(ctx, p, true, dark)) actions.push_back(RunCommand{"view.theme.dark"});
        ImGui::EndTable();
    }
}

}  // namespace zantorel::gui::chrome
