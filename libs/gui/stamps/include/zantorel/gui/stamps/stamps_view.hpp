// The stamp palette of the Tools panel's "Add a stamp" page with its Custom section,
// and the Create Custom Stamp dialog on the tool dialog card.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/stamps/stamps.hpp"

namespace zantorel::gui::stamps {

// What the palette shows selected: the current tool's stamp or custom stamp.
struct PaletteSelection {
    std::optional<annot::StampKind> stamp;
    std::optional<std::size_t> custom;
};
// What the user picked in this frame.
struct PaletteChoice {
    std::optional<annot::StampKind> stamp;
    std::optional<std::size_t> custom;
    std::optional<std::size_t> delete_custom;  // "Delete stamp" in a custom stamp's menu
    bool create = false;                       // "Create custom stamp…"
};
PaletteChoice stamp_palette(Context& ctx, PaletteSelection selected, std::span<const CustomStamp> custom);

struct StampDialogClicks {
    bool ok = false;
    bool cancel = false;
    ModalResponse card;
};
StampDialogClicks create_stamp_dialog_card(Context& ctx, PendingStamp& pending, std::span<const std::string> categories);

}  // namespace zantorel::gui::stamps
