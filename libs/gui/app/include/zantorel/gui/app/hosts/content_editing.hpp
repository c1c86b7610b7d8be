// Added items on the active tab's drawn pages in the Edit mode: the pointer handling and
// selection layer per page, the open text box and the keys that act on the selection,
// run right after the page view; and the Tools panel's editors of the selected item.
#pragma once

#include <span>

#include <optional>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/object_menu.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;

// Whether the canvas works on added items: the Edit mode, or the Add text tool.
bool content_editing_active(const App& app);

// The selected added item of the active tab while it is not dragged, in the Edit mode:
// what the page's context menu arranges.
std::optional<canvas::ArrangeTarget> arrange_target(const App& app);

// Moving an added item to the back or the front of its page keeps it selected there.
void keep_arranged_item_selected(App& app, engine::DocId doc, const engine::edits::ArrangeAddedItem& arrange);

// Pixels a point of the pages as the canvas draws them now.
float view_scale(const canvas::DocumentTab& tab);

void edit_added_items_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                               std::span<const canvas::PageGeometry> pages, bool input_allowed);

// The "edit" page's editors: "Edit image" for a selected image item, "Format text" for a
// selected text item, or the Add text tool's hint and the style new boxes start with.
void draw_added_item_editors(App& app, Context& ui);

}  // namespace zantorel::gui::app
