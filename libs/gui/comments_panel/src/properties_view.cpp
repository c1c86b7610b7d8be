#include <algorithm>
#include <array>
#include <string>

#include <imgui.h>

#include "zantorel/gui/comments_panel/properties.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/caption_rows.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/choice_box.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::comments_panel {

namespace {

// The shared colour picker behind a swatch; a picked colour replaces `c`.
void colour_row(Context& ctx, std::string_view name, annot::Rgb& c) {
    if (const std::optional<RgbColour> picked = colour_picker_button(ctx, name, RgbColour{c.r, c.g, c.b}))
        c = annot::Rgb{(*picked)[0], (*picked)[1], (*picked)[2]};
}

void line_ending_row(Context& ctx, std::vector<annot::LineEnding>& ends) {
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::string id = "##line-ending" + std::to_string(i);
        const std::string shown(i18n::tr(line_ending_label(static_cast<std::uint8_t>(ends[i]))));
        if (i > 0) ImGui::SameLine();
        ImGui::SetNextItemWidth(188);
        if (ImGui::BeginCombo(id.c_str(), shown.c_str())) {
            for (std::uint8_t v = 0; v < annot::kLineEndings; ++v) {
                const std::string label(i18n::tr(line_ending_label(v)));
                if (ImGui::Selectable(label.c_str(), static_cast<std::uint8_t>(ends[i]) == v))
                    ends[i] = static_cast<annot::LineEnding>(v);
            }
            ImGui::EndCombo();
        }
        report_widget(ctx, last_item_response(), WidgetRole::ComboBox, id.substr(2));
    }
}

void comment_appearance_rows(Context& ctx, CommentPropertiesState& s) {
    CommentProperties& w = s.working;
    if (w.icon) {
        grid_row_label(ctx, "Icon");
        const std::string shown(annot::name(*w.icon));
        ImGui::SetNextItemWidth(188);
        if (ImGui::BeginCombo("##note-icon", shown.c_str())) {
            for (std::uint8_t v = 0; v <= static_cast<std::uint8_t>(annot::NoteIcon::Paragraph); ++v) {
                const auto icon = static_cast<annot::NoteIcon>(v);
                const std::string label(annot::name(icon));
                if (ImGui::Selectable(label.c_str(), icon == *w.icon)) w.icon = icon;
            }
            ImGui::EndCombo();
        }
        report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "note-icon");
    }
    grid_row_label(ctx, "Colour");
    annot::Rgb colour = w.colour.value_or(annot::Rgb{0, 0, 0});
    const annot::Rgb before = colour;
    colour_row(ctx, "comment-colour", colour);
    if (colour != before) w.colour = colour;
    if (s.takes_fill) {
        grid_row_label(ctx, "Fill colour");
        ImGui::PushID("fill-picker");
        bool none = !w.fill;
        const std::string no_fill(i18n::tr("No fill"));
        if (themed_checkbox(ctx, no_fill.c_str(), none)) w.fill = none ? std::nullopt : std::optional(annot::Rgb{1, 1, 1});
        report_widget(ctx, last_item_response(), WidgetRole::Checkbox, no_fill, none);
        if (w.fill) {
            ImGui::SameLine();
            colour_row(ctx, "fill-colour", *w.fill);
        }
        ImGui::PopID();
    }
    grid_row_label(ctx, "Opacity");
    int percent = static_cast<int>(std::lround(std::clamp(w.opacity, 0.0, 1.0) * 100));
    ImGui::SetNextItemWidth(188);
    if (ImGui::SliderInt("##opacity", &percent, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp)) w.opacity = percent / 100.0;
    report_widget(ctx, last_item_response(), WidgetRole::Slider, "opacity", std::nullopt, percent);
    if (w.width) {
        grid_row_label(ctx, "Thickness");
        float width = static_cast<float>(*w.width);
        ImGui::SetNextItemWidth(188);
        if (ImGui::SliderFloat("##thickness", &width, 0.5f, 12.0f, "%.1f pt", ImGuiSliderFlags_AlwaysClamp))
            w.width = std::round(width * 2) / 2;
        report_widget(ctx, last_item_response(), WidgetRole::Slider, "thickness", std::nullopt, *w.width);
    }
    if (w.line_endings) {
        grid_row_label(ctx, "Line ending");
        line_ending_row(ctx, *w.line_endings);
    }
}

