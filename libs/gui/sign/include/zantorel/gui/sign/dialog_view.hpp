// The "Sign with a Digital ID" dialog's body: its Choose, Configure and Sign pages. It
// edits the dialog's state and answers what the user asked of the program; the App
// carries that out after the drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/sign/sign_dialog.hpp"

namespace zantorel::gui::sign {

struct SignDialogFacts {
    std::span<const DigitalIdEntry> entries;
    const settings::SavedSig* saved_signature = nullptr;  // the Fill & Sign signature, when one is saved
    bool dark = false;
};

struct SignDialogActions {
    bool configure_ok = false;  // "Save" or "Continue" of the Configure page
    bool browse_id_file = false;
    bool choose_image = false;
    std::optional<std::size_t> remove{};  // a confirmed removal
    bool sign = false;                  // "Sign", or Enter in the password
    bool close = false;                 // "Cancel"

    friend bool operator==(const SignDialogActions&, const SignDialogActions&) = default;
};

// Draws the open dialog into the current window.
SignDialogActions sign_dialog_view(Context& ctx, SignDialog& dialog, const SignDialogFacts& facts);

}  // namespace zantorel::gui::sign
