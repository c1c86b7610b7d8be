// What start options change besides the workspace dock and the App's own fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/gui/app/hosts/canvas_tools_state.hpp"

namespace zantorel::gui::app {

using settings::AnimationEffects;
using settings::CombineView;
using settings::Dialog;
using settings::ScrollSpeed;

// The interface scale asked for by the start option: none is automatic.
struct UiScale {
    std::optional<float> factor;
    friend bool operator==(const UiScale&, const UiScale&) = default;
};

// Interface state that start options change and that the App keeps nowhere else; the
// settings values they change are the App's record fields.
struct OptionState {
    std::optional<Mode> forced_mode;
    bool tools_expanded = false;
    std::string palette_query;
    std::array<std::optional<CommentTool>, 3> last_comment_tools;
};

}  // namespace zantorel::gui::app