void text_field(Context& ctx, const char* id, std::string& text) {
    ImGui::SetNextItemWidth(260);
    ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize, resize_string_callback,
                     &text);
    report_text_field(ctx, ImGui::GetID(id), true, text, {}, false);
}

void comment_general_rows(Context& ctx, CommentPropertiesState& s, const std::optional<std::string>& modified) {
    grid_row_label(ctx, "Author");
    text_field(ctx, "##comment-author", s.working.author);
    grid_row_label(ctx, "Subject");
    text_field(ctx, "##comment-subject", s.working.subject);
    grid_row_label(ctx, "Modified");
    const std::string shown = modified ? *modified : std::string("\xE2\x80\x94");
    ImGui::TextUnformatted(shown.c_str());
}

}  // namespace

PropertiesClicks comment_properties_card(Context& ctx, CommentPropertiesState& state, PropertiesTab& tab,
                                         std::string_view kind, const std::optional<std::string>& modified,
                                         std::span<const std::string> history) {
    PropertiesClicks clicks;
    clicks.card = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        const ThemePalette p = palette_or_light(ctx);
        ImGui::Dummy(ImVec2(420, 0));
        const std::string heading =
            i18n::fill_placeholders(i18n::tr("{kind} Properties"), {{"kind", i18n::tr(kind)}});
        painted_label(ctx, heading, semibold_font(18), colour(p, Swatch::Text));
        vertical_space(6);
        constexpr std::array<std::pair<PropertiesTab, std::string_view>, 3> kTabs{{
            {PropertiesTab::Appearance, i18n::tr_noop("Appearance")},
            {PropertiesTab::General, i18n::tr_noop("General")},
            {PropertiesTab::ReviewHistory, i18n::tr_noop("Review History")},
        }};
        for (std::size_t i = 0; i < kTabs.size(); ++i) {
            if (i > 0) ImGui::SameLine(0, 0);
            if (selectable_tab(ctx, i18n::tr(kTabs[i].second), tab == kTabs[i].first).clicked) tab = kTabs[i].first;
        }
        ImGui::Separator();
        vertical_space(6);
        if (tab == PropertiesTab::Appearance) {
            if (!state.appearance_editable)
                painted_label(ctx, i18n::tr("This comment's appearance can't be changed yet."), FontId{12.5f},
                          colour(p, Swatch::TextMuted));
            ImGui::BeginDisabled(!state.appearance_editable);
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
            if (ImGui::BeginTable("comment-props", 2, ImGuiTableFlags_SizingFixedFit)) {
                comment_appearance_rows(ctx, state);
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
            ImGui::EndDisabled();
        } else if (tab == PropertiesTab::General) {
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
            if (ImGui::BeginTable("comment-general", 2, ImGuiTableFlags_SizingFixedFit)) {
                comment_general_rows(ctx, state, modified);
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
        } else if (history.empty()) {
            painted_label(ctx, i18n::tr("No status has been set."), FontId{12.5f}, colour(p, Swatch::TextMuted));
        } else {
            for (const std::string& line : history) painted_label(ctx, line, FontId{12.5f}, colour(p, Swatch::Text));
        }
        vertical_space(12);
        const std::string locked(i18n::tr("Locked"));
        themed_checkbox(ctx, locked.c_str(), state.working.locked);
        report_widget(ctx, last_item_response(), WidgetRole::Checkbox, locked, state.working.locked);
        ok_cancel_row(ctx, clicks.ok, clicks.cancel);
    });
    return clicks;
}

}  // namespace zantorel::gui::comments_panel
