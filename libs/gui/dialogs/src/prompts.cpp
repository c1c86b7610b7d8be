#include "zantorel/gui/dialogs/prompts.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/base/desktop_open.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/dialogs/links.hpp"
#include "zantorel/gui/dialogs/password.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

constexpr float save_card_width = 420;

void spacing(float points) { ImGui::Dummy(ImVec2(0, points - ImGui::GetStyle().ItemSpacing.y)); }

struct CardRect {
    Rect rect;
};

// One card of the frame's chain. Cards are drawn nested, each inside the one before, so
// that the toolkit stacks them: the last one drawn is the topmost modal.
struct Card {
    std::string_view id;
    std::function<void()> body;  // draws the body, leaves its answer with the caller
    std::function<void(Context&)> hook;  // a window of another part, drawn in place of a card
    ModalResponse response;
};

void draw_chain(Context& ctx, std::vector<Card>& cards, std::size_t i) {
    if (i == cards.size()) return;
    Card& card = cards[i];
    if (card.hook) {
        card.hook(ctx);
        draw_chain(ctx, cards, i + 1);
        return;
    }
    card.response = show_themed_modal(ctx, card.id, [&](WidgetId) {
        card.body();
        draw_chain(ctx, cards, i + 1);
    });
    store_card_rect(ctx, card.response);
    // A card that could not be shown (the toolkit opens a modal a frame late when
    // another modal is closing) still lets the ones after it be drawn.
    if (!card.response.shown) draw_chain(ctx, cards, i + 1);
}

const Card* find_card(const std::vector<Card>& cards, std::string_view id) {
    for (const Card& c : cards)
        if (c.id == id && !c.hook) return &c;
    return nullptr;
}

void keep_message(std::vector<std::string>& out, std::optional<std::string> message) {
    if (message) out.push_back(std::move(*message));
}

// The muted text under a save card's title, wrapped to the card's width.
void save_card_note(const ThemePalette& p, std::string_view note) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextMuted)));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + save_card_width);
    ImGui::TextUnformatted(note.data(), note.data() + note.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// A document name of more than 80 characters: its first 59, "…" and its last 20.
std::string name_for_prompt(std::string_view name) { return shorten_middle(name, 80, 59); }

}  // namespace

std::string_view link_source_text(LinkSource source) {
    switch (source) {
        case LinkSource::Link: return "A link";
        case LinkSource::Button: return "A button";
        case LinkSource::Script: return "A script";
    }
    return "A link";
}

bool Prompts::ask_link(PendingLink request) {
    if (link || local_link) return false;
    link = std::move(request);
    return true;
}

bool Prompts::ask_local_link(PendingLocalLink request) {
    if (link || local_link) return false;
    local_link = std::move(request);
    return true;
}

std::optional<std::string> open_checked_address(std::string_view address) {
    auto checked = engine::check_web_address(address);
    if (!checked) return "Couldn't open the address: " + checked.error().message();
    if (auto opened = base::open_with_desktop(*checked); !opened) return "Couldn't open the address: " + opened.error();
    return std::nullopt;
}

