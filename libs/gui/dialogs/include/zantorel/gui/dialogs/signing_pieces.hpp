// Pieces of the signing and redaction windows: two choices of the signing dialog's
// "Graphic" row, its "Sign" and "Cancel" buttons, and the redaction fill's "No colour".
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::dialogs {

// What a visible signature shows: the signer's name, the saved Fill & Sign signature,
// or a picture the user chose (its PNG bytes, shared).
struct SignerNameGraphic {
    friend bool operator==(const SignerNameGraphic&, const SignerNameGraphic&) = default;
};
struct FillSignGraphic {
    friend bool operator==(const FillSignGraphic&, const FillSignGraphic&) = default;
};
struct ImageGraphic {
    base::SharedBytes picture;
    friend bool operator==(const ImageGraphic& a, const ImageGraphic& b) { return a.picture.view().data() == b.picture.view().data(); }
};
using SigningGraphic = std::variant<SignerNameGraphic, FillSignGraphic, ImageGraphic>;

// What the signing dialog keeps of its graphic row and its bottom row.
struct SigningGraphicState {
    SigningGraphic graphic = SignerNameGraphic{};
    bool fill_sign_saved = false;                  // a Fill & Sign signature is saved
    std::optional<base::SharedBytes> chosen_image;  // from "Choose image…"
    bool sign_requested = false;
    bool cancel_requested = false;
};

// "Fill & Sign signature": disabled while none is saved; a click makes it the graphic.
void fill_sign_graphic_option(Context& ctx, SigningGraphicState& state);
// "Image": disabled while no picture was chosen; a click makes the chosen picture the graphic.
void image_graphic_option(Context& ctx, SigningGraphicState& state);
// What a click on each option does, without drawing.
void choose_fill_sign_graphic(SigningGraphicState& state);
void choose_image_graphic(SigningGraphicState& state);

// "Sign" (primary, at the right edge) and "Cancel" to its left, vertically centred in
// the rest of the row; they set sign or cancel requested.
void sign_cancel_buttons(Context& ctx, SigningGraphicState& state);

// The redaction fill: none leaves redacted areas unfilled.
using RedactionFill = std::optional<std::array<double, 3>>;
// "No colour", ticked while the fill is none; ticking removes the fill, unticking makes it black.
void redaction_no_colour_checkbox(Context& ctx, RedactionFill& fill);
void set_redaction_no_colour(RedactionFill& fill, bool no_colour);

}  // namespace zantorel::gui::dialogs
