// Preparing a form on the active tab's drawn pages: the pointer step of each page (select,
// place, move, resize) right after the page view, the gesture's outline, and the
// arrangement the page's context menu asked for. What the gestures ask of the App (the
// field's properties after a double click, the field tool giving way once a field is
// placed) goes into the page view's requests, carried out after the drawing.
#pragma once

#include <span>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/page_requests.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/prepare/arrange.hpp"
#include "zantorel/gui/prepare/canvas_input.hpp"

namespace zantorel::gui::app {

class App;

void prepare_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                            std::span<const canvas::PageGeometry> pages, bool input_allowed,
                            canvas::PageViewRequests& requests);

// The tab's gesture state, kept in the window's memory per document.
prepare::FormGesture& form_gesture(Context& ui, engine::DocId doc);

// The selected widgets of `tab` arranged on its primary one, queued as the tab's pending
// edit (nothing when no widget would move).
void arrange_selected_fields(const engine::OpenDocument& doc, canvas::DocumentTab& tab, prepare::ArrangeOp op);

}  // namespace zantorel::gui::app