std::vector<std::string> draw_prompts(Context& ctx, Prompts& prompts, PromptOperations& operations,
                                      const PromptHooks& hooks) {
    std::vector<std::string> messages;
    // A save prompt whose document is gone is answered "Don't save" without a card.
    std::optional<std::string> close_name;
    if (prompts.close) {
        close_name = operations.save_prompt_document(*prompts.close);
        if (!close_name) {
            PendingClose record = std::move(*prompts.close);
            prompts.close.reset();
            keep_message(messages, operations.resume_pending_action(std::move(record), SaveAnswer::DontSave));
        }
    }

    PasswordAnswer password = PasswordAnswer::None;
    PasswordAnswer unlock = PasswordAnswer::None;
    std::optional<SaveAnswer> save;
    std::optional<FullSaveAnswer> full_save;
    LinkAnswer link = LinkAnswer::None;
    LinkAnswer local = LinkAnswer::None;
    std::vector<Card> cards;
    if (prompts.password) {
        cards.push_back({open_password_texts.modal_id, [&] {
                             PendingPassword& r = *prompts.password;
                             const std::string message = i18n::fill_placeholders(
                                 i18n::tr(open_password_texts.message), {{"name", r.name}});
                             password = password_prompt_body(ctx, i18n::tr(open_password_texts.title), message,
                                                             r.password, r.error, i18n::tr(open_password_texts.button));
                         }, {}, {}});
    }
    if (prompts.close && close_name) {
        cards.push_back({"save_prompt", [&] { save = save_prompt_body(ctx, *close_name); }, {}, {}});
    }
    if (prompts.full_save)
        cards.push_back({"full_save_prompt", [&] { full_save = full_save_prompt_body(ctx, *prompts.full_save); }, {}, {}});
    if (prompts.link) cards.push_back({"link_prompt", [&] { link = link_prompt_body(ctx, *prompts.link); }, {}, {}});
    if (prompts.local_link)
        cards.push_back({"remote_link_prompt", [&] { local = local_link_prompt_body(ctx, *prompts.local_link); }, {}, {}});
    if (hooks.tool_dialog) cards.push_back({"dialog", {}, hooks.tool_dialog, {}});
    if (prompts.unlock) {
        cards.push_back({unlock_password_texts.modal_id, [&] {
                             PendingUnlock& r = *prompts.unlock;
                             const std::string message = i18n::fill_placeholders(
                                 i18n::tr(unlock_password_texts.message), {{"name", r.name}});
                             unlock = password_prompt_body(ctx, i18n::tr(unlock_password_texts.title), message,
                                                           r.password, r.error, i18n::tr(unlock_password_texts.button));
                         }, {}, {}});
    }
    draw_chain(ctx, cards, 0);

    // Dismissal: only the topmost card sees its backdrop and Escape.
    auto dismissed = [&](std::string_view id) {
        const Card* card = find_card(cards, id);
        return card && prompt_dismissed(ctx, card->response, id);
    };
    if (password == PasswordAnswer::None && prompts.password && dismissed(open_password_texts.modal_id))
        password = PasswordAnswer::Cancel;
    if (!save && prompts.close && close_name && dismissed("save_prompt")) save = SaveAnswer::Cancel;
    if (!full_save && prompts.full_save && dismissed("full_save_prompt")) full_save = FullSaveAnswer::Cancel;
    if (link == LinkAnswer::None && prompts.link && dismissed("link_prompt")) link = LinkAnswer::Deny;
    if (local == LinkAnswer::None && prompts.local_link && dismissed("remote_link_prompt")) local = LinkAnswer::Deny;
    if (unlock == PasswordAnswer::None && prompts.unlock && dismissed(unlock_password_texts.modal_id))
        unlock = PasswordAnswer::Cancel;

    // The answers, each taking its record out first.
    if (password != PasswordAnswer::None) {
        PendingPassword record = std::move(*prompts.password);
        prompts.password.reset();
        std::optional<SecretText> typed;
        if (password == PasswordAnswer::Submit) typed = record.password;
        keep_message(messages, operations.answer_open_password(std::move(record), std::move(typed)));
    }
    if (save) {
        PendingClose record = std::move(*prompts.close);
        prompts.close.reset();
        keep_message(messages, operations.resume_pending_action(std::move(record), *save));
    }
    if (full_save) {
        PendingFullSave record = std::move(*prompts.full_save);
        prompts.full_save.reset();
        keep_message(messages, operations.answer_full_save(std::move(record), *full_save));
    }
    if (link != LinkAnswer::None) {
        PendingLink record = std::move(*prompts.link);
        prompts.link.reset();
        if (link == LinkAnswer::Allow) keep_message(messages, operations.open_url(record.address));
    }
    if (local != LinkAnswer::None) {
        PendingLocalLink record = std::move(*prompts.local_link);
        prompts.local_link.reset();
        keep_message(messages, operations.answer_local_link(std::move(record), local));
    }
    if (unlock != PasswordAnswer::None) {
        PendingUnlock record = std::move(*prompts.unlock);
        prompts.unlock.reset();
        std::optional<SecretText> typed;
        if (unlock == PasswordAnswer::Submit) typed = record.password;
        keep_message(messages, operations.answer_unlock(std::move(record), std::move(typed)));
    }
    return messages;
}

