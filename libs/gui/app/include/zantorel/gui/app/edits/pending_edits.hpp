// The edit a tool queued during the frame, applied to its tab's document afterwards, and
// the typed input of a tab.
#pragma once

#include <cstddef>

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The typed input of the tab showing `id`, when there is any.
app::TypedInput* typed_input_of(app::App& app, engine::DocId id);

// Applies the queued edit of tab `index`. False only when it committed typed input that
// the engine refused; that input is then back in its editor.
bool apply_pending_edit(app::App& app, std::size_t index);
// The same for the active tab, once a frame after it was drawn; true without one.
bool apply_active_tab_edit(App& app);

// Undo and redo leave no editor, queued edit or changed-field marks on the tab.
void reset_form_state(App& app, engine::DocId id);

}  // namespace zantorel::gui::app
