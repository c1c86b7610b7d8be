// The two dialogs of the optimiser, drawn inside the tool dialog window. "PDF Optimizer"
// edits the App's choices in place and answers which footer button was clicked; its
// "Audit space usage…" only sets the record's request. "Space Audit" shows the rows the
// App keeps and answers whether OK was clicked. Neither changes a document.
#pragma once

#include <span>

#include "zantorel/gui/optimize/choices.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::optimize {

struct OptimizerAnswer {
    bool ok = false;
    bool cancel = false;
};
OptimizerAnswer pdf_optimizer_dialog(Context& ctx, OptimizeDialogState& state);

// One image group: its title, the downsampling row, the compression row.
void optimize_image_group(Context& ctx, std::string_view id, std::string_view title, ImageGroupOptions& group);

// True when OK was clicked this frame.
bool space_audit_dialog(Context& ctx, std::span<const SpaceUsage> rows);
// The grid "space-audit": the header, the rows with bytes, the total.
void space_audit_table(Context& ctx, std::span<const SpaceUsage> rows);

}  // namespace zantorel::gui::optimize
