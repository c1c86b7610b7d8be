// The form filling the page view runs with the default tool: per drawn page, the click
// on a field widget and the field states painted over the page; once a frame, the
// editor of the field being filled (a text box, with a month calendar for date fields,
// or a choice popup) floating over its widget.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/forms/filling.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::forms_ui {

// Values committed and not in the document yet, by field name: shown over the page
// until the document has them.
using PendingValues = std::map<std::string, std::vector<std::string>, std::less<>>;

// What the form steps of one frame look at.
struct FormFrame {
    std::span<const FormField> fields;
    std::span<const PageGeometry> pages;
    engine::DocId doc;
    bool filling_allowed = true;  // the security settings allow filling in
    bool input_allowed = true;    // nothing blocks the page view's input
    bool pointer_free = true;     // no link took this frame's click
    bool pointer_on_pages = true; // the pointer is over the pages, not over a window above them
    Rect clip;                    // the page view's visible area
    const PendingValues* pending = nullptr;
};

using ChangedFieldMarks = std::set<std::pair<std::string, std::size_t>>;

// The pointer over a drawn page: the cursor over a field widget and a completed click on
// it. `taken`: a field click was handled, or the button is held over a field.
struct TileAnswer {
    bool taken = false;
    FieldClick click;
};
TileAnswer handle_field_click(Context& ui, const FormFrame& frame, std::size_t page, const DrawnPage& drawn,
                              edits::TypedInput& input);

// The outline of the widget being edited, the new values of changed fields (and the
// values still on their way into the document) over the stale raster, and the hover
// outline.
void paint_field_states(Context& ui, const FormFrame& frame, std::size_t page, const DrawnPage& drawn,
                        const edits::TypedInput& input, const ChangedFieldMarks& marks);

// What the editor asks of the tab besides the queued edit it leaves in `input`.
struct EditorAnswer {
    std::optional<std::size_t> go_to_page;  // a Tab move to a widget not drawn this frame
};
EditorAnswer form_editor_overlay(Context& ui, const FormFrame& frame, edits::TypedInput& input,
                                 std::span<const std::pair<std::size_t, DrawnPage>> drawn,
                                 const engine::Today& today);

// The month calendar under a date field: the picked date as text, or none.
std::optional<std::string> date_picker(Context& ui, engine::DocId doc, edits::FieldEditor& editor,
                                       const Rect& field, std::string_view picture, const engine::Today& today);

}  // namespace zantorel::gui::forms_ui
