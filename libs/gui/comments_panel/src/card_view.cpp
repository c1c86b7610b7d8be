#include "card_view.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/comments/geometry.hpp"
#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/reply_header.hpp"
#include "zantorel/gui/widgets/rtl_label.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::comments_panel {

namespace {

// A hover text on the last item.
void hover_text(Context& ctx, std::string_view text) {
    if (ImGui::IsItemHovered() && tooltip_due(ctx)) ImGui::SetTooltip("%s", std::string(i18n::tr(text)).c_str());
}

struct StatusLook {
    std::string_view status;
    std::string_view icon;
    Color32 colour;
};
constexpr std::array<StatusLook, 4> kStatusLooks{{
    {"Accepted", "thumbs-up", Color32::rgb(45, 157, 91)},
    {"Rejected", "thumbs-down", Color32::rgb(211, 47, 47)},
    {"Cancelled", "circle-x", Color32::rgb(142, 142, 142)},
    {"Completed", "check", Color32::rgb(45, 157, 91)},
}};

bool light_appearance(const ThemePalette& p) {
    const Color32 text = colour(p, Swatch::Text);
    return text.r + text.g + text.b < 3 * 128;
}

// The 26-point round badge with an icon or a short text.
void round_badge(Context& ctx, const ThemePalette& p, std::optional<std::string_view> icon, std::string_view text,
                 Color32 tint) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(26, 26));
    ImDrawList* list = ImGui::GetWindowDrawList();
    const bool light = light_appearance(p);
    list->AddCircleFilled(ImVec2(at.x + 13, at.y + 13), 12, light ? IM_COL32(216, 216, 216, 255) : IM_COL32(85, 85, 85, 255));
    if (icon) {
        Color32 c = tint;
        if (light && 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b > 150)
            c = Color32::rgb(static_cast<std::uint8_t>(c.r * 0.55), static_cast<std::uint8_t>(c.g * 0.55),
                             static_cast<std::uint8_t>(c.b * 0.55));
        paint_icon(ctx, list, Rect{{at.x, at.y}, {at.x + 26, at.y + 26}}, *icon, 13, c);
    } else {
        const FontId font = semibold_font(10.5f);
        const Vec2 extent = measure(ctx, font, text);
        paint_text(ctx, list, {at.x + 13 - extent.x / 2, at.y + 13 - extent.y / 2}, font, colour(p, Swatch::Text), text);
    }
}

}  // namespace

std::string name_initials(std::string_view name) {
    std::string out;
    std::size_t words = 0;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < name.size() && words < 2) {
        while (i < name.size() && blank(name[i])) ++i;
        if (i >= name.size()) break;
        // One character: a lead byte and its continuation bytes.
        std::size_t end = i + 1;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
        out += name.substr(i, end - i);
        ++words;
        while (i < name.size() && !blank(name[i])) ++i;
    }
    return out.empty() ? std::string("?") : i18n::upper_case(out);
}

