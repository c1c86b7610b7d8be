#include "zantorel/gui/pagetools/pageboxes.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/gui/marks/marks.hpp"

namespace zantorel::gui::pagetools {

namespace {

constexpr double kShownMax = 10000;

using settings::Unit;

const geom::Rect& box_of(const organize::PageBoxes& page, PageBox which) {
    switch (which) {
        case PageBox::MediaBox: return page.media;
        case PageBox::CropBox: return page.crop;
        case PageBox::BleedBox: return page.bleed;
        case PageBox::TrimBox: return page.trim;
        case PageBox::ArtBox: return page.art;
    }
    return page.media;
}

double hundredths(double v) { return std::round(v * 100) / 100; }

}  // namespace

// The units are the ones the marks dialog shows its margins in.
std::string_view unit_short_name(Unit unit) { return marks::margin_unit(unit).abbreviation; }

double points_to_unit(Unit unit) { return marks::margin_unit(unit).per_point; }

double unit_drag_speed(Unit unit) { return marks::margin_unit(unit).drag_speed; }

double margin_in_unit(double points, Unit unit) { return points * points_to_unit(unit); }

double margin_from_unit(double shown, Unit unit) {
    if (std::isnan(shown)) return 0;
    return std::max(std::clamp(shown, 0.0, kShownMax) / points_to_unit(unit), 0.0);
}

std::span<const PageBox> box_choices() {
    static constexpr PageBox kBoxes[] = {PageBox::CropBox, PageBox::TrimBox, PageBox::BleedBox, PageBox::ArtBox,
                                         PageBox::MediaBox};
    return kBoxes;
}

std::span<const Unit> unit_choices() {
    static constexpr Unit kUnits[] = {Unit::Millimetres, Unit::Centimetres, Unit::Inches, Unit::Points};
    return kUnits;
}

BoxMarginsPt margins_of(const organize::PageBoxes& page, PageBox which) {
    if (which == PageBox::MediaBox) return {};
    const geom::Rect& m = page.media;
    const geom::Rect& b = box_of(page, which);
    return {hundredths(std::max(b.x0 - m.x0, 0.0)), hundredths(std::max(b.y0 - m.y0, 0.0)),
            hundredths(std::max(m.x1 - b.x1, 0.0)), hundredths(std::max(m.y1 - b.y1, 0.0))};
}

void reload_margins(PageBoxesState& state, std::span<const organize::PageBoxes> boxes, std::uint64_t page,
                    Unit units_setting) {
    const bool nothing_read = state.loaded_box == kNothingLoaded;
    if (nothing_read) state.unit = units_setting;
    if (page >= boxes.size()) return;
    if (!nothing_read && state.loaded_page == page && state.loaded_box == static_cast<std::uint8_t>(state.which)) return;
    state.margins = margins_of(boxes[page], state.which);
    state.loaded_page = page;
    state.loaded_box = static_cast<std::uint8_t>(state.which);
}

void open_page_boxes(PageBoxesState& state, bool current_page) {
    state.loaded_box = kNothingLoaded;
    if (current_page) state.pages = PageScope{PageScope::Kind::Current, 1, 1};
}

std::optional<engine::Edit> page_boxes_edit(const PageBoxesState& state, std::vector<std::uint64_t> pages) {
    // A range ending before it starts would be an undo step that changes nothing.
    if (pages.empty()) return std::nullopt;
    const BoxMarginsPt& m = state.margins;
    // A margin that is not a number compares unequal to zero, so it counts as set.
    const bool all_zero = m.left == 0 && m.bottom == 0 && m.right == 0 && m.top == 0;
    engine::BoxSettings box;
    if (all_zero && state.which != PageBox::MediaBox) {
        box.selector = 0;
    } else {
        box.selector = 2;
        box.values = {m.left, m.bottom, m.right, m.top};
    }
    return engine::Edit(engine::edits::SetPageBoxes{std::move(pages), box, static_cast<std::uint8_t>(state.which)});
}

}  // namespace zantorel::gui::pagetools
