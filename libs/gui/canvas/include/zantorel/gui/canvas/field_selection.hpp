// The form fields selected in one tab while a form is prepared: one primary key and the
// further keys in the order they were added, with the pointer gesture in progress. A key
// names one widget: the field's full name and the widget's index among that field's
// widgets, so two widgets of one field are told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/forms/model.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::canvas {

struct FieldKey {
    std::string name;
    std::size_t widget = 0;
    friend bool operator==(const FieldKey&, const FieldKey&) = default;
};

// The pointer gesture of form preparation in progress.
enum class FormDrag : std::uint8_t { None, ToolRect, Marquee, Move, Resize };

struct FormSelection {
    std::optional<FieldKey> primary;
    std::vector<FieldKey> others;  // each key at most once, in the order added

    // From the frame a field tool queued a new field until the next `reconcile`: the
    // number of fields then.
    std::optional<std::size_t> pending_creation;
    // The selection as a marquee found it (the primary first); only while it runs.
    std::optional<std::vector<FieldKey>> marquee_base;
    FormDrag drag = FormDrag::None;
    std::size_t drag_page = 0;
    bool left_edge = false;  // the corner a resize holds
    bool top_edge = false;
    Vec2 start;  // where a tool rectangle or a marquee began
    Vec2 press;  // where the press that started the drag went down
    // After a cancelled marquee the pointer counts again once no button is down.
    bool ignore_until_release = false;
    // The last primary press on a widget, for telling a double click.
    std::optional<double> last_press_time;
    Vec2 last_press_at;
    // A widget asked for by its object number; the next frame selects its field.
    std::optional<std::uint64_t> requested_widget;

    bool empty() const { return !primary && others.empty(); }
    std::size_t size() const { return (primary ? 1 : 0) + others.size(); }
    void clear() {
        primary.reset();
        others.clear();
    }
    void clear_extra() { others.clear(); }
    bool contains(const FieldKey& key) const;
    // Whether some widget of the field is selected.
    bool holds_field(std::string_view name) const;
    // Whether the primary key is a widget of the field.
    bool primary_is(std::string_view name) const { return primary && primary->name == name; }
    // The keys, the primary first.
    std::vector<FieldKey> keys() const;
    // The selected fields' full names, each once, the primary's first.
    std::vector<std::string> names() const;
    std::vector<std::string> selected_field_names() const { return names(); }
    // A click on a widget. Without `toggle` (or with nothing selected yet) the key is
    // selected alone. With it: the primary key clicked again gives way to the first
    // further key (or to none), a further key clicked again is dropped, and any other key
    // is appended.
    void click_widget(FieldKey key, bool toggle);
    // Once a frame with the current fields: a field just created is selected (the last
    // field of the form, or the last widget of the primary's field when a button joined
    // it), and a primary whose field or widget is gone is dropped. Further keys stay.
    void reconcile(std::span<const forms::FormField> fields);

    friend bool operator==(const FormSelection&, const FormSelection&) = default;
};

// `selection.click_widget(key, additive)`.
void select_field(FormSelection& selection, FieldKey key, bool additive);

// Selects the field of the first widget whose object number is `key`, the later widgets
// with that number as further keys; nothing is selected when no widget has it.
void select_field_by_widget_key(FormSelection& selection, std::span<const forms::FormField> fields, std::uint64_t key);

}  // namespace zantorel::gui::canvas
