// Small choice controls the dialogs share: a drop-down over a fixed list of values, the
// currency symbols of a number format, and the OK / Cancel row.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/widgets/dialog_controls.hpp"

namespace zantorel::gui {

class Context;

// One value of a choice box and its label, already translated.
template <class T>
struct LabelledChoice {
    T value;
    std::string_view label;
};

// The first choice holding the value; none when no choice does.
template <class T>
std::optional<std::size_t> first_matching_choice(std::span<const LabelledChoice<T>> choices, const T& value) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value) return i;
    return std::nullopt;
}

// A drop-down showing the first matching choice's label (empty when none matches), one
// line per choice when open; picking a line sets the value.
template <class T>
void choice_box(Context& ctx, std::string_view id, T& value, std::span<const LabelledChoice<T>> choices, float width) {
    const std::optional<std::size_t> current = first_matching_choice(choices, value);
    std::vector<std::string> labels;
    labels.reserve(choices.size());
    for (const LabelledChoice<T>& c : choices) labels.emplace_back(c.label);
    const std::string_view shown = current ? choices[*current].label : std::string_view{};
    if (const std::optional<std::size_t> picked = text_combo(ctx, id, shown, labels, current, width))
        value = choices[*picked].value;
}

// The currency symbols in their order: none, "$", "€", "£", "¥", "CHF " (with its space).
std::span<const std::string_view> currency_symbols();
// What the closed "fmt-cur" box shows: the symbol, or the translated "None".
std::string currency_shown(std::string_view currency);
// The box "fmt-cur", 70 points wide; picking an entry sets the currency text.
void currency_choices(Context& ctx, std::string& currency);

// "OK" (primary, at the right edge) and "Cancel" to its left; a press sets its flag.
void ok_cancel_row(Context& ctx, bool& ok, bool& cancel);

}  // namespace zantorel::gui
