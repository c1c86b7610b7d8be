// The App's side of reducing a document's file size: "Reduce file size…" and the PDF
// Optimizer's OK start a run on the active document, the frame polls it (its progress
// notice, a cancel from the notice), and its end offers the smaller copy in a save
// dialog, never replacing the open document. The Space Audit is read off the frame and
// its dialog opens with the rows. The run itself is gui/optimize's.
#pragma once

#include <optional>
#include <string>

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// `optimize.reduce`: a run with the optimiser's defaults and nothing discarded; its copy
// is saved only when smaller.
void reduce_file_size(App& app);
// The PDF Optimizer's OK: a run with copies of the dialog's options and discard list.
void start_optimize_with_dialog_options(App& app);
// The notice's Cancel: the run stops at the optimiser's next report.
void cancel_optimize(App& app);

// The step after the drawing: the optimiser dialogs' answer carried out. OK or Cancel
// close the PDF Optimizer, "Audit space usage…" reads the audit off the frame, the Space
// Audit's OK brings the optimizer back; then OK starts the run.
void apply_optimize_dialog_answer(App& app);

// `optimize.audit`, once the PDF Optimizer is open: its Space Audit read off the frame, as
// its "Audit space usage…" button does.
void audit_space_usage(App& app);

// The frame's step: the run's notice updated or its end handled, and the audit's rows
// taken (opening the Space Audit). True while a run goes on, when the frame asks for
// another one after 50 ms.
bool poll_optimize(App& app);

// The notice of a run that goes on, as the progress bar shows it.
struct OptimizeNoticeLine {
    std::string text;
    float fraction = 0;
    bool cancellable = false;
};
std::optional<OptimizeNoticeLine> optimize_notice(const App& app);

}  // namespace zantorel::gui::app
