// hosts/: the App's side of redaction: the six redaction dialogs drawn as the tool dialog's
// card, what their buttons start (marks over pages, the search behind "Mark all", applying
// the marks, removing hidden information, sanitizing), the redaction tool's marks from a
// text selection or a dragged area, and the word lists read for the search.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/jobs/redaction_work.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"

namespace zantorel::gui::app {

// The command's opening of "Mark Page Range": from the current page to the last, the
// current page alone chosen; nothing without an active document.
void prepare_redact_pages(App& app);
// "Remove hidden information…": the active document's hidden information is counted on a
// thread; the dialog opens with its rows when the counts are in.
void start_hidden_information_scan(App& app);
// The text selection of the active tab as one "Add redaction mark" (none: nothing).
void mark_selection_for_redaction(App& app);
// The tab's pending marks (a selection or a dragged area, PDF user space) as the tab's
// pending "Add redaction mark".
void pending_redaction_mark(App& app, canvas::DocumentTab& tab, const canvas::PendingMarks& marks);

bool draws_redaction_dialog(settings::Dialog kind);
void draw_redaction_dialog_card(App& app, Context& ctx, const DialogRef& open);
// The step after the drawing: the card's buttons carried out, the card closed when asked.
void apply_redaction_dialog_answer(App& app);
// The primary button of a redaction dialog, as the dialog host's default steps reach it.
void run_redaction_action(App& app, settings::Dialog kind);
// "Import list…": a text file of at most 1 MB read off the frame into the word list.
void pick_word_list(App& app);

// "Mark all" of "Find text and redact": the search starts on its thread (a blank phrase
// or list gives "No matches." at once); nothing while one runs.
void mark_all_matches(App& app);
// The frame's step: finished searches and scans, and word lists read.
void take_redaction_work(App& app);
// Waits for the running search and scan and takes them (tests).
void finish_redaction_work(App& app);

}  // namespace zantorel::gui::app
