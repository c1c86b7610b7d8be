// Drawing of the form preparation's running gesture over the pages.
#pragma once

#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::app {

// The running gesture's outline (a marquee, a new field's rectangle, a moved or resized
// widget), clipped to the tab's viewport.
void paint_form_gesture(const canvas::DocumentTab& tab, const Rect& outline);

}  // namespace zantorel::gui::app
