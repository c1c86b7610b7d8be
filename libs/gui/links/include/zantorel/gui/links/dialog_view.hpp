// The link dialog on the tool dialog card: "Create Link" or "Link Properties".
#pragma once

#include <cstdint>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/links/links.hpp"

namespace zantorel::gui::links {

// What the card's buttons said in this frame, and the card as drawn (the host tells a
// dismissal from it).
struct DialogClicks {
    bool ok = false;
    bool cancel = false;
    ModalResponse card;
};

// The modal card "dialog" with the link dialog in it, editing `state`.
DialogClicks link_dialog_card(Context& ctx, LinkDialogState& state, std::uint64_t page_count);

}  // namespace zantorel::gui::links
