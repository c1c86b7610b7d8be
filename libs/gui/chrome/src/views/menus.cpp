// The main menu: the catalogue's command menus with "Open Recent", and the View menu with
// the active tab's zoom, navigation and page display, the display themes and the side
// panels.
#include <imgui.h>

#include "bars.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/chrome/context_items.hpp"
#include "zantorel/gui/chrome/menus.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::chrome {

namespace {

// A submenu's entry with its contents; the entry is described to the accessibility tree
// like the command entries. Once the submenu's own window has ended, the toolkit's last
// item is the entry again.
template <class Contents>
void submenu(Context& ctx, const std::string& label, Contents contents) {
    ctx.note_text(label);
    if (ImGui::BeginMenu(label.c_str())) {
        contents();
        ImGui::EndMenu();
    }
    report_last_item(ctx, WidgetRole::Button, label);
}

void command_menu(Context& ctx, const ChromeView& view, std::string_view group, ChromeActions& actions) {
    for (const MenuItem& item : command_menu_items(view.commands, group, !view.recent.empty())) {
        if (item.kind == MenuItem::Kind::RecentFiles) {
            if (!item.enabled) {
                menu_item_with_shortcut(ctx, item.label, "", false);
                continue;
            }
            submenu(ctx, item.label, [&] {
                // Each entry shows its name, with the path as its id and its tooltip.
                for (const settings::RecentFile& file : view.recent) {
                    ImGui::PushID(file.path.c_str());
                    // A file's name may hold characters the atlas lacks: noted, they are baked.
                    ctx.note_text(file.name);
                    if (ImGui::MenuItem(file.name.c_str())) actions.push_back(OpenRecentFile{file.path});
                    if (ImGui::IsItemHovered()) {
                        ctx.note_text(file.path);
                        ImGui::SetTooltip("%s", file.path.c_str());
                    }
                    ImGui::PopID();
                }
                ImGui::Separator();
                if (ImGui::MenuItem(std::string(tr("Clear Recent Files")).c_str()))
                    actions.push_back(RunCommand{"file.clear_recent"});
            });
            continue;
        }
        if (menu_item_with_shortcut(ctx, item.label, item.shortcut, item.enabled)) {
            ImGui::CloseCurrentPopup();
            actions.push_back(RunCommand{std::string(item.command->id)});
        }
    }
}

void display_theme_entries(const ChromeView& view, ChromeActions& actions) {
    for (const ThemeEntry& entry : kThemeEntries) {
        if (ImGui::MenuItem(std::string(tr(entry.label)).c_str(), nullptr, view.theme == entry.choice)) {
            ImGui::CloseCurrentPopup();
            actions.push_back(RunCommand{std::string(entry.command)});
        }
    }
    ImGui::Separator();
    if (ImGui::MenuItem(std::string(tr("Appearance settings\u2026")).c_str())) {
        ImGui::CloseCurrentPopup();
        actions.push_back(ShowDialog{settings::Dialog::Preferences});
    }
}

void side_panels_menu(const ChromeView& view, ChromeActions& actions) {
    for (const auto& [panel, title] : kSidePanels) {
        if (ImGui::MenuItem(std::string(tr(title)).c_str(), nullptr, view.dock && view.dock->docking_right == panel))
            actions.push_back(ShowSidePanel{panel});
    }
}

void view_menu(Context& ctx, const ChromeView& view, Color32 heading, ChromeActions& actions) {
    if (const canvas::DocumentTab* active = view.active()) {
        const canvas::DocumentTab& tab = *active;
        auto heading_text = [&](std::string_view text) {
            ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(heading));
            ImGui::TextUnformatted(std::string(tr(text)).c_str());
            ImGui::PopStyleColor();
        };
        auto entry = [&](std::string_view label, const std::string& keys, bool enabled = true) {
            return menu_item_with_shortcut(ctx, tr(label), keys, enabled);
        };
        auto change = [&](ViewChange c) { actions.push_back(ChangeView{tab.doc_id, c}); };
        heading_text("Zoom");
        if (entry("Actual size", shortcut_text("1"))) change(ViewChange::ActualSize);
        if (entry("Zoom to page level", shortcut_text("0"))) change(ViewChange::FitPage);
        if (entry("Fit to width", shortcut_text("2"))) change(ViewChange::FitWidth);
        if (entry("Fit to height", "")) change(ViewChange::FitHeight);
        const engine::Command* fit_visible = engine::find_command("view.fit_visible");
        const std::string fit_keys =
            fit_visible && fit_visible->shortcut ? commands::translated_label(*fit_visible->shortcut) : std::string();
        if (entry("Fit visible", fit_keys)) {
            ImGui::CloseCurrentPopup();
            actions.push_back(RunCommand{"view.fit_visible"});
            return;
        }
        if (entry("Zoom in", shortcut_text("+"))) change(ViewChange::ZoomIn);
        if (entry("Zoom out", shortcut_text("\u2212"))) change(ViewChange::ZoomOut);
        if (entry("Rotate view clockwise", shortcut_text("+", true))) change(ViewChange::RotateClockwise);
        if (entry("Rotate view counterclockwise", shortcut_text("\u2212", true))) change(ViewChange::RotateCounterclockwise);
        ImGui::Separator();
        heading_text("Page navigation");
        if (entry("Previous view", shortcut_text("["), !tab.back.empty())) change(ViewChange::PreviousView);
        if (entry("Next view", shortcut_text("]"), !tab.forward.empty())) change(ViewChange::NextView);
        ImGui::Separator();
        if (std::optional<std::string_view> chosen = page_display_section(ctx, tab))
            actions.push_back(RunCommand{std::string(*chosen)});
        ImGui::Separator();
    }
    command_menu(ctx, view, "View", actions);
    submenu(ctx, std::string(tr("Display theme")), [&] { display_theme_entries(view, actions); });
    submenu(ctx, std::string(tr("Side panels")), [&] { side_panels_menu(view, actions); });
}

}  // namespace