namespace {

// The controls at the right end of the header: the "More" and checkmark buttons on the
// selected card of a document that takes comments, else the "Marked" badge, and the
// lock badge. Their left edge comes back.
float card_header_buttons(Context& ctx, const CardInputs& in, PanelOutcome& out, CardResult& result, float right) {
    const ThemePalette& p = in.palette;
    const bool active = in.selected && in.can_annotate;
    float left = right;
    const auto place = [&](float width) {
        left -= width;
        ImGui::SameLine(0, 0);
        ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
    };
    const bool locked = in.comment.locked;
    if (locked) {
        place(20);
        icon_image(ctx, "lock", 13, colour(p, Swatch::TextMuted));
        hover_text(ctx, "Locked");
    }
    if (active) {
        place(28);
        const Response check = icon_button(ctx, "circle-check", 22, in.thread.checked,
                                           in.thread.checked ? i18n::tr("Remove checkmark") : i18n::tr("Mark with checkmark"));
        if (check.clicked) out.edit = checkmark_edit(ref_of(in.comment), in.author, !in.thread.checked);
        place(28);
        const Response more = icon_button(ctx, "ellipsis", 22, false, i18n::tr("More"));
        if (more.clicked) {
            result.more_pressed = true;
            result.more_rect = more.rect;
        }
    } else if (in.thread.checked) {
        place(20);
        icon_image(ctx, "circle-check", 14, colour(p, Swatch::Accent));
        hover_text(ctx, "Marked");
    }
    return left;
}

void comment_card_header(Context& ctx, const CardInputs& in, PanelOutcome& out, CardResult& result, float width) {
    const ThemePalette& p = in.palette;
    const float row_left = ImGui::GetCursorScreenPos().x;
    round_badge(ctx, p, annotation_icon_name(in.comment.subtype), {}, in.colour);
    ImGui::SameLine();
    ImGui::BeginGroup();
    painted_label(ctx, in.comment.author ? *in.comment.author : std::string(i18n::tr("Unknown author")), semibold_font(12.5f),
            colour(p, Swatch::Text));
    if (in.comment.date) painted_label(ctx, *in.comment.date, FontId{11}, colour(p, Swatch::TextMuted));
    ImGui::EndGroup();
    const float top = ImGui::GetItemRectMin().y;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(after.x, top));
    const float left = card_header_buttons(ctx, in, out, result, row_left + width);
    if (left < row_left + width) result.buttons_left = left;
    ImGui::SetCursorScreenPos(ImVec2(row_left, std::max(after.y, ImGui::GetItemRectMax().y + ImGui::GetStyle().ItemSpacing.y)));
    ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace

// The review state's row: its icon and word in its colour.
void review_state_line(Context& ctx, std::string_view icon, Color32 tint, std::string_view state) {
    icon_image(ctx, icon, 13, tint);
    ImGui::SameLine();
    painted_label(ctx, i18n::tr(state), FontId{11.5f, "medium"}, tint);
}

// "Save" (accent fill, white text) makes the text edit of the comment being edited;
// "Cancel" or Escape ends editing without one.
void comment_edit_buttons(Context& ctx, PanelState& state, PanelOutcome& out, Color32 accent) {
    ImGui::PushStyleColor(ImGuiCol_Button, to_toolkit(accent));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, to_toolkit(scale_channels(accent, 0.9f)));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12);
    const std::string save(i18n::tr("Save"));
    const bool saved = ImGui::Button(save.c_str());
    report_widget(ctx, last_item_response(), WidgetRole::Button, save);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::SameLine();
    const std::string cancel(i18n::tr("Cancel"));
    const bool cancelled = ImGui::Button(cancel.c_str()) || key_pressed(ctx.input(), Key::Escape);
    report_widget(ctx, last_item_response(), WidgetRole::Button, cancel);
    if (!state.edit || !state.edit->text) return;
    if (saved) {
        out.edit = edit_text_edit(state.edit->comment, *std::exchange(state.edit->text, std::nullopt));
    } else if (cancelled) {
        state.edit->text.reset();
    }
}

namespace {

void comment_card_body(Context& ctx, const CardInputs& in, PanelState& state, PanelOutcome& out, float width) {
    const ThemePalette& p = in.palette;
    const CommentRef ref = ref_of(in.comment);
    const bool editing = state.edit && state.edit->comment == ref && state.edit->text;
    if (editing) {
        std::string& text = *state.edit->text;
        const float rows = ImGui::GetTextLineHeight() * 2 + ImGui::GetStyle().FramePadding.y * 2;
        if (std::exchange(state.edit->focus_request, false)) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextMultiline("##comment-edit", text.data(), text.capacity() + 1, ImVec2(width, rows),
                                  ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
        report_text_field(ctx, ImGui::GetItemID(), true, text, {}, false);
        comment_edit_buttons(ctx, state, out, colour(p, Swatch::Accent));
    } else if (in.comment.contents && !in.comment.contents->empty()) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        rtl_wrapped_label(ctx, *in.comment.contents, FontId{13}, colour(p, Swatch::Text), false);
        ImGui::PopTextWrapPos();
    } else {
        painted_label(ctx, i18n::tr(in.thread.kind), FontId{13}, colour(p, Swatch::TextMuted));
    }
    if (in.thread.status)
        for (const StatusLook& look : kStatusLooks)
            if (look.status == *in.thread.status) {
                vertical_space(4);
                review_state_line(ctx, look.icon, look.colour, look.status);
            }
}

void reply_row(Context& ctx, const ThemePalette& p, const engine::CommentEntry& reply) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(top.x + 12, top.y - 14), ImVec2(top.x + 12, top.y - 2),
                                        to_toolkit(colour(p, Swatch::Border)), 1.5f);
    round_badge(ctx, p, std::nullopt, name_initials(reply.author.value_or("?")), colour(p, Swatch::Text));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    reply_header(ctx, reply, p);
    if (reply.contents) rtl_wrapped_label(ctx, *reply.contents, FontId{12.5f}, colour(p, Swatch::Text), false);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
}

