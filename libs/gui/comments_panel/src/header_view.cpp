#include <string>

#include <imgui.h>

#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::comments_panel {

namespace {

// Ticked while the value is not in the list; a click moves it in or out.
void list_membership_checkbox(Context& ctx, std::vector<std::string>& list, std::string_view value,
                              std::string_view shown) {
    bool ticked = std::ranges::find(list, value) == list.end();
    const std::string label = std::string(shown) + "##" + std::string(value);
    if (themed_checkbox(ctx, label.c_str(), ticked)) set_membership(list, value, ticked);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, shown, ticked);
}

void heading(std::string_view text) { ImGui::TextDisabled("%s", std::string(text).c_str()); }

void colour_filter_row(Context& ctx, std::vector<std::string>& list, const std::string& key,
                       const std::optional<std::array<float, 3>>& rgb) {
    std::string shown;
    if (key.empty())
        shown = i18n::tr("No colour");
    else if (auto name = rgb ? named_colour(*rgb) : std::nullopt)
        shown = i18n::tr(*name);
    else
        shown = "#" + key;
    list_membership_checkbox(ctx, list, key, shown);
    if (!rgb) return;
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    const auto byte = [](float v) { return static_cast<int>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + (h - 12) / 2), ImVec2(at.x + 12, at.y + (h + 12) / 2),
                                              IM_COL32(byte((*rgb)[0]), byte((*rgb)[1]), byte((*rgb)[2]), 255), 2);
    ImGui::Dummy(ImVec2(12, h));
}

void more_options_menu(Context& ctx, PanelState& state, bool hidden, PanelOutcome& out) {
    ImGui::Dummy(ImVec2(220, 0));
    heading(i18n::tr("Sort by"));
    for (CommentListSort s : {CommentListSort::Page, CommentListSort::Author, CommentListSort::Date,
                              CommentListSort::Type, CommentListSort::Colour}) {
        const std::string label(i18n::tr(canvas::comment_list_sort_label(s)));
        if (ImGui::Selectable(label.c_str(), state.sort == s)) state.sort = s;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, state.sort == s);
    }
    ImGui::Separator();
    const std::pair<std::string_view, std::string_view> entries[] = {
        {hidden ? i18n::tr_noop("Show all comments") : i18n::tr_noop("Hide all comments"), "comment.hide_all"},
        {i18n::tr_noop("Create PDF comment summary\xE2\x80\xA6"), "comment.summarize"},
        {i18n::tr_noop("Export all to data file\xE2\x80\xA6"), "comment.export"},
        {i18n::tr_noop("Import comments\xE2\x80\xA6"), "comment.import"},
    };
    for (const auto& [text, command] : entries) {
        const std::string label(i18n::tr(text));
        if (ImGui::Selectable(label.c_str())) out.command = std::string(command);
        report_widget(ctx, last_item_response(), WidgetRole::Button, label);
    }
}

void comment_filter_menu(Context& ctx, PanelState& state, const FilterMenuValues& values, bool was_active) {
    ImGui::Dummy(ImVec2(200, 0));
    CommentFilters& f = state.filters;
    heading(i18n::tr("Type"));
    for (const std::string& t : values.types) list_membership_checkbox(ctx, f.types, t, i18n::tr(t));
    ImGui::Separator();
    heading(i18n::tr("Author"));
    for (const std::string& a : values.authors)
        list_membership_checkbox(ctx, f.authors, a, a.empty() ? std::string(i18n::tr("Unknown author")) : a);
    ImGui::Separator();
    heading(i18n::tr("Status"));
    for (std::string_view s : {"None", "Accepted", "Rejected", "Cancelled", "Completed"})
        list_membership_checkbox(ctx, f.statuses, s, i18n::tr(s));
    ImGui::Separator();
    heading(i18n::tr("Colour"));
    for (const auto& [key, rgb] : values.colours) colour_filter_row(ctx, f.colours, key, rgb);
    ImGui::Separator();
    heading(i18n::tr("Checkmark"));
    for (std::string_view s : {"Checked", "Unchecked"}) list_membership_checkbox(ctx, f.checkmarks, s, i18n::tr(s));
    if (was_active) {
        const std::string label(i18n::tr("Show all"));
        if (ImGui::Button(label.c_str())) f = CommentFilters{};
        report_widget(ctx, last_item_response(), WidgetRole::Button, label);
    }
}

}  // namespace

void comment_list_header(Context& ctx, PanelState& state, const PanelInputs& in, PanelOutcome& out) {
    const bool was_active = state.filters.active();
    if (icon_button(ctx, "ellipsis", 26, false, i18n::tr("More options")).clicked) ImGui::OpenPopup("comment-more-options");
    if (ImGui::BeginPopup("comment-more-options")) {
        more_options_menu(ctx, state, in.comments_hidden, out);
        ImGui::EndPopup();
    }
    ImGui::SameLine();
    if (icon_button(ctx, "filter", 26, was_active, i18n::tr("Filter comments")).clicked) ImGui::OpenPopup("comment-filter-menu");
    if (ImGui::BeginPopup("comment-filter-menu")) {
        // The values only while the menu is open: they need the whole list.
        const VisibleList& visible = refresh_visible(
            state.visible, in.summary.comments, VisibleList::Key{in.revision, state.search, state.filters, state.sort});
        comment_filter_menu(ctx, state, filter_menu_values(visible.threads, in.summary.comments), was_active);
        ImGui::EndPopup();
    }
}

}  // namespace zantorel::gui::comments_panel