std::string shortcut_text(std::string_view key, bool shift) {
    engine::Shortcut s;
    s.key = key;  // the callers pass literals: the shortcut only views them
    s.command = true;
    s.shift = shift;
    return commands::translated_label(s);
}

std::optional<std::string_view> page_display_section(Context& ctx, const canvas::DocumentTab& tab) {
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(col(p, Swatch::TextMuted)));
    ImGui::TextUnformatted(std::string(tr("Page display")).c_str());
    ImGui::PopStyleColor();
    std::optional<std::string_view> layout_choice, continuous_choice, cover_choice;
    if (ImGui::MenuItem(std::string(tr("Single page")).c_str(), nullptr, tab.layout == canvas::PageLayout::Single))
        layout_choice = "view.layout.single";
    if (ImGui::MenuItem(std::string(tr("Two-page view")).c_str(), nullptr, tab.layout == canvas::PageLayout::TwoUp))
        layout_choice = "view.layout.two_up";
    ImGui::Separator();
    bool continuous = tab.continuous;
    if (themed_checkbox(ctx, std::string(tr("Continuous scrolling")).c_str(), continuous)) continuous_choice = "view.continuous";
    bool cover = tab.cover;
    ImGui::BeginDisabled(tab.layout != canvas::PageLayout::TwoUp);
    if (themed_checkbox(ctx, std::string(tr("Show cover page in two-page view")).c_str(), cover))
        cover_choice = "view.layout.cover";
    ImGui::EndDisabled();
    std::optional<std::string_view> chosen = cover_choice ? cover_choice : continuous_choice ? continuous_choice
                                                                                             : layout_choice;
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

void main_menu(Context& ctx, const ChromeView& view, Color32 heading, ChromeActions& actions) {
    ImGui::Dummy(ImVec2(230, 0));
    for (std::string_view group : kMenuGroups) {
        submenu(ctx, std::string(tr(group)), [&] {
            if (group == "View")
                view_menu(ctx, view, heading, actions);
            else
                command_menu(ctx, view, group, actions);
        });
    }
}

bool menu_action_entry(Context& ctx, std::string_view label, bool enabled) {
    const bool clicked = menu_item_with_shortcut(ctx, i18n::tr_string(label), {}, enabled);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

}  // namespace zantorel::gui::chrome
