#include "zantorel/gui/links/dialog_view.hpp"

#include <array>
#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/caption_rows.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::links {

namespace {

bool radio(Context& ctx, std::string_view text, bool active) {
    const std::string shown(i18n::tr(text));
    const bool clicked = themed_radio(ctx, shown.c_str(), active);
    report_widget(ctx, last_item_response(), WidgetRole::RadioButton, shown, active);
    return clicked;
}

void appearance_grid(Context& ctx, LinkDialogState& s) {
    annot::LinkStyle& style = s.style;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
    if (!ImGui::BeginTable("link-appearance", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return;
    }
    grid_row_label(ctx, "Link Type:");
    std::uint8_t visible = style.border ? 1 : 0;
    static constexpr std::array<Choice, 2> kTypes{
        {{1, i18n::tr_noop("Visible Rectangle")}, {0, i18n::tr_noop("Invisible Rectangle")}}};
    choice_combo(ctx, "link-type", visible, kTypes, 200);
    style.border = visible == 1;
    grid_row_label(ctx, "Highlight Style:");
    std::uint8_t highlight = static_cast<std::uint8_t>(style.highlight);
    static constexpr std::array<Choice, 4> kHighlights{{{0, i18n::tr_noop("None")},
                                                        {1, i18n::tr_noop("Invert")},
                                                        {2, i18n::tr_noop("Outline")},
                                                        {3, i18n::tr_noop("Inset")}}};
    choice_combo(ctx, "link-hl", highlight, kHighlights, 200);
    style.highlight = static_cast<annot::LinkHighlight>(highlight);
    if (style.border) {
        grid_row_label(ctx, "Line Thickness:");
        std::uint8_t width = style.width <= 1 ? 1 : style.width <= 2 ? 2 : 3;
        static constexpr std::array<Choice, 3> kWidths{
            {{1, i18n::tr_noop("Thin")}, {2, i18n::tr_noop("Medium")}, {3, i18n::tr_noop("Thick")}}};
        const std::uint8_t before = width;
        choice_combo(ctx, "link-w", width, kWidths, 200);
        if (width != before) style.width = width;
        grid_row_label(ctx, "Line Style:");
        std::uint8_t line = style.dashed ? 1 : style.underline ? 2 : 0;
        static constexpr std::array<Choice, 3> kLines{
            {{0, i18n::tr_noop("Solid")}, {1, i18n::tr_noop("Dashed")}, {2, i18n::tr_noop("Underline")}}};
        const std::uint8_t line_before = line;
        choice_combo(ctx, "link-s", line, kLines, 200);
        if (line != line_before) {
            style.dashed = line == 1;
            style.underline = line == 2;
        }
        grid_row_label(ctx, "Color:");
        const annot::Rgb& c = style.colour;
        if (const std::optional<RgbColour> picked = colour_picker_button(ctx, "link-colour", RgbColour{c.r, c.g, c.b}))
            style.colour = annot::Rgb{(*picked)[0], (*picked)[1], (*picked)[2]};
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

void action_rows(Context& ctx, LinkDialogState& s, std::uint64_t page_count) {
    if (s.keep_action) {
        painted_label(ctx, i18n::tr("The existing action will be preserved."), FontId{13},
                  colour(palette_or_light(ctx), Swatch::Text));
        return;
    }
    if (radio(ctx, "Open a web page", s.web_mode)) s.web_mode = true;
    ImGui::BeginDisabled(!s.web_mode);
    link_address_field(ctx, s.web_address);
    ImGui::EndDisabled();
    if (radio(ctx, "Go to a page view", !s.web_mode)) s.web_mode = false;
    ImGui::BeginDisabled(s.web_mode);
    link_page_field(ctx, s.target_page, page_count);
    ImGui::EndDisabled();
}

}  // namespace

DialogClicks link_dialog_card(Context& ctx, LinkDialogState& state, std::uint64_t page_count) {
    DialogClicks clicks;
    clicks.card = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        const ThemePalette p = palette_or_light(ctx);
        ImGui::Dummy(ImVec2(460, 0));
        painted_label(ctx, i18n::tr(state.existing ? "Link Properties" : "Create Link"), semibold_font(18), colour(p, Swatch::Text));
        vertical_space(8);
        hint_text(ctx, "Link Appearance");
        appearance_grid(ctx, state);
        vertical_space(8);
        hint_text(ctx, "Link Action");
        action_rows(ctx, state, page_count);
        const bool valid = link_dialog_valid(state);
        if (!valid) painted_label(ctx, i18n::tr("Type the web address."), FontId{12}, colour(p, Swatch::TextSecondary));
        vertical_space(12);
        const RowClicks row = button_row(ctx, "OK", valid);
        clicks.ok = row.primary && valid;
        clicks.cancel = row.cancel;
    });
    return clicks;
}

}  // namespace zantorel::gui::links
