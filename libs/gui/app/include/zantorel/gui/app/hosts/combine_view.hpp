// hosts/: the App's side of each view: what it reads before the drawing and what it carries out after.
// The Combine Files view on the App: the thumbnails' poll of each frame, what the view is
// given (the page selections, the duplicates, the form-field names a combine would
// rename, why Combine can't run), and what it asked for carried out after the drawing.
#pragma once

#include <optional>
#include <string>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/combine/views.hpp"

namespace zantorel::gui::app {

// Every frame: what the list no longer wants is dropped, finished pictures are taken
// and new renders started (the keep test follows the rows).
void poll_combine_thumbnails(App& app, Context& ctx);

// The frame's inputs of the view: it cleans the selections first and starts the
// field-name check on a job when the rows or their passwords changed.
combine::CombineViewInput combine_view_input(App& app, bool files_hovering);
// What the view asked for, in the frame's order: the Pages edit's undo step, the
// prompt, the action, the Combine press and the notice about unreadable files.
void apply_combine_view_output(App& app, combine::CombineViewOutput out);
// Draws the view in the current toolkit window and carries out what it asked for.
void draw_combine_view(App& app, Context& ctx);

// What the preview shows: the row's name, the page (from 0) and its picture's state.
struct CombinePreviewSummary {
    std::string file;
    std::uint64_t page = 0;
    combine::ThumbnailStatus render;
};
std::optional<CombinePreviewSummary> combine_preview_summary(const App& app);
// The state of each row's first selected page's picture, in row order.
std::vector<combine::ThumbnailStatus> combine_thumbnail_states(const App& app);

}  // namespace zantorel::gui::app
