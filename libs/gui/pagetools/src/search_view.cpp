// The search panel on screen.
#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/pagetools/search.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::pagetools {

namespace {

void coloured_label(Context& ctx, std::string_view text, Color32 c) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(c));
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopStyleColor();
    report_widget(ctx, last_item_response(), WidgetRole::Label, text);
}

bool option(Context& ctx, std::string_view english, bool& value) {
    const std::string shown(i18n::tr(english));
    const bool changed = ImGui::Checkbox(shown.c_str(), &value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, shown, value);
    return changed;
}

void search_field(Context& ctx, canvas::FindState& find) {
    if (find.focus) {
        ImGui::SetKeyboardFocusHere();
        find.focus = false;
    }
    const std::string hint(i18n::tr("Search"));
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##search-panel-input", hint.c_str(), find.query.data(), find.query.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &find.query);
    report_text_field(ctx, ImGui::GetItemID(), true, find.query, hint, false);
}

}  // namespace

void search_panel_body(Context& ctx, const ThemePalette& palette, canvas::DocumentTab& tab, std::size_t page_count) {
    const DialogStyle style = apply_dialog_style(ctx);
    if (!tab.find) return;
    const std::size_t done = tab.page_texts.size() + tab.text_failed.size();
    tab.find->in_search_panel = true;
    coloured_label(ctx, i18n::tr("What word or phrase would you like to search for?"), colour(palette, Swatch::TextSecondary));
    search_field(ctx, *tab.find);
    bool rerun = option(ctx, "Whole words only", tab.find->whole_words);
    ImGui::SameLine();
    rerun = option(ctx, "Case-sensitive", tab.find->case_sensitive) || rerun;
    if (rerun) tab.find->searched_query.clear();
    if (tab.find->query != tab.find->searched_query) tab.run_find();
    if (!tab.find) return;
    canvas::FindState& find = *tab.find;
    ImGui::Dummy(ImVec2(0, 6));
    const std::string status = search_status_text(find.query, find.hits.size(), done, page_count);
    const FontId semibold = semibold_font(12.5f);
    paint_text(ctx, ImGui::GetWindowDrawList(), {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y}, semibold,
               colour(palette, Swatch::Text), status);
    ImGui::Dummy(ImVec2(measure(ctx, semibold, status).x, line_height(ctx, semibold)));
    report_widget(ctx, last_item_response(), WidgetRole::Label, status);
    ImGui::Dummy(ImVec2(0, 4));
    std::optional<std::size_t> clicked;
    for (const SearchLine& line : search_lines(find, tab.page_texts)) {
        if (line.heading) {
            ImGui::Dummy(ImVec2(0, 4));
            coloured_label(ctx, i18n::fill_placeholders(i18n::tr("Page {label}"), {{"label", std::to_string(line.page + 1)}}),
                           colour(palette, Swatch::TextMuted));
        }
        if (!line.text_known) continue;
        const std::string shown = "\u2026" + line.before + " " + line.match + " " + line.after + "\u2026";
        ImGui::PushID(static_cast<int>(line.index));
        const bool selected = find.current == line.index;
        if (ImGui::Selectable(shown.c_str(), selected)) clicked = line.index;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr_string("Go to this result").c_str());
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, shown, selected);
        ImGui::PopID();
    }
    if (clicked && *clicked < find.hits.size()) {
        find.current = *clicked;
        tab.show_current_hit(find.hits[*clicked].page);
    }
}

}  // namespace zantorel::gui::pagetools
