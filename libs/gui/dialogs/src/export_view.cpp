#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/dialogs/export_options.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::dialogs {

namespace {

constexpr float kComboWidth = 200;

void heading(Context& ctx, std::string_view text, float size) {
    painted_label(ctx, text, semibold_font(size), colour(palette_or_light(ctx), Swatch::Text));
}

void row_label(Context& ctx, std::string_view english) {
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, i18n::tr(english));
    ImGui::SameLine();
}

// A note (translated) in the palette's muted text colour.
void note(Context& ctx, std::string_view text) {
    wrapped_label(text, colour(palette_or_light(ctx), Swatch::TextMuted));
    report_last_item(ctx, WidgetRole::Label, text);
}

void resolution_row(Context& ctx, ExportOptions& o) {
    row_label(ctx, "Resolution");
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kExportDpiChoices.size(); ++i) {
        entries.push_back(export_dpi_text(kExportDpiChoices[i]));
        if (kExportDpiChoices[i] == o.dpi) current = i;
    }
    if (auto picked = text_combo(ctx, "export-dpi", export_dpi_text(o.dpi), entries, current, kComboWidth))
        o.dpi = kExportDpiChoices[*picked];
}

void format_row(Context& ctx, ExportOptions& o) {
    row_label(ctx, "Format");
    std::vector<std::string> entries;
    for (ImageKind kind : kImageKinds) entries.emplace_back(image_kind_name(kind));
    const auto current = static_cast<std::size_t>(o.format.kind);
    if (auto picked = text_combo(ctx, "export-format", image_kind_name(o.format.kind), entries, current, kComboWidth))
        o.format = chosen_format(o.format, kImageKinds[*picked]);
    if (o.format.kind != ImageKind::Jpeg) return;
    ImGui::SameLine();
    row_label(ctx, "Quality");
    int quality = o.format.quality;
    ImGui::SetNextItemWidth(160);
    if (ImGui::SliderInt("##export-quality", &quality, kMinJpegQuality, kMaxJpegQuality, "%d",
                         ImGuiSliderFlags_AlwaysClamp))
        o.format.quality = static_cast<std::uint8_t>(std::clamp<int>(quality, kMinJpegQuality, kMaxJpegQuality));
    report_last_item(ctx, WidgetRole::Slider, "export-quality", true, std::nullopt, o.format.quality);
}

void minimum_row(Context& ctx, ExportOptions& o) {
    row_label(ctx, "Exclude images smaller than");
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kMinImageChoices.size(); ++i) {
        entries.push_back(min_image_text(kMinImageChoices[i]));
        if (kMinImageChoices[i] == o.min_image_size) current = i;
    }
    if (auto picked = text_combo(ctx, "export-min", min_image_text(o.min_image_size), entries, current, kComboWidth))
        o.min_image_size = kMinImageChoices[*picked];
}

void mode_rows(Context& ctx, ExportOptions& o, settings::ExportKind mode) {
    switch (mode) {
        case settings::ExportKind::Image:
            resolution_row(ctx, o);
            format_row(ctx, o);
            note(ctx, i18n::fill_placeholders(i18n::tr("One {f} file per page, named after the document."),
                                              {{"f", std::string(image_kind_name(o.format.kind))}}));
            return;
        case settings::ExportKind::Text:
            note(ctx, i18n::tr("Plain text in reading order; pages are separated by form feeds."));
            return;
        case settings::ExportKind::AllImages:
            minimum_row(ctx, o);
            note(ctx, i18n::tr("Each image once, named after the document and page. JPEG images are saved unchanged; "
                               "others as PNG."));
            return;
    }
}

}  // namespace

ExportDialogAnswer export_dialog_body(Context& ctx, ExportOptions& options, settings::ExportKind mode,
                                      std::uint64_t page_count) {
    heading(ctx, i18n::tr(export_title(mode)), 18);
    vertical_space(8);
    mode_rows(ctx, options, mode);
    vertical_space(6);
    heading(ctx, i18n::tr("Pages"), 12.5f);
    page_range_row(ctx, options.pages, page_count);
    vertical_space(12);
    ExportDialogAnswer answer;
    const bool any = !page_range_list(options.pages, page_count).empty();
    answer.export_pressed = action_button(ctx, i18n::tr("Export"), true, any).clicked && any;
    ImGui::SameLine();
    answer.cancel = action_button(ctx, i18n::tr("Cancel"), false).clicked;
    return answer;
}

}  // namespace zantorel::gui::dialogs
