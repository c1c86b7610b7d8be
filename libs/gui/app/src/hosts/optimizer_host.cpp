#include "zantorel/gui/app/hosts/optimizer_host.hpp"

#include "zantorel/gui/app/documents/optimize_state.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/optimize/dialogs.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

bool draws_optimize_dialog(settings::Dialog kind) {
    return kind == settings::Dialog::Optimize || kind == settings::Dialog::AuditSpace;
}

void draw_optimize_card(App& app, Context& ctx, const DialogRef& open) {
    OptimizeState& state = optimize_state(app);
    OptimizeDialogAnswer answer;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        if (open.kind == settings::Dialog::Optimize) {
            const gui::optimize::OptimizerAnswer a = gui::optimize::pdf_optimizer_dialog(ctx, state.dialog);
            answer.ok = a.ok;
            answer.cancel = a.cancel;
        } else {
            answer.audit_ok = gui::optimize::space_audit_dialog(ctx, state.audit_rows);
        }
    });
    store_card_rect(ctx, response);
    answer.dismissed = prompt_dismissed(ctx, response, "dialog");
    state.answer = answer;
}

}  // namespace zantorel::gui::app
