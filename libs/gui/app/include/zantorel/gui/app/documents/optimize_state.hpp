// What the App keeps for reducing file sizes (optimizing.hpp): the PDF Optimizer's
// choices for the whole run of the program, the one run of the window with its notice,
// the Space Audit's rows and the audit being read, and where the threads come from
// (tests hand in their own).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/optimize/audit_job.hpp"
#include "zantorel/gui/optimize/choices.hpp"
#include "zantorel/gui/optimize/run.hpp"

namespace zantorel::gui::app {

// What the optimiser's dialogs answered in the frame, carried out after the drawing.
struct OptimizeDialogAnswer {
    bool ok = false;
    bool cancel = false;
    bool audit_ok = false;
    bool dismissed = false;
};

struct OptimizeState {
    gui::optimize::OptimizeDialogState dialog;
    std::optional<gui::optimize::OptimizeRun> run;
    std::optional<gui::optimize::OptimizeNotice> notice;
    std::vector<gui::optimize::SpaceUsage> audit_rows;
    std::shared_ptr<gui::optimize::AuditShared> audit;
    std::optional<OptimizeDialogAnswer> answer;
    gui::optimize::ThreadStart threads = gui::optimize::detached_threads();
};

// The App's record, made when first asked for.
OptimizeState& optimize_state(App& app);

// The end of a run for the document: the copy offered in a save dialog, the "already
// as small" notice, or the error.
void finish_optimize(App& app, engine::DocId document, bool details, gui::optimize::OptimizeResult result);

}  // namespace zantorel::gui::app