// The "Post" button, enabled by the composer's flag.
Response post_button(Context& ctx, bool enabled) { return action_button(ctx, i18n::tr("Post"), true, enabled); }

void reply_box(Context& ctx, const CardInputs& in, PanelState& state, PanelOutcome& out, float width) {
    vertical_space(8);
    const std::string hint(i18n::tr("Add a reply"));
    const float post_width = action_button_width(ctx, i18n::tr("Post"));
    ImGui::SetNextItemWidth(std::max(40.0f, width - post_width - ImGui::GetStyle().ItemSpacing.x));
    ImGui::InputTextWithHint("##comment-reply", hint.c_str(), state.reply_draft.data(), state.reply_draft.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &state.reply_draft);
    report_text_field(ctx, ImGui::GetItemID(), true, state.reply_draft, hint, false);
    const bool entered = ImGui::IsItemDeactivated() &&
                         key_pressed(ctx.input(), Key::Enter);
    ImGui::SameLine();
    const std::string_view draft = base::trim_white_space(state.reply_draft);
    const bool posted = post_button(ctx, !draft.empty()).clicked;
    if ((posted || entered) && !draft.empty()) {
        out.edit = reply_edit(ref_of(in.comment), in.author, std::string(draft));
        state.reply_draft.clear();
    }
}

}  // namespace

CardResult comment_card(Context& ctx, const CardInputs& in, PanelState& state, PanelOutcome& out, float width) {
    CardResult result;
    comment_card_header(ctx, in, out, result, width);
    comment_card_body(ctx, in, state, out, width);
    for (std::size_t r : in.thread.ordinary) {
        vertical_space(8);
        ImGui::PushID(static_cast<int>(r));
        reply_row(ctx, in.palette, in.comments[r]);
        ImGui::PopID();
    }
    if (in.selected && in.can_annotate) reply_box(ctx, in, state, out, width);
    return result;
}

std::optional<engine::Edit> set_status_menu(Context& ctx, const CommentRef& comment, const std::string& author) {
    using annot::ReviewState;
    std::optional<engine::Edit> edit;
    for (ReviewState s : {ReviewState::None, ReviewState::Accepted, ReviewState::Cancelled, ReviewState::Completed,
                          ReviewState::Rejected}) {
        const std::string label(i18n::tr(annot::name(s)));
        if (ImGui::MenuItem(label.c_str())) edit = status_edit(comment, author, s);
        report_widget(ctx, last_item_response(), WidgetRole::Button, label);
    }
    return edit;
}

void comment_card_menu(Context& ctx, const CardInputs& in, PanelState& state, comments::TabComments& shared,
                       PanelOutcome& out) {
    ImGui::Dummy(ImVec2(160, 0));
    const CommentRef ref = ref_of(in.comment);
    const auto item = [&](std::string_view text, bool enabled = true) {
        const std::string label(text);
        const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, false, enabled);
        report_widget(ctx, last_item_response(enabled), WidgetRole::Button, label);
        return chosen;
    };
    if (item(i18n::tr_ctx("comment menu", "Edit"))) state.edit = EditState{ref, in.comment.contents.value_or(std::string())};
    const std::string status(i18n::tr("Set status"));
    if (ImGui::BeginMenu(status.c_str())) {
        if (auto edit = set_status_menu(ctx, ref, in.author)) out.edit = std::move(edit);
        ImGui::EndMenu();
    }
    report_widget(ctx, last_item_response(), WidgetRole::Button, status);
    if (item(in.thread.checked ? i18n::tr("Remove checkmark") : i18n::tr("Mark with checkmark")))
        out.edit = checkmark_edit(ref, in.author, !in.thread.checked);
    if (item(i18n::tr("Copy text"))) out.copy_text = in.comment.contents.value_or(std::string());
    if (item(i18n::tr("Properties\xE2\x80\xA6"))) state.properties_request = ref;
    if (item(i18n::tr("Make Current Properties Default"), comments::comment_tool_of(in.comment).has_value()))
        state.make_default_request = ref;
    ImGui::Separator();
    if (item(i18n::tr("Delete"), !in.comment.locked)) {
        shared.selection.reset();
        out.edit = delete_edit(ref);
    }
}

}  // namespace zantorel::gui::comments_panel
