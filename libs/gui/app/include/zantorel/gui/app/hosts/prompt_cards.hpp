// The prompt cards over the window: the records they show (kept in step with the App's
// password prompt and its waiting save prompt) and the answers given in a frame, carried
// out right after the drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;

// One answer given on a card.
struct PasswordAnswer {
    std::optional<std::string> password;  // none: Cancel
};
struct UnlockAnswer {
    PendingUnlock record;
    std::optional<std::string> password;
};
struct SavePromptReply {
    SaveAnswer answer;
};
struct FullSaveReply {
    PendingFullSave record;
    FullSaveAnswer answer;
};
struct OpenAddress {
    std::string address;
};
struct LocalLinkAnswer {
    PendingLocalLink record;
    bool allowed = false;
};
using PromptAnswer =
    std::variant<PasswordAnswer, UnlockAnswer, SavePromptReply, FullSaveReply, OpenAddress, LocalLinkAnswer>;

struct PromptCards {
    Prompts prompts;
    std::uint64_t raised = 0;
    const void* shown_bytes = nullptr;  // the bytes of the App's prompt the card stands for
    std::vector<PromptAnswer> answers;  // of this frame, in order
    // What runs after the save the full-save card asks about, once it is written.
    std::function<void(App&)> after_full_save;

    // A prompt of the cards other than the password prompt is open.
    bool other_open() const { return prompts.unlock || prompts.full_save || prompts.link || prompts.local_link; }

    // Draws the cards, and the windows of the hooks in their places; what was answered
    // waits in `answers`.
    void draw(App& app, Context& ctx, const PromptHooks& hooks = {});
    // Carries out the frame's answers in order, then brings the cards in step again.
    void apply_answers(App& app, Context& ctx);
    // The records the cards show, brought in step with the App's prompts.
    void sync(const App& app);
};

}  // namespace zantorel::gui::app