std::optional<SaveAnswer> save_prompt_body(Context& ctx, std::string_view document_name) {
    const ThemePalette p = palette_or_light(ctx);
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::Dummy(ImVec2(save_card_width, 0));
    const std::string name = name_for_prompt(document_name);
    const std::string title = i18n::fill_placeholders(
        i18n::tr("Save changes to \xE2\x80\x9C{name}\xE2\x80\x9D before closing?"), {{"name", name}});
    const Response title_row = prompt_title_row(ctx, "save", title, 16);
    if (title_row.hovered)
        if (const auto full_name = save_title_tooltip(document_name)) ImGui::SetTooltip("%s", full_name->c_str());
    spacing(6);
    save_card_note(p, i18n::tr("Your changes will be lost if you don't save them."));
    spacing(14);
    const FooterButton buttons[] = {{i18n::tr("Save"), true, 0}, {i18n::tr("Cancel"), false, 0},
                                    {i18n::tr("Don't save"), false, 24}};
    const std::optional<std::size_t> clicked = prompt_footer(ctx, save_card_width, buttons);
    if (!clicked) return std::nullopt;
    const SaveAnswer answers[] = {SaveAnswer::Save, SaveAnswer::Cancel, SaveAnswer::DontSave};
    return answers[*clicked];
}

std::optional<SaveAnswer> save_prompt(Context& ctx, std::string_view document_name) {
    std::optional<SaveAnswer> answer;
    const ModalResponse r = show_themed_modal(ctx, "save_prompt", [&](WidgetId) { answer = save_prompt_body(ctx, document_name); });
    store_card_rect(ctx, r);
    if (!answer && prompt_dismissed(ctx, r, "save_prompt")) answer = SaveAnswer::Cancel;
    return answer;
}

namespace {

std::string full_save_title(const PendingFullSave& record) {
    const std::string_view title = record.reason == FullSaveReason::ChangedOnDisk
                                       ? i18n::tr("\xE2\x80\x9C{name}\xE2\x80\x9D changed on disk. Save over it?")
                                       : i18n::tr("Save \xE2\x80\x9C{name}\xE2\x80\x9D as a new file?");
    return i18n::fill_placeholders(title, {{"name", name_for_prompt(record.name)}});
}

std::string_view full_save_note(const PendingFullSave& record) {
    if (record.reason == FullSaveReason::ChangedOnDisk)
        return i18n::tr("Another program changed this file after it was opened here. Saving in its place replaces "
                        "those changes with this version. Save it as a new file to keep both.");
    return record.breaks_signatures
               ? i18n::tr("This file's cross-reference data was damaged and had to be rebuilt, so the changes can't be "
                          "added to it as an update. If the whole file is written again, its signatures will no longer "
                          "be valid. Save it as a new file to keep the signed original.")
               : i18n::tr("This file's cross-reference data was damaged and had to be rebuilt, so the changes can't be "
                          "added to it as an update. Save it as a new file, or write the whole file again in its place.");
}

}  // namespace

std::optional<FullSaveAnswer> full_save_prompt_body(Context& ctx, const PendingFullSave& record) {
    const ThemePalette p = palette_or_light(ctx);
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::Dummy(ImVec2(save_card_width, 0));
    const Response title_row = prompt_title_row(ctx, "save", full_save_title(record), 16);
    if (title_row.hovered)
        if (const auto full_name = save_title_tooltip(record.name)) ImGui::SetTooltip("%s", full_name->c_str());
    spacing(6);
    const std::string_view note = full_save_note(record);
    ctx.note_text(note);
    save_card_note(p, note);
    spacing(14);
    const std::string_view in_place =
        record.reason == FullSaveReason::ChangedOnDisk ? i18n::tr("Save anyway") : i18n::tr("Save in full");
    const FooterButton buttons[] = {{i18n::tr("Save as\xE2\x80\xA6"), true, 0}, {i18n::tr("Cancel"), false, 0},
                                    {in_place, false, 24}};
    const std::optional<std::size_t> clicked = prompt_footer(ctx, save_card_width, buttons);
    const FullSaveAnswer answers[] = {FullSaveAnswer::SaveAs, FullSaveAnswer::Cancel, FullSaveAnswer::SaveInFull};
    if (clicked) return answers[*clicked];
    if (is_topmost_modal("full_save_prompt") && consume_key(ctx.input(), Modifiers::none(), Key::Enter))
        return FullSaveAnswer::SaveAs;
    return std::nullopt;
}

