// The field properties dialog's frame drawn with the toolkit.
#include <imgui.h>

#include "view_pieces.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/pieces.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

void gap(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void muted(Context& ctx, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(palette_or_light(ctx), Swatch::TextSecondary)));
    ImGui::PushTextWrapPos(0);
    dialog_pieces::label(ctx, text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

}  // namespace

FieldDialogAnswer field_properties_window(Context& ctx, FieldPropertiesDialog& dialog) {
    FieldDialogAnswer answer;
    ImGui::Dummy(ImVec2(600, 0));
    const std::string_view title = i18n::tr(field_dialog_title(dialog.kind));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 extent = measure(ctx, semibold_font(18), title);
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), Vec2{at.x, at.y}, semibold_font(18),
               colour(palette_or_light(ctx), Swatch::Text), title);
    gap(6);
    bool first = true;
    for (const FieldTabEntry& t : field_properties_tabs(dialog.kind)) {
        if (!first) ImGui::SameLine();
        first = false;
        if (selectable_tab(ctx, i18n::tr(t.label), dialog.tab == t.tab).clicked) dialog.tab = t.tab;
    }
    ImGui::Separator();
    gap(6);
    const bool locked = dialog.locked_notice();
    if (locked) muted(ctx, i18n::tr("This field is locked. Unlock it to change its properties."));
    ImGui::BeginDisabled(locked);
    muted(ctx, engine::not_available_text("Editing this tab"));
    ImGui::EndDisabled();
    gap(8);
    const std::string locked_label(i18n::tr("Locked"));
    ImGui::Checkbox(locked_label.c_str(), &dialog.values.locked);
    gap(6);
    bool close = false;
    confirm_close_row(ctx, i18n::tr("OK"), true, answer.apply, close);
    answer.cancel = close && !answer.apply;
    return answer;
}

}  // namespace zantorel::gui
