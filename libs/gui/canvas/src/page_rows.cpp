#include "page_rows.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "zantorel/gui/canvas/camera_bar.hpp"
#include "zantorel/gui/canvas/quick_bar.hpp"
#include "zantorel/gui/canvas/text_select.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr ImGuiWindowFlags kFloatingRow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                          ImGuiWindowFlags_NoNav;

std::string shortcut_text(bool shift) {
    return commands::translated_label(engine::Shortcut{"G", true, shift, false});
}

// The options as switched in the menu, when one changed.
std::optional<FindOptionsChoice> find_options_menu(Context& ctx, const FindState& find) {
    FindOptionsChoice choice{find.case_sensitive, find.whole_words};
    bool changed = themed_checkbox(ctx, std::string(tr("Whole words only")).c_str(), choice.whole_words);
    changed |= themed_checkbox(ctx, std::string(tr("Case-sensitive")).c_str(), choice.case_sensitive);
    if (!changed) return std::nullopt;
    return choice;
}

// The bar edits a copy of the query; a changed one comes back in `out`.
void show_find_bar(Context& ui, const ThemePalette& palette, const DocumentTab& tab, FindBarRequests& out) {
    const FindState& find = *tab.find;
    std::string query = find.query;
    const ImVec2 icon_at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(16, 26));
    paint_icon(ui, ImGui::GetWindowDrawList(), {from_toolkit(icon_at), from_toolkit(icon_at) + Vec2{16, 26}}, "search",
               16, role(palette, Role::MutedText));
    ImGui::SameLine();
    if (find.focus) {
        ImGui::SetKeyboardFocusHere();
        out.focus_taken = true;
    }
    ImGui::SetNextItemWidth(220);
    const bool entered = ImGui::InputTextWithHint("##find-input", std::string(tr("Find text")).c_str(), &query,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    if (query != find.query) out.query = query;
    report_text_field(ui, ImGui::GetItemID(), true, query, tr("Find text"), false);
    if (entered) {
        out.step = ImGui::GetIO().KeyShift ? FindStep::Previous : FindStep::Next;
        ImGui::SetKeyboardFocusHere(-1);
    }
    if (ImGui::IsItemDeactivated() && key_pressed(ui.input(), Key::Escape)) out.close = true;
    ImGui::SameLine();
    const std::string counter =
        find_counter_text(query, find.hits.size(), find.current, pages_searched(tab), tab.page_count);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(role(palette, Role::MutedText)));
    ImGui::PushFont(font_of(ui, {12, "proportional"}));
    toolkit_label(ui, counter);
    ImGui::PopFont();
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (icon_button(ui, "chevron-up", 26, fill_placeholders(tr("Previous ({key})"), {{"key", shortcut_text(true)}}),
                    palette))
        out.step = FindStep::Previous;
    ImGui::SameLine();
    if (icon_button(ui, "chevron-down", 26, fill_placeholders(tr("Next ({key})"), {{"key", shortcut_text(false)}}),
                    palette))
        out.step = FindStep::Next;
    ImGui::SameLine();
    const bool options_on = find.case_sensitive || find.whole_words;
    if (options_on) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 26, at.y + 26),
                                                  to_toolkit(role(palette, Role::AccentBackground)), 4);
    }
    if (icon_button(ui, "settings-2", 26, tr("Find options"), palette)) ImGui::OpenPopup("find-options");
    if (ImGui::BeginPopup("find-options")) {
        out.options = find_options_menu(ui, find);
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    if (icon_button(ui, "x", 26, tr("Close (Esc)"), palette)) out.close = true;
}

// Whether the camera bar chose another treatment than `before`: the only fields it sets.
bool treatment_chosen(const CameraResult& after, const CameraResult& before) {
    return after.chosen_mode != before.chosen_mode || after.chosen_strength != before.chosen_strength;
}

// The union of the selection's rectangles on screen, when its page is drawn.
std::optional<Rect> selection_bounds(const DocumentTab& tab) {
    if (!tab.text_selection) return std::nullopt;
    const auto drawn = std::ranges::find_if(tab.pages_on_screen,
                                            [&](const auto& e) { return e.first == tab.text_selection->page; });
    const auto text = tab.page_texts.find(tab.text_selection->page);
    if (drawn == tab.pages_on_screen.end() || text == tab.page_texts.end() || !text->second) return std::nullopt;
    const SelectionPaint paint = selection_paint(tab, drawn->first, drawn->second, *text->second);
    if (paint.fills.empty()) return std::nullopt;
    Rect all = paint.fills.front();
    for (const Rect& r : paint.fills)
        all = {{std::min(all.min.x, r.min.x), std::min(all.min.y, r.min.y)},
               {std::max(all.max.x, r.max.x), std::max(all.max.y, r.max.y)}};
    return all;
}

}  // namespace

