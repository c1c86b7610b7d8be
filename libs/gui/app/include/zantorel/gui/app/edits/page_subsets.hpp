// The Rotate Pages dialog's rotation and the comment summary, carried out on the active
// document.
#pragma once

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/edits/page_subsets.hpp"

namespace zantorel::gui::app {

using edits::RotateChoice;

// Rotates the chosen pages of the active document as one undoable step, or says that
// no page matches.
void rotate_page_subset(App& app, const RotateChoice& choice);

// Makes the comment summary of the active document and opens it as a new tab.
void summarize_comments(App& app, engine::CommentSort sort);

}  // namespace zantorel::gui::app
