// Whether a command may run now, and the message shown when it may not. Menus, the
// command palette and the command runner all ask through here, so they agree.
#pragma once

#include <optional>
#include <string>

#include "zantorel/engine/command_catalog.hpp"

namespace zantorel::gui::commands {

// What the availability of a command depends on besides the engine's own test.
struct CommandContext {
    const engine::Engine* engine = nullptr;  // none: no document is known
    std::optional<engine::DocId> active_document;  // the active document tab's document
    bool combine_showing = false;  // the Combine view is open and shown (no document tab active)
    bool combine_can_undo = false;
    bool combine_can_redo = false;
    bool two_up = false;  // the active document tab shows two pages side by side
    // "{operation} is still running" while a job works on the active document: the
    // commands that would change or close it wait for the job.
    std::optional<std::string> busy;
};

// Whether the command would change or close the document it runs on.
bool changes_or_closes_document(const engine::Command& command);

// Whether the command may run: the Combine view's own history decides Undo and Redo
// while it is shown; otherwise the engine's test, and the cover page only in two-up;
// none that changes or closes a busy document.
bool command_available(const CommandContext& context, const engine::Command& command);

// The translated message shown when the command is refused in this context.
std::string refusal_message(const CommandContext& context, const engine::Command& command);

// The shortcut as menus, hover texts and the palette show it: "Ctrl+Shift+S" with each
// part translated in the context "key", or the Mac symbols followed by the key.
std::string translated_label(const engine::Shortcut& shortcut, bool mac_style = false);

}  // namespace zantorel::gui::commands
