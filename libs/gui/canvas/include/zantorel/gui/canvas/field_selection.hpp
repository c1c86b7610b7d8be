// The form fields selected in one tab: one primary key and the further keys in the order
// they were added. A key names one widget: the field's full name and the widget's index
// among that field's widgets, so two widgets of one field are told apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::canvas {

struct FieldKey {
    std::string name;
    std::size_t widget = 0;
    friend bool operator==(const FieldKey&, const FieldKey&) = default;
};

struct FieldSelection {
    std::optional<FieldKey> primary;
    std::vector<FieldKey> others;

    bool empty() const { return !primary && others.empty(); }
    std::size_t size() const { return (primary ? 1 : 0) + others.size(); }
    void clear() {
        primary.reset();
        others.clear();
    }
    bool contains(const FieldKey& key) const;
    // Whether some widget of the field is selected.
    bool holds_field(std::string_view name) const;
    // Whether the primary key is a widget of the field.
    bool primary_is(std::string_view name) const { return primary && primary->name == name; }
    // The keys, the primary first.
    std::vector<FieldKey> keys() const;
    // The selected fields' full names, each once, the primary's first.
    std::vector<std::string> names() const;
    friend bool operator==(const FieldSelection&, const FieldSelection&) = default;
};

// A click on a widget. Without `additive` (or with nothing selected yet) the key is selected
// alone. With it: the primary key clicked again gives way to the first further key (or to
// none), a further key clicked again is dropped, and any other key is appended.
void select_field(FieldSelection& selection, FieldKey key, bool additive);

}  // namespace zantorel::gui::canvas
