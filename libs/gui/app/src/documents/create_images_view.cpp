// The "Create PDF from images" dialog's window: reads the dialog's state and returns
// what the user chose in the frame.
#include <imgui.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::app {

namespace {

void mode_radio(Context& ctx, std::string_view label, ImageDpiMode value, ImageDpiMode& mode) {
    const std::string l(i18n::tr(label));
    if (themed_radio(ctx, l.c_str(), mode == value)) mode = value;
    report_last_item(ctx, WidgetRole::RadioButton, l, true, mode == value);
}

}  // namespace

CreateImagesAnswer create_images_dialog(Context& ctx, const CreateImagesState& state) {
    CreateImagesAnswer answer{state.mode, state.dpi, false, false};
    toolkit_label(ctx, i18n::tr("Create PDF from images"));
    if (!state.images) {
        answer.close = true;
        return answer;
    }
    toolkit_label(ctx, i18n::fill_placeholders(i18n::tr("Selected image files: {count}"),
                                 {{"count", std::to_string(state.images->size())}}));
    ImGui::Dummy(ImVec2(0, 8));
    mode_radio(ctx, "Use image resolution", ImageDpiMode::FromImage, answer.mode);
    toolkit_label(ctx, i18n::tr("Use each image's embedded DPI; use 72 DPI when it is absent."));
    mode_radio(ctx, "Use 72 DPI (one point per pixel)", ImageDpiMode::Dpi72, answer.mode);
    mode_radio(ctx, "Use custom DPI", ImageDpiMode::CustomDpi, answer.mode);
    ImGui::BeginDisabled(answer.mode != ImageDpiMode::CustomDpi);
    const std::string format = "%.0f" + std::string(i18n::tr(" DPI"));
    ImGui::DragScalar("##images_dpi", ImGuiDataType_Double, &answer.dpi, 1.0f, &kImagesDpiMin, &kImagesDpiMax,
                      format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    report_last_item(ctx, WidgetRole::Slider, "images-dpi", answer.mode == ImageDpiMode::CustomDpi, std::nullopt,
                     answer.dpi);
    toolkit_label(ctx, i18n::tr("DPI sets the printed page size without resampling the image."));
    ImGui::Dummy(ImVec2(0, 12));
    const RowClicks clicks = dialog_buttons(ctx, "Create");
    answer.create = clicks.primary;
    answer.close = clicks.primary || clicks.cancel;
    return answer;
}

// The tool dialog's window, centred; closing it by its title bar cancels.
void draw_images_dialog(App& app, Context& ctx) {
    if (app.dialog != settings::Dialog::CreateImages) return;
    const Rect screen = ctx.input().screen_rect;
    ImGui::SetNextWindowPos(ImVec2((screen.min.x + screen.max.x) / 2, (screen.min.y + screen.max.y) / 2),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool open = true;
    const std::string title = i18n::tr_string("Create PDF from images") + "###create_images";
    CreateImagesAnswer answer{app.create_images.mode, app.create_images.dpi, false, false};
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
        answer = create_images_dialog(ctx, app.create_images);
    ImGui::End();
    if (!open) answer.close = true;
    apply_images_answer(app, answer);
}

}  // namespace zantorel::gui::app
