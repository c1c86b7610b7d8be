// The step right after the drawing: what the user asked for while the frame was drawn,
// carried out in the order it was drawn in, within the same frame.
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/chrome_actions.hpp"
#include "zantorel/gui/app/page_view_host.hpp"
#include "zantorel/gui/app/pending_edits.hpp"

namespace zantorel::gui::app {

// In drawing order: the bars (tab strip, mode bar, rail and the Read panel's splitter),
// the central area (what the pages asked for, the edit a tool queued for the active
// tab), the palette, then the prompt cards.
void App::apply_frame_actions(Context& ctx, std::size_t bar_actions) {
    const chrome::ChromeActions actions = std::exchange(chrome_actions, {});
    const std::span<const chrome::ChromeAction> all(actions);
    const std::size_t bars = std::min(bar_actions, all.size());
    apply_chrome_actions(*this, all.first(bars));
    if (page_view) page_view->carry_out_requests(*this);
    apply_active_tab_edit(*this);
    apply_chrome_actions(*this, all.subspan(bars));
    prompt_cards.apply_answers(*this, ctx);
}

}  // namespace zantorel::gui::app
