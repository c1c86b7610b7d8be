// The inside of one card of the Comments panel, and its menu.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::comments_panel {

struct CardInputs {
    const engine::CommentEntry& comment;
    const Thread& thread;
    std::span<const engine::CommentEntry> comments;
    Color32 colour;
    bool selected = false;
    bool can_annotate = false;
    const std::string& author;
    const ThemePalette& palette;
};

struct CardResult {
    bool more_pressed = false;
    Rect more_rect;
    std::optional<float> buttons_left;
};

CardResult comment_card(Context& ctx, const CardInputs& in, PanelState& state, PanelOutcome& out, float width);
void comment_card_menu(Context& ctx, const CardInputs& in, PanelState& state, comments::TabComments& shared,
                       PanelOutcome& out);
std::optional<engine::Edit> set_status_menu(Context& ctx, const CommentRef& comment, const std::string& author);

// The initials of a name: the first character of each of its first two words, upper
// case; "?" without a word.
std::string name_initials(std::string_view name);

}  // namespace zantorel::gui::comments_panel
