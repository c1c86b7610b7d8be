// The input gate of the page view.
#include "zantorel/gui/canvas/page_view.hpp"

namespace zantorel::gui::canvas {

bool input_allowed(const PageViewState& s) {
    return !s.modal_dialog_open && !s.save_prompt_waiting && !s.prompt_open && !s.update_installing &&
           !s.command_palette_open;
}

bool wheel_zoom_allowed(const PageViewState& s, bool ui_enabled, bool window_focused) {
    return !s.modal_dialog_open && !s.save_prompt_waiting && !s.command_palette_open && ui_enabled && window_focused;
}

}  // namespace zantorel::gui::canvas