std::string yes_no_text(bool flag) { return std::string(i18n::tr(flag ? "Yes" : "No")); }

std::optional<Rect> card_rect(Context& ctx, std::string_view modal_id) {
    if (auto stored = ctx.memory().get<CardRect>(salted(id_of(modal_id), "card-rect"))) return stored->rect;
    return std::nullopt;
}

bool is_topmost_modal(std::string_view modal_id) {
    ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().PopupId == id_of(modal_id);
}

bool prompt_dismissed(Context& ctx, const ModalResponse& response, std::string_view modal_id) {
    if (!response.shown || !is_topmost_modal(modal_id)) return false;
    if (response.backdrop_clicked) return true;
    return consume_key(ctx.input(), Modifiers::none(), Key::Escape);
}

Response prompt_title_row(Context& ctx, std::string_view icon, std::string_view title, float size) {
    const ThemePalette p = palette_or_light(ctx);
    const FontId font{size, "semibold"};
    const Vec2 text = measure(ctx, font, title);
    const float height = std::max(22.0f, text.y);
    Response r = allocate(ctx, {22 + 10 + text.x, height}, Sense::Hover, scoped_id("prompt-title", title));
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const float cy = (r.rect.min.y + r.rect.max.y) / 2;
        paint_icon(ctx, list, {{r.rect.min.x, cy - 11}, {r.rect.min.x + 22, cy + 11}}, icon, 22, colour(p, Swatch::Accent));
        paint_text(ctx, list, {r.rect.min.x + 32, cy - text.y / 2}, font, colour(p, Swatch::Text), title);
    }
    return r;
}

std::optional<std::string> save_title_tooltip(std::string_view document_name) {
    if (name_for_prompt(document_name) == document_name) return std::nullopt;
    return std::string(document_name);
}

std::optional<std::size_t> prompt_footer(Context& ctx, float content_width, std::span<const FooterButton> buttons) {
    const FontId font{12.5f, "medium"};
    const float spacing_x = ImGui::GetStyle().ItemSpacing.x;
    float total = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        total += measure(ctx, font, buttons[i].label).x + 26 + buttons[i].gap_before + (i > 0 ? spacing_x : 0);
    const float left = ImGui::GetCursorPosX() + std::max(0.0f, content_width - total);
    std::optional<std::size_t> clicked;
    // Drawn left to right, so the row's first button ends at the right edge.
    for (std::size_t k = buttons.size(); k-- > 0;) {
        const FooterButton& b = buttons[k];
        if (k + 1 == buttons.size())
            ImGui::SetCursorPosX(left);
        else
            ImGui::SameLine(0, spacing_x + buttons[k + 1].gap_before);
        if (action_button(ctx, b.label, b.primary).clicked) clicked = k;
    }
    return clicked;
}

void store_card_rect(Context& ctx, const ModalResponse& response) {
    if (!response.shown) return;
    ctx.memory().insert(salted(response.id, "card-rect"), CardRect{response.rect});
}

void wrapped_text_box(Context& ctx, std::string_view id, std::string_view text, float width, float max_height) {
    const FontId font = ctx.style().text_font(TextStyle::Body);
    // Broken anywhere: addresses and paths have few spaces.
    ImFont* f = ctx.font_for(font);
    if (!f) f = ImGui::GetFont();
    const float scale = font.size / f->FontSize;
    std::vector<std::string> lines;
    std::string line;
    float line_width = 0;
    for (char32_t c : base::decode_utf8(text)) {
        const float advance = (c <= 0xFFFF ? f->GetCharAdvance(static_cast<ImWchar>(c)) : f->FallbackAdvanceX) * scale;
        if (!line.empty() && line_width + advance > width - 12) {
            lines.push_back(std::move(line));
            line.clear();
            line_width = 0;
        }
        base::append_utf8(line, c);
        line_width += advance;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    const float line_step = font.size + ImGui::GetStyle().ItemSpacing.y;
    const float height = std::min(max_height, line_step * static_cast<float>(lines.size()) + 4);
    const std::string child_id(id);
    ImGui::BeginChild(child_id.c_str(), ImVec2(width, height), false);
    for (const std::string& l : lines) {
        ctx.note_text(l);
        ImGui::TextUnformatted(l.data(), l.data() + l.size());
    }
    ImGui::EndChild();
}

}  // namespace zantorel::gui
