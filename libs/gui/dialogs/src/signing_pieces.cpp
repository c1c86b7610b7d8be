#include "zantorel/gui/dialogs/signing_pieces.hpp"

namespace zantorel::gui::dialogs {

void choose_fill_sign_graphic(SigningGraphicState& state) {
    if (state.fill_sign_saved) state.graphic = FillSignGraphic{};
}

void choose_image_graphic(SigningGraphicState& state) {
    if (state.chosen_image) state.graphic = ImageGraphic{*state.chosen_image};
}

void set_redaction_no_colour(RedactionFill& fill, bool no_colour) {
    if (no_colour)
        fill.reset();
    else
        fill = std::array<double, 3>{0, 0, 0};
}

}  // namespace zantorel::gui::dialogs
