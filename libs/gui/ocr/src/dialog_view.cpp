#include "zantorel/gui/ocr/dialog.hpp"

#include <algorithm>
#include <array>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/framed_section.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::ocr {

namespace {

constexpr std::array<std::uint32_t, 4> kDpiChoices{600, 300, 150, 72};
constexpr float kComboWidth = 220;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

void heading(Context& ctx, std::string_view text, float size) {
    painted_label(ctx, text, semibold_font(size), colour(palette_or_light(ctx), Swatch::Text));
}

// A caption and a frame around what `body` draws, outlined in the separator colour.
template <class Body>
void section(Context& ctx, std::string_view caption, Body&& body) {
    framed_section(ctx, tr_text(caption), body, true);
}

void page_drag(Context& ctx, const char* id, std::uint64_t& value, std::uint64_t pages, bool enabled) {
    const std::uint64_t min = 1, max = std::max<std::uint64_t>(pages, 1);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(70);
    ImGui::DragScalar(id, ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    value = std::clamp(value, min, max);
    report_last_item(ctx, WidgetRole::Slider, id + 2, enabled, std::nullopt, static_cast<double>(value));
}

void ocr_page_range_row(Context& ctx, OcrSettings& s, std::uint64_t pages) {
    if (radio_button(ctx, tr_text("From"), s.page_choice == OcrPageChoice::Range)) s.page_choice = OcrPageChoice::Range;
    const bool range = s.page_choice == OcrPageChoice::Range;
    ImGui::SameLine();
    page_drag(ctx, "##ocr-from", s.from, pages, range);
    ImGui::SameLine();
    toolkit_label(ctx, tr_text("to"));
    ImGui::SameLine();
    page_drag(ctx, "##ocr-to", s.to, pages, range);
}

void ocr_pages_section(Context& ctx, OcrSettings& s, std::uint64_t pages) {
    section(ctx, "Pages", [&] {
        if (radio_button(ctx, tr_text("All pages"), s.page_choice == OcrPageChoice::AllPages))
            s.page_choice = OcrPageChoice::AllPages;
        if (radio_button(ctx, tr_text("Current page"), s.page_choice == OcrPageChoice::CurrentPage))
            s.page_choice = OcrPageChoice::CurrentPage;
        ocr_page_range_row(ctx, s, pages);
    });
}

// A row of the settings grid: the label, then its control at the column's start.
void grid_label(Context& ctx, std::string_view label, float column) {
    const float row_start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, label);
    ImGui::SameLine(row_start + column);
}

// The language list holds English alone.
void ocr_language_list(Context& ctx, OcrSettings& s) {
    const std::vector<std::string> entries{tr_text("English")};
    const std::optional<std::size_t> current = s.language == "en" ? std::optional<std::size_t>(0) : std::nullopt;
    if (text_combo(ctx, "ocr-language", entries[0], entries, current, kComboWidth)) s.language = "en";
}

// One fixed output kind, always the chosen one.
void ocr_output_list(Context& ctx) {
    const std::vector<std::string> entries{tr_text("Searchable Image (Exact)")};
    text_combo(ctx, "ocr-output", entries[0], entries, 0, kComboWidth);
    tooltip_on_hover(ctx, last_item_response(),
                     i18n::tr("Adds invisible text over each word; the page image is not changed"));
}

void ocr_dpi_list(Context& ctx, OcrSettings& s) {
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kDpiChoices.size(); ++i) {
        entries.push_back(dpi_text(kDpiChoices[i]));
        if (kDpiChoices[i] == s.dpi) current = i;
    }
    if (auto picked = text_combo(ctx, "ocr-dpi", dpi_text(s.dpi), entries, current, kComboWidth))
        s.dpi = kDpiChoices[*picked];
}

// Two columns 12 points apart, rows 8 points apart.
void ocr_settings_grid(Context& ctx, OcrSettings& s) {
    const std::string labels[] = {tr_text("Document language"), tr_text("Output"), tr_text("Downsample to")};
    float column = 0;
    for (const std::string& label : labels) column = std::max(column, ImGui::CalcTextSize(label.c_str()).x);
    column += 12;
    ImGui::PushID("ocr-settings");
    grid_label(ctx, labels[0], column);
    ocr_language_list(ctx, s);
    vertical_space(8);
    grid_label(ctx, labels[1], column);
    ocr_output_list(ctx);
    vertical_space(8);
    grid_label(ctx, labels[2], column);
    ocr_dpi_list(ctx, s);
    ImGui::PopID();
}

void ocr_settings_section(Context& ctx, OcrSettings& s) {
    section(ctx, "Settings", [&] {
        ocr_settings_grid(ctx, s);
        vertical_space(4);
        const std::string label = tr_text("Also recognize pages that already have text");
        themed_checkbox(ctx, label.c_str(), s.also_pages_with_text);
        const Response r = last_item_response();
        report_widget(ctx, r, WidgetRole::Checkbox, label, s.also_pages_with_text);
        tooltip_on_hover(ctx, r,
                         i18n::tr("Pictures on those pages are recognized too; words already in the page's text are "
                                  "not added again"));
    });
}

// "Recognize text" and "Cancel" at the right edge.
void ocr_dialog_buttons(Context& ctx, bool models_installed, OcrDialogAnswer& answer) {
    const float width = action_button_width(ctx, i18n::tr("Recognize text")) + ImGui::GetStyle().ItemSpacing.x +
                        action_button_width(ctx, i18n::tr("Cancel"));
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    ocr_start_row(ctx, models_installed, answer.recognize, answer.cancel);
}

}  // namespace

std::span<const std::uint32_t> ocr_dpi_choices() { return kDpiChoices; }

std::string dpi_text(std::uint32_t dpi) { return std::to_string(dpi) + " dpi"; }

OcrDialogAnswer recognize_text_dialog(Context& ctx, OcrSettings& settings, std::uint64_t page_count,
                                      bool models_installed) {
    const std::uint64_t pages = std::max<std::uint64_t>(page_count, 1);
    repair_range(settings, pages);
    heading(ctx, tr_text("Recognize Text"), 18);
    vertical_space(8);
    ocr_pages_section(ctx, settings, pages);
    ocr_settings_section(ctx, settings);
    if (!models_installed) {
        wrapped_label(i18n::tr("Text recognition isn't installed: its model files are missing. Reinstall Zantorel, "
                               "or set ZANTOREL_MODELS to the folder that holds them."),
                      colour(palette_or_light(ctx), Swatch::TextSecondary));
        report_last_item(ctx, WidgetRole::Label, i18n::tr("Text recognition isn't installed: its model files are "
                                                          "missing. Reinstall Zantorel, or set ZANTOREL_MODELS to "
                                                          "the folder that holds them."));
        vertical_space(6);
    }
    vertical_space(6);
    OcrDialogAnswer answer;
    ocr_dialog_buttons(ctx, models_installed, answer);
    return answer;
}

}  // namespace zantorel::gui::ocr
