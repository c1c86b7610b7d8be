// Unsaved changes, committing typed input, saving a document to a file and reverting
// it to its last saved state.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The unsaved-changes test of one tab: false for an index outside the tab list and
// for a document the engine no longer has.
bool tab_has_unsaved_changes(const app::App& app, std::size_t index);

// What comes next once what was typed is in the document; it answers whether it went on.
using Step = std::function<bool(app::App&)>;

// Commits what is typed into the active tab, then runs `then`: at once, or once the field
// values committed before are in (in the frame that takes the last one's result). False
// when something typed stayed uncommitted (its message is shown; `then` never runs);
// otherwise `then`'s answer when it ran at once, true while it waits.
bool commit_text_edit(app::App& app, Step then = {});
// Everything that must be in the document before it is saved, then `then` as above; false
// when something typed can't go in.
bool finish_pending_edits(app::App& app, engine::DocId id, Step then = {});

// Writes the document to `path` (a temporary file beside it, renamed over it) and reads
// it back from there, on a job: true when the save started, or when it waits for field
// values committed before it (the document is busy with the save meanwhile, and a second
// save is refused with that reason). A refused value ends the save. What the save shows, and
// `then`, follow in the frame that takes its result (then only when it worked); every
// failure is shown. Over the document's own file the changes are appended; when they
// can't be (the file's cross-reference data was rebuilt) the full-save card asks first
// and nothing is written yet.
bool save_document_as(app::App& app, engine::DocId id, const std::string& path,
                      std::function<void(app::App&)> then = {});

// Carries out the full-save card's answer: Save As asks for a new file, Save in full
// writes the whole file again in its place, Cancel saves nothing. `then` follows a
// save that worked.
void answer_full_save_prompt(app::App& app, const PendingFullSave& record, FullSaveAnswer answer,
                             std::function<void(app::App&)> then);

// Saves the document where it lives, or first asks where when it has no file or its
// file lies in a mail program's attachment folder; `then` runs after a successful save
// (in the frame that takes the save's result). With `always_ask` (Save As) the dialog
// comes every time; it opens in the folder of the document's file. True when the save
// in place started.
bool save_or_ask(app::App& app, engine::DocId id, std::function<void(app::App&)> then, bool always_ask = false);

// Saves the tab's document, as "file.save" and "file.save_as" and the page view's Save
// do: what is typed is committed first, then `save_or_ask`. True only when the save
// started now or waits for field commits; after a dialog the save happens when a path
// comes back.
bool save_tab(app::App& app, std::size_t index, bool always_ask);

// Throws the active document's changes away and returns to its last saved state, once the
// values committed before are in.
void revert_to_saved(app::App& app);

}  // namespace zantorel::gui::app
