#include "zantorel/gui/widgets/caption_rows.hpp"

#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

void grid_row_label(Context& ctx, std::string_view english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    const std::string shown(i18n::tr(english));
    ImGui::TextUnformatted(shown.c_str());
    Response r = last_item_response();
    r.id = ImGui::GetID(shown.c_str());  // a text has no id of its own
    report_widget(ctx, r, WidgetRole::Label, shown);
    ImGui::TableNextColumn();
}

}  // namespace zantorel::gui
