// Where the last frame put a widget, found by its label in the accessibility tree
// (set_access_output must be on).
#pragma once

#include <optional>
#include <string_view>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::testing {

// The centre of the first widget labelled `label` that has a place on the screen.
inline std::optional<Vec2> centre_of_label(Context& ui, std::string_view label) {
    const AccessTree* tree = access_tree(ui);
    if (!tree) return std::nullopt;
    for (const auto& [id, node] : tree->nodes) {
        if (node.label != label) continue;
        const auto place = tree->places.find(id);
        if (place == tree->places.end() || !place->second.bounds) continue;
        return (place->second.bounds->min + place->second.bounds->max) * 0.5f;
    }
    return std::nullopt;
}

}  // namespace zantorel::gui::testing
