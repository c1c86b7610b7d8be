#include "zantorel/gui/dialogs/signing_pieces.hpp"

namespace zantorel::gui::dialogs {

void choose_fill_sign_graphic(settings::SignGraphic& graphic, bool fill_sign_saved) {
    if (fill_sign_saved) graphic = settings::FillSignSignature{};
}

void choose_image_graphic(settings::SignGraphic& graphic, const std::optional<settings::SignatureImage>& chosen_image) {
    if (chosen_image) graphic = *chosen_image;
}

void set_redaction_no_colour(RedactionFill& fill, bool no_colour) {
    if (no_colour)
        fill.reset();
    else
        fill = std::array<double, 3>{0, 0, 0};
}

}  // namespace zantorel::gui::dialogs