FindBarRequests find_bar_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab,
                              bool search_panel_shown, const Rect& view) {
    FindBarRequests out;
    if (!find_bar_open(tab, search_panel_shown)) return out;
    ImGui::SetNextWindowPos(ImVec2(view.max.x - 12, view.min.y + 8), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(role(palette, Role::Surface)));
    if (ImGui::Begin("find-bar", nullptr, kFloatingRow)) show_find_bar(ui, palette, tab, out);
    ImGui::End();
    ImGui::PopStyleColor();
    return out;
}

QuickBarRequests quick_bar_area(Context& ui, const ThemePalette& palette, const QuickBarState& state, const Rect& view) {
    QuickBarRequests out;
    ImGui::SetNextWindowPos(ImVec2(view.min.x + 12, view.min.y + 8), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(role(palette, Role::Surface)));
    if (ImGui::Begin("quick-bar", nullptr, kFloatingRow)) out = quick_tool_bar(ui, state, palette);
    ImGui::End();
    ImGui::PopStyleColor();
    return out;
}

// The camera bar's frame: top-right corner 18 points in from the view's right edge and
// 12 below its top, rounded 10, margins 12 by 8, a 1-point border, and a shadow 4 points
// down with a blur of 16. Toolkit windows have no shadow of their own: it is painted on
// the page view under the bar once the bar's place in this frame is known.
CameraBarRequests camera_bar_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab, const Rect& view,
                                  bool enabled) {
    CameraBarRequests out;
    ImDrawList* under = ImGui::GetWindowDrawList();
    std::optional<Rect> shown;
    ImGui::SetNextWindowPos(ImVec2(view.max.x - 18, view.min.y + 12), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(role(palette, Role::Surface)));
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit(role(palette, Role::Stroke)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
    const std::string id = "camera-bar##" + std::to_string(tab.doc_id.value);
    if (ImGui::Begin(id.c_str(), nullptr, kFloatingRow)) {
        // The bar works on copies; what it changed comes back.
        std::optional<CameraResult> result = tab.camera_result;
        PageCommand command = tab.page_command;
        camera_bar_body(ui, tab.camera_capture, result, command, enabled, palette);
        if (result && tab.camera_result && treatment_chosen(*result, *tab.camera_result)) out.result = std::move(result);
        if (command != tab.page_command) out.command = std::move(command);
        const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        if (!ImGui::GetCurrentWindow()->Hidden) shown = Rect{{at.x, at.y}, {at.x + size.x, at.y + size.y}};
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (shown) {
        under->PushClipRect(to_toolkit(view.min), to_toolkit(view.max), true);
        paint_soft_shadow(under, *shown, 10, camera_bar_shadow(palette));
        under->PopClipRect();
    }
    return out;
}

std::optional<SelectionAction> selection_row_area(Context& ui, const ThemePalette& palette, const DocumentTab& tab,
                                                  bool annotate_allowed, const Rect& view) {
    if (tab.text_selection_drag) return std::nullopt;
    const std::optional<Rect> bounds = selection_bounds(tab);
    if (!bounds || !view.contains({std::clamp(bounds->min.x, view.min.x, view.max.x), bounds->max.y})) return std::nullopt;
    const float y = bounds->max.y + 6 + 40 < view.max.y ? bounds->max.y + 6 : bounds->min.y - 46;
    ImGui::SetNextWindowPos(ImVec2(std::max(bounds->min.x, view.min.x + 4), std::max(y, view.min.y + 4)));
    std::optional<SelectionAction> chosen;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(role(palette, Role::Surface)));
    const std::string id = "text-selection-actions##" + std::to_string(tab.doc_id.value);
    if (ImGui::Begin(id.c_str(), nullptr, kFloatingRow)) {
        struct Entry {
            std::string_view label;
            SelectionAction action;
        };
        constexpr Entry comment_entries[]{{i18n::tr_noop("Add comment"), SelectionAction::AddComment},
                                          {i18n::tr_noop("Highlight"), SelectionAction::Highlight},
                                          {i18n::tr_noop("Underline"), SelectionAction::Underline},
                                          {i18n::tr_noop("Strikethrough"), SelectionAction::Strikethrough},
                                          {i18n::tr_noop("Replace text"), SelectionAction::ReplaceText}};
        ImGui::BeginDisabled(!annotate_allowed);
        for (const Entry& e : comment_entries) {
            if (action_button(ui, tr(e.label), false, palette)) chosen = e.action;
            ImGui::SameLine();
        }
        ImGui::EndDisabled();
        if (action_button(ui, tr("Copy"), false, palette)) chosen = SelectionAction::Copy;
    }
    ImGui::End();
    ImGui::PopStyleColor();
    return chosen;
}

void show_hover_note(const HoverNote& note) {
    ImGui::SetNextWindowPos(ImVec2(note.at.x + 14, note.at.y + 18));
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(note.text.c_str());
    ImGui::EndTooltip();
}

}  // namespace zantorel::gui::canvas
