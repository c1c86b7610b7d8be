// jobs/: a comparison job with its thread's work given (the two documents' comparison
// in the program, work that throws in the tests).
#pragma once

#include <functional>
#include <memory>

#include "zantorel/gui/app/jobs/compare_jobs.hpp"

namespace zantorel::gui::app {

// Runs `body` on the job's own thread: work that throws ends with the comparison's
// error "the documents couldn't be compared ({what})", so the frame takes an outcome
// whatever happened.
CompareJob start_compare_job(CompareWork work, std::function<CompareOutcome()> body, engine::DocId old_doc,
                             engine::DocId new_doc, std::shared_ptr<Repainter> repainter);

}  // namespace zantorel::gui::app
