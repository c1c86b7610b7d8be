// The step right after the drawing: what the user asked for while the frame was drawn,
// carried out in the order it was drawn in, within the same frame.
#include "zantorel/gui/app/app.hpp"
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
void App::apply_frame_actions(Context& ctx, std::size_t bar_actions) {
    const bool view_waited = view_change_waiting();
    const chrome::ChromeActions actions = std::exchange(chrome_actions, {});
    const std::span<const chrome::ChromeAction> all(actions);
    const std::size_t bars = std::min(bar_actions, all.size());
    apply_chrome_actions(*this, all.first(bars));
    if (page_view) page_view->carry_out_requests(*this);
    run_queued_page_actions(*this);
    run_page_view_requests(*this);
    apply_active_tab_edit(*this);
    apply_home_actions(*this, std::exchange(home_actions, {}));
    apply_chrome_actions(*this, all.subspan(bars));
    prompt_cards.apply_answers(*this, ctx);
    apply_tool_dialog_requests(*this);
    apply_signing_step(*this);
    if (take_closed_by_click_outside(ctx)) show_toast("The dialog was closed: the click was outside it.");
    // A move the actions asked for shows in the next frame: one is asked for, or the
    // window would sleep until the next input. A move that waited before them is not
    // asked again, so a view that is not drawn cannot keep the window busy.
    if (!view_waited && view_change_waiting()) ctx.request_repaint();
}

bool App::view_change_waiting() const {
    return active_tab && *active_tab < tabs.size() && tabs[*active_tab].view_change_waiting();
}

}  // namespace zantorel::gui::app
