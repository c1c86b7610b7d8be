// The action worker with its work on one file given: the program's is
// run_action_on_bytes; the tests give work that throws.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "zantorel/gui/actions/run.hpp"

namespace zantorel::gui::actions {

using FileWork = std::function<std::expected<base::SharedBytes, std::string>(const ActionFile& file)>;

// As action_worker (job), each file through `work`: a throw fails that file with its
// text, and the run goes on.
void action_worker(const ActionJob& job, const FileWork& work);

}  // namespace zantorel::gui::actions
