// The widgets of the last drawn frame as the control channel lists them ("ui.inspect"),
// and the two ways a client names one to act on: by the id "ui.inspect" reported, or by
// its label.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/control/params.hpp"
#include "zantorel/gui/control/plugin.hpp"
#include "zantorel/gui/input/text_fit.hpp"

namespace zantorel::gui::control {

inline constexpr std::string_view kPoisoned = "control state poisoned";

// The reply of "ui.inspect": {"count", "truncated", "widgets"}. Builds with test hooks
// add the text-fit probe's "overflow" and "elided" to each record, from `fits`.
Json inspect_widgets(ControlPluginState& state, const Json& params, const TextFits* fits = nullptr);

// A widget found for an action.
struct FoundWidget {
    std::uint64_t id = 0;
    const AccessNode* node = nullptr;  // valid while the lock is held
};

// Which widgets a label lookup accepts, and how labels compare.
enum class LabelRule : std::uint8_t {
    Click,  // clickable and enabled; labels equal after full Unicode lower-casing
    Focus,  // focusable and enabled; labels equal ignoring the case of ASCII letters
};

// By the parameter "id": a non-negative integer, or a string of decimal digits with at
// most one leading "+", that fits in 64 bits and names a widget on screen.
std::expected<FoundWidget, std::string> find_widget_by_id(ControlPluginState::Data& data, const Json& id,
                                                          std::string_view method);
// By label: exactly one widget of the frame must qualify.
std::expected<FoundWidget, std::string> find_widget_by_label(ControlPluginState::Data& data, std::string_view label,
                                                             LabelRule rule, std::string_view method);

// The widget record of "ui.inspect" for one node.
Json widget_record(std::uint64_t id, const AccessNode& node, std::uint64_t depth, bool focused,
                   const TextFit* fit = nullptr);

}  // namespace zantorel::gui::control
