// Key tables that turn presses into commands: the save prompt's answers, the combine
// list's commands, and the page view's taking of the frame's scroll.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

// The clipboard command a key press stands for, as the window system's keys give them:
// Ctrl+C or Ctrl+Insert copies, Ctrl+X or Shift+Delete cuts, Ctrl+V or Shift+Insert pastes.
enum class ClipboardKey : std::uint8_t { Copy, Cut, Paste };
std::optional<ClipboardKey> clipboard_key(Key key, Modifiers held);

enum class SavePromptAnswer : std::uint8_t { DontSave, Save, Cancel };

// The save prompt's keys, first match wins: Enter saves, Escape cancels, Command+D,
// Alt+D and Alt+N answer "Don't save". Matching presses are consumed.
std::optional<SavePromptAnswer> save_prompt_keys(FrameInput& in);

enum class FocusDirection : std::uint8_t { Back, Forward };

struct CombineSelectAll {};
struct CombineMoveFocus {
    FocusDirection direction = FocusDirection::Forward;
    bool extend = false;
    std::size_t step = 1;
};
struct CombineMoveUp {};
struct CombineMoveDown {};
struct CombineRemove {};
struct CombineSpace {};
using CombineListCommand =
    std::variant<CombineSelectAll, CombineMoveFocus, CombineMoveUp, CombineMoveDown, CombineRemove, CombineSpace>;

struct CombineListInputs {
    bool item_commands = false;  // item commands are enabled
    bool space_free = false;     // no widget, or the list itself, holds the keyboard focus
    std::size_t grid_columns = 0;  // 0 for the list layout, else the grid's column count
};
std::optional<CombineListCommand> combine_list_keys(FrameInput& in, const CombineListInputs& inputs);

// The frame's scroll delta, which is then zero for every other scroll area.
Vec2 take_scroll_delta(FrameInput& in);

}  // namespace zantorel::gui
