#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui {

std::optional<ClipboardKey> clipboard_key(Key key, Modifiers held) {
    const bool ctrl_only = held.ctrl && !held.shift && !held.alt;
    const bool shift_only = held.shift && !held.ctrl && !held.alt;
    if (ctrl_only && (key == Key::C || key == Key::Insert)) return ClipboardKey::Copy;
    if ((ctrl_only && key == Key::X) || (shift_only && key == Key::Delete)) return ClipboardKey::Cut;
    if ((ctrl_only && key == Key::V) || (shift_only && key == Key::Insert)) return ClipboardKey::Paste;
    return std::nullopt;
}

std::optional<SavePromptAnswer> save_prompt_keys(FrameInput& in) {
    struct Row {
        Modifiers pattern;
        Key key;
        SavePromptAnswer answer;
    };
    static constexpr std::array rows{
        Row{Modifiers::none(), Key::Enter, SavePromptAnswer::Save},
        Row{Modifiers::none(), Key::Escape, SavePromptAnswer::Cancel},
        Row{Modifiers::make_command(), Key::D, SavePromptAnswer::DontSave},
        Row{Modifiers::make_alt(), Key::D, SavePromptAnswer::DontSave},
        Row{Modifiers::make_alt(), Key::N, SavePromptAnswer::DontSave},
    };
    for (const Row& r : rows)
        if (consume_key(in, r.pattern, r.key)) return r.answer;
    return std::nullopt;
}

std::optional<CombineListCommand> combine_list_keys(FrameInput& in, const CombineListInputs& inputs) {
    if (consume_key(in, Modifiers::make_command(), Key::A)) return CombineSelectAll{};
    if (inputs.item_commands) {
        if (inputs.space_free && consume_key(in, Modifiers::none(), Key::Space)) return CombineSpace{};
        if (consume_key(in, Modifiers::make_alt(), Key::ArrowUp)) return CombineMoveUp{};
        if (consume_key(in, Modifiers::make_alt(), Key::ArrowDown)) return CombineMoveDown{};
        if (consume_either(in, Modifiers::none(), Key::Delete, Key::Backspace)) return CombineRemove{};
    }
    const bool grid = inputs.grid_columns > 0;
    const std::size_t vertical_step = grid ? std::max<std::size_t>(inputs.grid_columns, 1) : 1;
    struct Move {
        Key key;
        FocusDirection direction;
        std::size_t step;
    };
    std::vector<Move> moves{{Key::ArrowUp, FocusDirection::Back, vertical_step},
                            {Key::ArrowDown, FocusDirection::Forward, vertical_step}};
    if (grid) {
        moves.push_back({Key::ArrowLeft, FocusDirection::Back, 1});
        moves.push_back({Key::ArrowRight, FocusDirection::Forward, 1});
    }
    for (const Move& m : moves) {
        if (consume_key(in, Modifiers::make_shift(), m.key)) return CombineMoveFocus{m.direction, true, m.step};
        if (consume_key(in, Modifiers::none(), m.key)) return CombineMoveFocus{m.direction, false, m.step};
    }
    return std::nullopt;
}

Vec2 take_scroll_delta(FrameInput& in) { return std::exchange(in.scroll_delta, Vec2{}); }

}  // namespace zantorel::gui
