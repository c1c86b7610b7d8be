// The page tools on the App: the measure commands, the Measure panel's requests, the
// measurement export, and the measuring tool and object selection around the active
// tab's page view.
#pragma once

#include <span>
#include <string_view>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/pagetools/tab_tools.hpp"
#include "zantorel/gui/pagetools/views.hpp"

namespace zantorel::gui::app {

class App;

// The page tools of the tab showing `id` (made on first use).
pagetools::TabTools& page_tools_of(App& app, engine::DocId id);

// Every "measure." command: the Tools panel shows the "measure" page; a kind word starts
// measuring that kind on the active tab; "measure.export" exports the measurements.
void run_measure_command(App& app, std::string_view id);

// The measurements of the active document as "measurements.csv": written into the App's
// output folder when it has one, else where a save dialog says.
void export_measurements_csv(App& app);

// The Measure panel for the active tab, and its requests carried out after it.
void draw_measure_tool_page(App& app, Context& ctx);
void apply_measure_panel_actions(App& app, const pagetools::MeasurePanelActions& actions);

// Before the active tab's page view: the object selection follows the document and the
// arrow keys nudge it (before the view's own keys scroll).
void page_tools_before_view(App& app, Context& ctx, canvas::DocumentTab& tab, const engine::OpenDocument& doc);
// After it, over each drawn page: the measuring tool while the canvas tool is Measure,
// the object selection while the editing tool is.
void page_tools_after_view(App& app, Context& ctx, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                           std::span<const render::PageGeometry> pages, bool input_allowed);

}  // namespace zantorel::gui::app
