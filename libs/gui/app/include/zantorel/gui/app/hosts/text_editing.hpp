// Existing text on the active tab's drawn pages with the content editing tool: the
// paragraphs' frames, the editing session a click starts and its editing frame, run
// right after the page view's object selection.
#pragma once

#include <span>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;

// Whether the text tool takes the pointer on one of the drawn pages before the object
// selection and the added items get it.
bool text_tool_claims_pointer_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                       std::span<const canvas::PageGeometry> pages);

void edit_paragraphs_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                              std::span<const canvas::PageGeometry> pages, bool input_allowed);

// The "edit" page's format bar while a paragraph of the active tab is edited; each
// change goes in at once as one "Edit text". False when no paragraph is edited.
bool draw_paragraph_format_bar(App& app, Context& ui);

}  // namespace zantorel::gui::app
