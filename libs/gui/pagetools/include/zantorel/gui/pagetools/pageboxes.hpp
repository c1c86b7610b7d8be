// "Set Page Boxes": the dialog's state, the margins read from a page, the units it shows
// them in and the edit its OK leads to. The dialog changes only its state; the App
// submits the edit after the frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::pagetools {

using PageBox = organize::PageBoxKind;

// Margins in points, measured inward from the media box; never negative.
struct BoxMarginsPt {
    double left = 0, bottom = 0, right = 0, top = 0;
    friend bool operator==(const BoxMarginsPt&, const BoxMarginsPt&) = default;
};

inline constexpr std::uint8_t kNothingLoaded = 255;

struct PageBoxesState {
    PageScope pages;  // all, the current page or from..to
    std::uint64_t loaded_page = 0;
    std::uint8_t loaded_box = kNothingLoaded;  // the reload marker
    BoxMarginsPt margins;
    settings::Unit unit{};
    PageBox which = PageBox::CropBox;
};

// The unit's short name ("in", "mm", "cm", "pt"), its points-to-unit factor and drag speed.
std::string_view unit_short_name(settings::Unit unit);
double points_to_unit(settings::Unit unit);
double unit_drag_speed(settings::Unit unit);
// A margin shown in the unit, and a shown value taken back into points (never negative;
// the shown value is held to 0..10000 first).
double margin_in_unit(double points, settings::Unit unit);
double margin_from_unit(double shown, settings::Unit unit);

// The choices of the "Box" and "Units" combos, in their order.
std::span<const PageBox> box_choices();
std::span<const settings::Unit> unit_choices();

// The margins of box `which` of a page: all zero for the media box, otherwise each side's
// distance inward from the media box (never negative), rounded to 0.01 point.
BoxMarginsPt margins_of(const organize::PageBoxes& page, PageBox which);
// The reload rule, run every frame before drawing: takes the unit setting when nothing
// was read yet, then reads the margins when the page, the box or the marker changed.
void reload_margins(PageBoxesState& state, std::span<const organize::PageBoxes> boxes, std::uint64_t page,
                    settings::Unit units_setting);
// An opening (command or the crop tool's double-click) clears the marker.
void open_page_boxes(PageBoxesState& state, bool current_page);

// The edit of OK onto the chosen pages: remove the box when all margins are zero and it
// isn't the media box, otherwise the margins; none when no page is chosen (a range that
// ends before it starts).
std::optional<engine::Edit> page_boxes_edit(const PageBoxesState& state, std::vector<std::uint64_t> pages);

// What the dialog reads of the active document this frame.
struct PageBoxesView {
    std::span<const organize::PageBoxes> boxes;  // one entry a page; empty when the engine has none
    std::uint64_t current_page = 0;
    settings::Unit units_setting{};
};
struct PageBoxesAnswer {
    bool ok = false;
    bool cancel = false;
};
// "Set Page Boxes" for one frame: the reload rule, the heading, the grid beside the
// preview, and "Cancel" / "OK".
PageBoxesAnswer page_boxes_dialog(Context& ctx, PageBoxesState& state, const PageBoxesView& view);

}  // namespace zantorel::gui::pagetools
