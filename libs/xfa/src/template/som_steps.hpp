// SOM paths read one step at a time, as XfaForm::node_at_path reads them, so that a caller
// resolving many paths under the same container can resolve the container once.
#pragma once

#include <string_view>
#include <vector>

#include "zantorel/xfa/paths.hpp"

namespace zantorel::xfa {

// The data path so far, and the template children the next step is looked up in (none
// once a step named no container).
struct SomResolution {
    DataPath path;
    const std::vector<TemplateNode>* children = nullptr;
};

// What the next step named `name` does to a resolution: whether it becomes a data step
// (an area's is left out), and the children the step after it is looked up in.
struct SomStepOutcome {
    bool kept = true;
    const std::vector<TemplateNode>* children = nullptr;
};
SomStepOutcome som_step_outcome(const XfaTemplate& form_template, const SomResolution& resolution, std::string_view name);

// The resolution after one more step.
void resolve_som_step(const XfaTemplate& form_template, SomResolution& resolution, DataStep step);

}  // namespace zantorel::xfa
