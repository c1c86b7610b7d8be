// Signatures judged again when the trusted certificates change: each open document's
// validation runs on a job of its own, and its reports replace the document's when
// the job ends, unless the document changed or trusts another list by then.
#pragma once

#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

void revalidate_open_documents(App& app);

}  // namespace zantorel::gui::app
