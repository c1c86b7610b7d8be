// Preparing a form on the active tab's drawn pages: the pointer step of each page (select,
// place, move, resize) right after the page view, the gesture's outline, and after the
// drawing the new field's edit and the properties a double click asked for.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/prepare/arrange.hpp"

namespace zantorel::gui::app {

class App;

struct FormPreparing {
    std::optional<canvas::FieldKey> open_properties;  // the widget double-clicked
    bool created = false;                              // the tab's pending edit makes a new field
};

FormPreparing prepare_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                     std::span<const canvas::PageGeometry> pages, bool input_allowed);
// Runs before the page view's own requests: a new field is applied here, so that it is
// selected once it is in, and the field tool gives way to selecting.
void carry_out_form_preparing(App& app, std::size_t index, FormPreparing asked);

// The selected widgets of the active tab arranged on its primary one, queued as the tab's
// pending edit (nothing when no widget would move).
void arrange_selected_fields(App& app, canvas::DocumentTab& tab, prepare::ArrangeOp op);

}  // namespace zantorel::gui::app
