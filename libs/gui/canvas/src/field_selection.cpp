#include "zantorel/gui/canvas/field_selection.hpp"

#include <algorithm>

namespace zantorel::gui::canvas {

bool FieldSelection::contains(const FieldKey& key) const {
    return primary == key || std::ranges::find(others, key) != others.end();
}

bool FieldSelection::holds_field(std::string_view name) const {
    return primary_is(name) || std::ranges::any_of(others, [&](const FieldKey& k) { return k.name == name; });
}

std::vector<FieldKey> FieldSelection::keys() const {
    std::vector<FieldKey> out;
    out.reserve(size());
    if (primary) out.push_back(*primary);
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

std::vector<std::string> FieldSelection::names() const {
    std::vector<std::string> out;
    for (const FieldKey& key : keys())
        if (std::ranges::find(out, key.name) == out.end()) out.push_back(key.name);
    return out;
}

void select_field(FieldSelection& selection, FieldKey key, bool additive) {
    if (!additive || !selection.primary) {
        selection.primary = std::move(key);
        selection.others.clear();
        return;
    }
    if (*selection.primary == key) {
        if (selection.others.empty()) {
            selection.primary.reset();
        } else {
            selection.primary = std::move(selection.others.front());
            selection.others.erase(selection.others.begin());
        }
        return;
    }
    if (const auto found = std::ranges::find(selection.others, key); found != selection.others.end())
        selection.others.erase(found);
    else
        selection.others.push_back(std::move(key));
}

}  // namespace zantorel::gui::canvas
