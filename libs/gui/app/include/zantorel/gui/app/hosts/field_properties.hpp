// The field properties of form fields: opening the dialog of one field or the shared one
// of several selected fields, and what their OK applies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::canvas {
class DocumentTab;
}

namespace zantorel::gui::app {

class App;

// The properties of the active tab's field with this full name, for its widget at
// `widget`: the shared dialog of the selection when the field is one of two or more
// selected fields (a toast when they can't be edited together), else the dialog of the
// field alone (nothing when the field is gone). Opening either clears the other.
void open_field_properties(App& app, std::string_view full_name, std::size_t widget);
// "form.field.properties": the focused field of the active tab; without one, a toast.
void open_selected_field_properties(App& app);

// The single field's OK: its change applied as one step "Change field properties"; true
// closes the dialog (nothing to change closes it too) and a renamed field stays selected
// under its new name. Refused, false, with the message kept in the dialog.
bool apply_field_properties(App& app);
// The shared dialog's OK; true closes it, false keeps it open with its error.
bool apply_shared_field_properties(App& app);

}  // namespace zantorel::gui::app
