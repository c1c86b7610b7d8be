#include "zantorel/gui/canvas/field_selection.hpp"

#include <algorithm>
#include <utility>

namespace zantorel::gui::canvas {

namespace {

const forms::FormField* field_named(std::span<const forms::FormField> fields, std::string_view name) {
    const auto found = std::ranges::find(fields, name, &forms::FormField::name);
    return found == fields.end() ? nullptr : &*found;
}

}  // namespace

bool FormSelection::contains(const FieldKey& key) const {
    return primary == key || std::ranges::find(others, key) != others.end();
}

bool FormSelection::holds_field(std::string_view name) const {
    return primary_is(name) || std::ranges::any_of(others, [&](const FieldKey& k) { return k.name == name; });
}

std::vector<FieldKey> FormSelection::keys() const {
    std::vector<FieldKey> out;
    out.reserve(size());
    if (primary) out.push_back(*primary);
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

std::vector<std::string> FormSelection::names() const {
    std::vector<std::string> out;
    for (const FieldKey& key : keys())
        if (std::ranges::find(out, key.name) == out.end()) out.push_back(key.name);
    return out;
}

void FormSelection::click_widget(FieldKey key, bool toggle) {
    if (!toggle || !primary) {
        primary = std::move(key);
        others.clear();
        return;
    }
    if (*primary == key) {
        if (others.empty()) {
            primary.reset();
        } else {
            primary = std::move(others.front());
            others.erase(others.begin());
        }
        return;
    }
    if (const auto found = std::ranges::find(others, key); found != others.end())
        others.erase(found);
    else
        others.push_back(std::move(key));
}

void FormSelection::reconcile(std::span<const forms::FormField> fields) {
    if (const std::optional<std::size_t> created = std::exchange(pending_creation, std::nullopt)) {
        if (fields.size() > *created) {
            primary = FieldKey{fields.back().name, 0};
        } else if (primary) {
            if (const forms::FormField* field = field_named(fields, primary->name))
                primary->widget = field->widgets.empty() ? 0 : field->widgets.size() - 1;
        }
    }
    if (!primary) return;
    const forms::FormField* field = field_named(fields, primary->name);
    if (!field || primary->widget >= field->widgets.size()) primary.reset();
}

void select_field(FormSelection& selection, FieldKey key, bool additive) { selection.click_widget(std::move(key), additive); }

void select_field_by_widget_key(FormSelection& selection, std::span<const forms::FormField> fields, std::uint64_t key) {
    selection.clear();
    for (const forms::FormField& field : fields)
        for (std::size_t i = 0; i < field.widgets.size(); ++i) {
            if (field.widgets[i].id.number != key) continue;
            if (!selection.primary)
                selection.primary = FieldKey{field.name, i};
            else
                selection.others.push_back(FieldKey{field.name, i});
        }
}

}  // namespace zantorel::gui::canvas
