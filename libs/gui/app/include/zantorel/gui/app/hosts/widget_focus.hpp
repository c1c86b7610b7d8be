// A form field's widget asked into focus as an annotation selects its field. Carried out
// beside the form preparation on the pages (hosts/form_preparing.cpp), declared apart so
// that the frame's logic needs none of its headers.
#pragma once

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;

// Once a frame, before the tabs' annotation-focus requests are taken as comments: a
// request that names a form field's widget (a page and a place in its Annots) asks for
// that widget, and the active tab's field is selected by the widget asked for (its other
// widgets of the same object as further keys; nothing selected when no field has it).
// A request of a tab in the background waits until the tab is active.
void take_widget_focus_requests(App& app, Context& ui);

}  // namespace zantorel::gui::app
