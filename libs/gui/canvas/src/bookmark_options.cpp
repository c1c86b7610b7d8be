#include "zantorel/gui/canvas/bookmark_options.hpp"

#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/access.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kMenuMinWidth = 200;

bool menu_entry(Context& ui, std::string_view english) {
    const std::string label(i18n::tr(english));
    const bool clicked = ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_None, ImVec2(kMenuMinWidth, 0));
    Response response = last_item_response();
    response.clicked = clicked;
    report_widget(ui, response, WidgetRole::Button, label);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

}  // namespace

bool bookmark_options_shown(bool structure_allowed, std::size_t bookmark_count) {
    return structure_allowed || bookmark_count > 0;
}

BookmarkOptionsChoice bookmark_options_menu(Context& ui, bool structure_allowed, std::size_t bookmark_count) {
    BookmarkOptionsChoice choice;
    ImGui::Dummy(ImVec2(kMenuMinWidth, 0));
    if (structure_allowed && menu_entry(ui, "New bookmarks from structure")) choice.new_from_structure = true;
    if (bookmark_count == 0) return choice;
    if (menu_entry(ui, "Expand all bookmarks")) choice.expand = BookmarkExpand::All;
    if (menu_entry(ui, "Expand top-level bookmarks")) choice.expand = BookmarkExpand::TopLevel;
    if (menu_entry(ui, "Collapse all bookmarks")) choice.expand = BookmarkExpand::Nothing;
    return choice;
}

}  // namespace zantorel::gui::canvas
