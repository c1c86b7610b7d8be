#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/tags/views.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::tags {

namespace {

constexpr float kRowHeight = 26;
constexpr float kListHeight = 100;
constexpr std::uint64_t kIndentLevels = 8;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

void coloured_label(Context& ctx, const std::string& text, Color32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    toolkit_label(ctx, text);
    ImGui::PopStyleColor();
}

bool button(Context& ctx, const std::string& label, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(label.c_str());
    ImGui::EndDisabled();
    report_last_item(ctx, WidgetRole::Button, label, enabled);
    return pressed && enabled;
}

void search_box(Context& ctx, std::string& search) {
    const std::string label = tr_text("Find a tag");
    toolkit_label(ctx, label);
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##tag-search", label.c_str(), &search);
    report_text_field(ctx, last_item_response().id, true, search, label, false);
    vertical_space(4);
}

struct ListContext {
    const TagList& tags;
    TagsPanelState& state;
    const IdSet& parents;
    bool query;
    bool dirty;
    TagsPanelOutput& out;
};

void tag_row(Context& ctx, ListContext& lc, const TagRow& tag) {
    ImGui::PushID(static_cast<int>(tag.id.number));
    ImGui::PushID(static_cast<int>(tag.id.generation));
    ImGui::Dummy(ImVec2(12.0f * static_cast<float>(std::min(tag.depth, kIndentLevels)), kRowHeight));
    ImGui::SameLine(0, 0);
    if (lc.parents.contains(tag.id) && !lc.query) {
        const bool folded = lc.state.collapsed.contains(tag.id);
        if (icon_button(ctx, folded ? "chevron-right" : "chevron-down", 18, false,
                        tr_text(folded ? "Expand tag" : "Collapse tag")).clicked) {
            if (folded)
                lc.state.collapsed.erase(tag.id);
            else
                lc.state.collapsed.insert(tag.id);
        }
    } else {
        ImGui::Dummy(ImVec2(18, 18));
    }
    ImGui::SameLine();
    const bool selected = lc.state.selected == tag.id;
    const bool enabled = !lc.dirty || selected;
    const std::string label = row_label(tag);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Selectable(label.c_str(), selected, 0, ImVec2(0, kRowHeight - 8));
    ImGui::EndDisabled();
    report_last_item(ctx, WidgetRole::SelectableLabel, label, enabled, selected);
    if (clicked && enabled) {
        lc.state.selected = tag.id;
        lc.state.working_copy = TagWorkingCopy::from_tag(tag);
        lc.out.go_to_page = tag.page_index ? std::optional<std::uint64_t>(*tag.page_index) : std::nullopt;
    }
    ImGui::PopID();
    ImGui::PopID();
}

void tag_list(Context& ctx, ListContext& lc, const std::vector<std::size_t>& rows) {
    ImGui::BeginChild("tag-list", ImVec2(0, kListHeight), false);
    const float step = kRowHeight + ImGui::GetStyle().ItemSpacing.y;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()), step);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) tag_row(ctx, lc, lc.tags[rows[i]]);
    ImGui::EndChild();
}

void field(Context& ctx, std::string_view label, const char* id, std::string& value, bool multiline, bool enabled) {
    const std::string text = tr_text(label);
    toolkit_label(ctx, text);
    ImGui::SetNextItemWidth(-1);
    if (multiline)
        ImGui::InputTextMultiline(id, &value, ImVec2(-1, ImGui::GetTextLineHeight() * 2 + 8));
    else
        ImGui::InputText(id, &value);
    report_text_field(ctx, last_item_response().id, enabled, value, text, false);
}

void tag_properties_ui(Context& ctx, bool editable, TagWorkingCopy& copy) {
    ImGui::BeginDisabled(!editable);
    field(ctx, "Tag type", "##tag-type", copy.tag_type, false, editable);
    field(ctx, "Title", "##tag-title", copy.title, false, editable);
    field(ctx, "Actual text", "##tag-actual-text", copy.actual_text, true, editable);
    field(ctx, "Alternate text", "##tag-alt", copy.alt, true, editable);
    field(ctx, "Language", "##tag-lang", copy.lang, false, editable);
    ImGui::EndDisabled();
}

void details(Context& ctx, const ThemePalette& p, const TagList& tags, TagsPanelState& state, bool editable, bool dirty,
             TagsPanelOutput& out) {
    const TagRow* tag = state.selected ? find_tag(tags, *state.selected) : nullptr;
    if (!tag) return;
    coloured_label(ctx, std::to_string(tag->id.number) + " " + std::to_string(tag->id.generation) + " R",
                   colour(p, Swatch::TextMuted));
    if (tag->page_index &&
        button(ctx, i18n::fill_placeholders(i18n::tr("Go to page {p}"), {{"p", std::to_string(*tag->page_index + 1)}}),
               true))
        out.go_to_page = *tag->page_index;
    tag_properties_ui(ctx, editable, state.working_copy);
    const std::optional<engine::Edit> pending = pending_tag_edit(state.working_copy, *tag);
    const bool save = button(ctx, tr_text("Save tag properties"),
                             editable && !state.working_copy.tag_type.empty() && pending.has_value());
    ImGui::SameLine();
    if (button(ctx, tr_text("Revert changes"), dirty)) state.working_copy = TagWorkingCopy::from_tag(*tag);
    const Neighbours near = neighbours(tags, tag->id);
    const bool earlier = button(ctx, tr_text("Move tag earlier"), editable && !dirty && near.previous.has_value());
    ImGui::SameLine();
    const bool later = button(ctx, tr_text("Move tag later"), editable && !dirty && near.next.has_value());
    if (save)
        out.edit = *pending;
    else if (earlier)
        out.edit = engine::Edit(engine::edits::MoveTag{tag->id, *near.previous, false});
    else if (later)
        out.edit = engine::Edit(engine::edits::MoveTag{tag->id, *near.next, true});
}

}  // namespace

TagsPanelOutput tags_panel_ui(Context& ctx, const ThemePalette& palette, engine::DocId doc, const TagList& tags,
                              TagsPanelState& state, bool editable) {
    TagsPanelOutput out;
    reset_for_document(state, doc);
    ImGui::PushID("tags-page");
    if (tags.empty()) {
        coloured_label(ctx, tr_text("This document has no editable structure tags."), colour(palette, Swatch::TextSecondary));
        ImGui::PopID();
        return out;
    }
    repair_selection(state, tags);
    search_box(ctx, state.search);
    const std::string query = i18n::lower_case(state.search);
    const std::vector<std::size_t> rows = shown_rows(tags, query, state.collapsed);
    const IdSet parents = parents_of(tags);
    const TagRow* selected = find_tag(tags, *state.selected);
    const bool dirty = selected && pending_tag_edit(state.working_copy, *selected).has_value();
    coloured_label(ctx, i18n::fill_placeholders(i18n::tr("{n} tags"), {{"n", std::to_string(rows.size())}}),
                   colour(palette, Swatch::TextSecondary));
    ListContext lc{tags, state, parents, !query.empty(), dirty, out};
    tag_list(ctx, lc, rows);
    details(ctx, palette, tags, state, editable, dirty, out);
    ImGui::PopID();
    return out;
}

}  // namespace zantorel::gui::tags
