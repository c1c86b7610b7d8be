#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "card_view.hpp"
#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::comments_panel {

namespace {

// A one-line text box with a hint under an id of its own; true when it lost the focus in
// a frame in which Enter was pressed.
bool line_box(Context& ctx, const char* id, std::string& text, std::string_view hint, bool focus) {
    const std::string hint_text(i18n::tr(hint));
    ImGui::SetNextItemWidth(-1);
    if (focus) ImGui::SetKeyboardFocusHere();
    ImGui::InputTextWithHint(id, hint_text.c_str(), text.data(), text.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    report_text_field(ctx, ImGui::GetItemID(), true, text, hint_text, false);
    return ImGui::IsItemDeactivated() &&
           key_pressed(ctx.input(), Key::Enter);
}

void empty_state(Context& ctx, const ThemePalette& p, bool can_annotate) {
    vertical_space(30);
    icon_image(ctx, "message-square-text", 36, colour(p, Swatch::TextMuted));
    vertical_space(8);
    painted_label(ctx, i18n::tr("No comments yet."), FontId{13}, colour(p, Swatch::TextSecondary));
    if (can_annotate)
        painted_label(ctx, i18n::tr("Pick a tool in the quick bar, or type above."), FontId{12}, colour(p, Swatch::TextMuted));
}

void page_header(Context& ctx, const ThemePalette& p, std::string_view label, std::size_t count) {
    vertical_space(6);
    icon_image(ctx, "chevron-down", 14, colour(p, Swatch::TextSecondary));
    ImGui::SameLine();
    const std::string title = i18n::fill_placeholders(i18n::tr("Page {label}"), {{"label", std::string(label)}});
    painted_label(ctx, title, semibold_font(12.5f), colour(p, Swatch::TextSecondary));
    const std::string n = std::to_string(count);
    const float width = measure(ctx, FontId{12}, n).x;
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - width - 12));
    painted_label(ctx, n, FontId{12}, colour(p, Swatch::TextMuted));
    vertical_space(2);
}

void group_header(Context& ctx, const ThemePalette& p, std::string_view key, CommentListSort sort) {
    vertical_space(6);
    // Authors are shown as written; the other keys are words of the program.
    const std::string shown = sort == CommentListSort::Author && key != "Unknown author" ? std::string(key)
                              : key.starts_with("#")                                    ? std::string(key)
                                                                                         : std::string(i18n::tr(key));
    painted_label(ctx, shown, semibold_font(12.5f), colour(p, Swatch::TextSecondary));
}

Color32 card_colour(const engine::CommentEntry& c, const ThemePalette& p) {
    if (!c.colour) return colour(p, Swatch::Accent);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return Color32::rgb(byte((*c.colour)[0]), byte((*c.colour)[1]), byte((*c.colour)[2]));
}

