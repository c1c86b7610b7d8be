// What the pages of the active tab asked for while they were drawn, carried out right
// after the drawing in a fixed order: the link to follow, the finished marquee or
// snapshot rectangle, the tool's return to Select, pending marks, the text-selection
// row's action and the edit a tool queued.
#pragma once

#include <cstddef>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/app/hosts/canvas_tools.hpp"
#include "zantorel/gui/canvas/page_requests.hpp"

namespace zantorel::gui::app {

class App;

// Follows a clicked link of tab `index`'s document.
void follow_link_action(App& app, std::size_t index, const canvas::LinkAction& action);

// The page view's canvas tool for the application's tool.
canvas::PageTool page_tool(const CanvasTool& tool);

void carry_out_page_requests(App& app, std::size_t index, canvas::PageViewRequests requests);
// The files picked for "Attach file" that were read: each becomes an attachment comment
// at its point, or a toast saying why it could not.
void take_read_attachments(App& app);

}  // namespace zantorel::gui::app
