// Pieces of the signing and redaction windows: two choices of the signing dialog's
// "Graphic" row, its "Sign" and "Cancel" buttons, and the redaction fill's "No colour".
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::dialogs {

// Two choices of the "Graphic" row, drawn as radio buttons over the dialog's graphic.
// "Fill & Sign signature": disabled while none is saved; a click makes it the graphic.
void fill_sign_graphic_option(Context& ctx, settings::SignGraphic& graphic, bool fill_sign_saved);
// "Image": disabled while no picture was chosen; a click makes the chosen picture the
// graphic (a new reference to it; the picture of an earlier choice is let go).
void image_graphic_option(Context& ctx, settings::SignGraphic& graphic,
                          const std::optional<settings::SignatureImage>& chosen_image);
// What a click on each option does, without drawing.
void choose_fill_sign_graphic(settings::SignGraphic& graphic, bool fill_sign_saved);
void choose_image_graphic(settings::SignGraphic& graphic, const std::optional<settings::SignatureImage>& chosen_image);

// The answers of the signing dialog's bottom row.
struct SignCancelAnswers {
    bool sign_requested = false;
    bool cancel_requested = false;
};
// "Sign" (primary, at the right edge; greyed while `sign_enabled` is false) and "Cancel"
// to its left, vertically centred in the rest of the row; they set their answers.
void sign_cancel_buttons(Context& ctx, SignCancelAnswers& answers, bool sign_enabled = true);

// The redaction fill: none leaves redacted areas unfilled.
using RedactionFill = std::optional<std::array<double, 3>>;
// "No colour", ticked while the fill is none; ticking removes the fill, unticking makes it black.
void redaction_no_colour_checkbox(Context& ctx, RedactionFill& fill);
void set_redaction_no_colour(RedactionFill& fill, bool no_colour);

}  // namespace zantorel::gui::dialogs
