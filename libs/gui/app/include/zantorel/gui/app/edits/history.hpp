// Undo and redo of the active document, and the page clipboard that carries pages
// between documents.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// One step back (`undo` true) or forward in the active document's history, with the
// toast "Undid {label}" or "Redid {label}".
void undo_or_redo(app::App& app, bool undo);

// Copies (or cuts) the selected pages of the active tab, or its current page.
void copy_or_cut_pages(app::App& app, bool cut);
// Inserts the clipboard's pages after the last selected page of the active tab and
// selects them.
void paste_pages(app::App& app);

}  // namespace zantorel::gui::app