// One card: its frame, the card of the thread inside it, the selection bar, the
// separator, the click area and the menu.
void card(Context& ctx, const ThemePalette& p, PanelState& state, comments::TabComments& shared, const PanelInputs& in,
          const Thread& thread, PanelOutcome& out) {
    const engine::CommentEntry& c = in.summary.comments[thread.comment];
    const CommentRef ref = ref_of(c);
    const bool selected = is_selected(shared.selection, c);
    CardInputs card_in{c, thread, in.summary.comments, card_colour(c, p), selected, in.can_annotate, in.author, p};
    ImGui::PushID(static_cast<int>(thread.comment));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::Indent(10);
    ImGui::PushItemWidth(width - 18);
    ImGui::SetCursorScreenPos(ImVec2(top_left.x + 10, top_left.y + 10));
    ImGui::BeginGroup();
    const CardResult result = comment_card(ctx, card_in, state, out, width - 18);
    ImGui::EndGroup();
    ImGui::PopItemWidth();
    ImGui::Unindent(10);
    vertical_space(10);
    ImGui::EndGroup();
    const ImVec2 bottom_right(top_left.x + width, ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    if (selected) {
        list->AddRectFilled(top_left, bottom_right, to_toolkit(scale_channels(colour(p, Swatch::Hover), 0.7f)), 6);
        list->AddRectFilled(top_left, ImVec2(top_left.x + 4, bottom_right.y), IM_COL32(1, 101, 221, 255), 6,
                            ImDrawFlags_RoundCornersLeft);
    }
    list->ChannelsMerge();
    if (selected && std::exchange(shared.scroll_to_selection, false)) ImGui::SetScrollHereY(0.5f);
    // The click area, left of the selected card's header buttons.
    Rect area = rect_from_toolkit(top_left, bottom_right);
    if (selected && result.buttons_left) area.max.x = std::max(area.min.x, *result.buttons_left - 2);
    const std::string id = "card-" + std::to_string(c.page) + "-" + std::to_string(c.id ? c.id->number : c.index);
    const Response r = interact(ctx, area, Sense::Click, scoped_id(id));
    if (r.hovered) {
        hand_cursor_on_hover(r);
        const std::string kind(i18n::tr(thread.kind));
        if (tooltip_due(ctx))
            ImGui::SetTooltip("%s", i18n::fill_placeholders(i18n::tr("{kind} \xE2\x80\x94 click to show it on the page"),
                                                            {{"kind", kind}}).c_str());
    }
    report_widget(ctx, r, WidgetRole::Button, id, selected);
    if (r.clicked && !result.more_pressed) {
        shared.selection = selection_of(c);
        state.reply_draft.clear();
        out.show = ShowComment{c.page, c.rect};
    }
    if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && in.can_annotate)
        state.edit = EditState{ref, c.contents.value_or(std::string())};
    // The separator under the card.
    const float y = bottom_right.y + 2;
    list->AddLine(ImVec2(top_left.x + 10, y), ImVec2(bottom_right.x - 10, y), to_toolkit(colour(p, Swatch::Separator)));
    vertical_space(5);
    const std::string menu_id = "card-menu-" + std::to_string(c.page) + "-" + std::to_string(c.id ? c.id->number : c.index);
    if (result.more_pressed) {
        ImGui::SetNextWindowPos(ImVec2(result.more_rect.min.x, result.more_rect.max.y));
        ImGui::OpenPopup(menu_id.c_str());
    }
    if (ImGui::BeginPopup(menu_id.c_str())) {
        comment_card_menu(ctx, card_in, state, shared, out);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}


// The group header due before a card, if any.
void row_header(Context& ctx, const ThemePalette& p, const PanelState& state, const VisibleList& visible,
                const Thread& thread, const engine::CommentEntry& c) {
    if (state.sort == CommentListSort::Page) {
        const std::string label =
            c.page < state.page_labels.size() ? state.page_labels[c.page] : std::to_string(c.page + 1);
        page_header(ctx, p, label, c.page < visible.page_counts.size() ? visible.page_counts[c.page] : 0);
    } else if (std::optional<std::string> key = group_key(c, thread, state.sort)) {
        group_header(ctx, p, *key, state.sort);
    }
}

// The rows of the visible list: only those in view are drawn; the others keep the room
// they took when last drawn. The selected card asked into view is scrolled to first.
void list_rows(Context& ctx, const ThemePalette& p, PanelState& state, comments::TabComments& shared,
               const PanelInputs& in, const VisibleList& visible, PanelOutcome& out) {
    const std::span<const engine::CommentEntry> comments = in.summary.comments;
    RowHeights& rows = state.rows;
    fit_rows(rows, visible, ImGui::GetContentRegionAvail().x);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    bool selected_seen = false;
    float skipped = 0;
    const auto skip_now = [&] {
        if (skipped > 0) ImGui::Dummy(ImVec2(1, std::max(0.0f, skipped - spacing)));
        skipped = 0;
    };
    for (std::size_t row = 0; row < visible.order.size(); ++row) {
        const Thread& thread = visible.threads[visible.order[row]];
        const engine::CommentEntry& c = comments[thread.comment];
        const bool selected = is_selected(shared.selection, c);
        selected_seen = selected_seen || selected;
        const float height = rows.height(row);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 top(at.x, at.y + skipped);
        if (!ImGui::IsRectVisible(top, ImVec2(top.x + rows.width, top.y + height))) {
            if (selected && shared.scroll_to_selection)
                ImGui::SetScrollFromPosY(top.y + height / 2 - ImGui::GetWindowPos().y, 0.5f);
            skipped += height;
            continue;
        }
        skip_now();
        const float before = ImGui::GetCursorPosY();
        if (visible.starts_group[row]) row_header(ctx, p, state, visible, thread, c);
        card(ctx, p, state, shared, in, thread, out);
        rows.set(row, ImGui::GetCursorPosY() - before);
    }
    skip_now();
    // A selection the list does not show is not waited for.
    if (!selected_seen) shared.scroll_to_selection = false;
}

}  // namespace

PanelOutcome comments_panel_ui(Context& ctx, PanelState& state, comments::TabComments& shared, const PanelInputs& in) {
    PanelOutcome out;
    const ThemePalette p = palette_or_light(ctx);
    const std::span<const engine::CommentEntry> comments = in.summary.comments;
    if (state.search) {
        line_box(ctx, "##comment-search", *state.search, "Search comments", std::exchange(state.focus_search, false));
        vertical_space(6);
    }
    if (in.can_annotate) {
        if (line_box(ctx, "##comment-add-box", state.new_comment_text, "Add a comment", false))
            if (auto edit = add_comment_edit(state.new_comment_text, in.summary, in.current_page, in.note_style, in.author)) {
                out.edit = std::move(edit);
                state.new_comment_text.clear();
            }
        vertical_space(8);
    }
    if (comments.empty()) {
        empty_state(ctx, p, in.can_annotate);
        return out;
    }
    const VisibleList& visible =
        refresh_visible(state.visible, comments, VisibleList::Key{in.revision, state.search, state.filters, state.sort});
    if (visible.order.empty()) {
        painted_label(ctx, i18n::tr("No comments match."), FontId{13}, colour(p, Swatch::TextSecondary));
        return out;
    }
    list_rows(ctx, p, state, shared, in, visible, out);
    return out;
}

}  // namespace zantorel::gui::comments_panel
