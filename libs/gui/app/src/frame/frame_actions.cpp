// The step right after the drawing: what the user asked for while the frame was drawn,
// carried out in the order it was drawn in, within the same frame.
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/edits/page_actions.hpp"
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/input/modal.hpp"

namespace zantorel::gui::app {

// In drawing order: the bars (tab strip, mode bar, rail and the Read panel's splitter),
// the central area (what the pages asked for, the page actions, what the page view left
// for the active tab, the edit a tool queued for it, the Home view's choices), the palette,
// then the prompt cards and the tool dialog.
void apply_frame_actions(App& app, Context& ctx, std::size_t bar_actions) {
    const bool view_waited = view_change_waiting(app);
    const chrome::ChromeActions actions = std::exchange(app.chrome_actions, {});
    const std::span<const chrome::ChromeAction> all(actions);
    const std::size_t bars = std::min(bar_actions, all.size());
    apply_chrome_actions(app, all.first(bars));
    if (app.page_view) app.page_view->carry_out_requests(app);
    run_queued_page_actions(app);
    run_page_view_requests(app);
    apply_active_tab_edit(app);
    apply_home_actions(app, std::exchange(app.home_actions, {}));
    apply_chrome_actions(app, all.subspan(bars));
    app.prompt_cards.apply_answers(app, ctx);
    apply_tool_dialog_requests(app);
    apply_signing_step(app);
    if (take_closed_by_click_outside(ctx)) app.show_toast("The dialog was closed: the click was outside it.");
    // A move the actions asked for shows in the next frame: one is asked for, or the
    // window would sleep until the next input. A move that waited before them is not
    // asked again, so a view that is not drawn cannot keep the window busy.
    if (!view_waited && view_change_waiting(app)) ctx.request_repaint();
}

bool view_change_waiting(const App& app) {
    return app.active_tab && *app.active_tab < app.tabs.size() && app.tabs[*app.active_tab].view_change_waiting();
}

}  // namespace zantorel::gui::app
