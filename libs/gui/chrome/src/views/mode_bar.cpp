// The mode bar: the Menu button with the main menu, the mode tabs, the search field that
// opens the palette, and the active document's print, save and properties buttons.
#include <imgui.h>

#include <array>

#include "bars.hpp"
#include "zantorel/gui/chrome/menus.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::chrome {

void mode_bar(Context& ctx, Rect& area, const ChromeView& view, ChromeActions& actions) {
    const ThemePalette p = palette_or_light(ctx);
    const Rect bar{area.min, {area.max.x, area.min.y + kModeBarHeight}};
    area.min.y = bar.max.y;
    bar_window("mode_bar", bar, col(p, Swatch::Panel), ImVec2(10, 0), [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddLine(ImVec2(bar.min.x, bar.max.y - 0.5f), ImVec2(bar.max.x, bar.max.y - 0.5f),
                      to_toolkit(col(p, Swatch::Separator)));
        float x = bar.min.x + 10;
        const float mid = (bar.min.y + bar.max.y) / 2;
        ImGui::SetCursorScreenPos(ImVec2(x, mid - 15));
        const Response menu = icon_label_button(ctx, "panel-left", tr("Menu"), 30);
        if (menu.clicked) ImGui::OpenPopup("main_menu");
        ImGui::SetNextWindowPos(ImVec2(menu.rect.min.x, menu.rect.max.y));
        if (ImGui::BeginPopup("main_menu")) {
            main_menu(ctx, view, col(p, Swatch::TextMuted), actions);
            ImGui::EndPopup();
        }
        x = menu.rect.max.x + 6;
        list->AddLine(ImVec2(x + 0.5f, bar.min.y + 12), ImVec2(x + 0.5f, bar.max.y - 12),
                      to_toolkit(col(p, Swatch::Separator)));
        x += 10;
        const Mode mode = view.dock ? view.dock->workspace_mode : Mode::All;
        for (const ModeEntry& entry : kModes) {
            ImGui::SetCursorScreenPos(ImVec2(x, bar.min.y));
            ImGui::PushID(static_cast<int>(entry.mode));
            const Response tab = selectable_tab(ctx, tr(entry.label), mode == entry.mode);
            ImGui::PopID();
            if (tab.clicked) actions.push_back(ChooseMode{entry.mode});
            x = tab.rect.max.x + 2;
        }
        // The end group, right to left: print, save, properties, then the search field.
        float r = bar.max.x - 10;
        const bool doc = view.active_tab.has_value();
        struct DocButton {
            std::string_view icon, tip, command;
        };
        constexpr std::array<DocButton, 3> buttons{{{"printer", i18n::tr_noop("Print ({key})"), "print.dialog"},
                                                    {"save", i18n::tr_noop("Save ({key})"), "file.save"},
                                                    {"info", i18n::tr_noop("Document properties ({key})"), "file.properties"}}};
        for (const DocButton& b : buttons) {
            const std::string tip = command_hover_text(tr(b.tip), b.command);
            r -= 32;
            ImGui::SetCursorScreenPos(ImVec2(r, mid - 16));
            if (icon_button(ctx, b.icon, 32, false, tip, doc).clicked) actions.push_back(RunCommand{std::string(b.command)});
            r -= 4;
        }
        r -= 8 + 260;
        ImGui::SetCursorScreenPos(ImVec2(r, mid - 16));
        if (palette_search_field(ctx, tr("Find tools and commands"), 260).clicked) actions.push_back(OpenPalette{});
    });
}

}  // namespace zantorel::gui::chrome
