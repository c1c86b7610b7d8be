// The comment Properties dialog: its record filled from the engine's reading of the
// comment, the lines of its Review History tab, the labels of line endings, and the
// card with its three tabs. OK's edits are the dialogs library's
// `comment_properties_step` over the two copies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/gui/comments_panel/list.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/modal.hpp"

namespace zantorel::gui::comments_panel {

// Both copies from the comment as read.
CommentPropertiesState properties_state_of(const annot::Comment& comment, const CommentRef& ref);
// The comment's state replies in list order: "{state} — {author}  {date}", the state
// translated, the date as stored.
std::vector<std::string> review_history_lines(std::span<const engine::CommentEntry> comments,
                                              const engine::CommentEntry& comment);
// "None", "Square" ... "Slash"; values above 9 read "None" (English, to translate).
std::string_view line_ending_label(std::uint8_t value);

enum class PropertiesTab : std::uint8_t { Appearance, General, ReviewHistory };

struct PropertiesClicks {
    bool ok = false;
    bool cancel = false;
    ModalResponse card;
};
// The card. `kind` is the English display name of the subtype ("Note", "Rectangle").
PropertiesClicks comment_properties_card(Context& ctx, CommentPropertiesState& state, PropertiesTab& tab,
                                         std::string_view kind, const std::optional<std::string>& modified,
                                         std::span<const std::string> history);

}  // namespace zantorel::gui::comments_panel
