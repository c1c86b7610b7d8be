// Where the last frame put a widget, found by its label in the accessibility tree
// (set_access_output must be on).
#pragma once

#include <map>
#include <optional>
#include <string>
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

// The first widget of the last frame labelled exactly `label`, placed or not.
inline const WidgetDescription* node_labelled(Context& ui, std::string_view label) {
    const AccessTree* tree = access_tree(ui);
    if (!tree) return nullptr;
    for (const auto& [id, node] : tree->nodes)
        if (node.label == label) return &node;
    return nullptr;
}

// Every labelled widget that has a place on the screen, by its label (a later widget with the
// same label wins).
inline std::map<std::string, Rect> labelled_places(Context& ui) {
    std::map<std::string, Rect> places;
    const AccessTree* tree = access_tree(ui);
    if (!tree) return places;
    for (const auto& [id, node] : tree->nodes) {
        const auto place = tree->places.find(id);
        if (node.label && place != tree->places.end() && place->second.bounds) places[*node.label] = *place->second.bounds;
    }
    return places;
}

}  // namespace zantorel::gui::testing
