// Rows of the signing dialog that other windows could place too: the appearance's
// "Graphic" row and its text switches, and the footer of the new-ID wizard. Each edits
// the values it is given and sets flags the dialog acts on after the drawing; a flag is
// only ever set here.
#pragma once

#include <optional>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::gui::sign {

// "Graphic", then the radio buttons "Signer's name", "Fill & Sign signature" (only with a
// saved one) and "Image" (only with a chosen picture), then "Choose image…" (greyed while
// `choose_enabled` is false), whose click sets `choose_image` and leaves the graphic alone.
void signature_graphic_options(Context& ctx, settings::SignGraphic& graphic, bool fill_sign_saved,
                               const std::optional<settings::SignatureImage>& chosen_image, bool& choose_image,
                               bool choose_enabled = true);

// The check boxes "Name", "Date", "Reason", "Location", "Distinguished name" and
// "Labels", in one row, each bound to its switch.
void signature_text_options(Context& ctx, ::zantorel::sign::AppearanceSwitches& switches);

// The right-hand end of the new-ID wizard's footer row: the primary "Save" on the
// wizard's last page, else "Continue", greyed and deaf while `enabled` is false, at the
// right edge; "Cancel" left of it.
void id_wizard_footer(Context& ctx, bool last_page, bool enabled, bool& confirm, bool& cancel);

}  // namespace zantorel::gui::sign
