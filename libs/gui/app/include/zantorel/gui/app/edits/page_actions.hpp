// The page actions asked for while the page view, the thumbnails, the organise toolbar
// or the camera-photo bar were drawn, carried out afterwards.
#pragma once

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/edits/page_actions.hpp"

namespace zantorel::gui::app {

// Carries out a page action for the active tab.
void run_page_action(App& app, const edits::PageAction& action);
// Carries out the page actions queued while the frame was drawn, in the order they were
// asked for, and empties the queue.
void run_queued_page_actions(App& app);

// What the active tab's page view left after drawing: its pending edit, applied as one
// undoable step, then its page action.
void run_page_view_requests(App& app);

}  // namespace zantorel::gui::app
