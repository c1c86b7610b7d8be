// The view controls of the active document tab that the side rail shows below its
// panel buttons: zoom, page display, view rotation, the fit toggle, page stepping and
// the page-number field. The model: faces, texts and what a click does to the tab.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::chrome {

// The zoom read-out: the factor times 100 rounded to a whole number, then "%".
std::string zoom_readout(float zoom);

// The fit toggle: fitting the width becomes fitting the page; anything else fits the width.
canvas::FitMode toggled_fit(canvas::FitMode fit);
// The fit toggle's icon: "maximize" while the width is fitted, else "maximize-2".
std::string_view fit_toggle_icon(canvas::FitMode fit);
// The page display button's icon and the layout it names (English).
std::string_view page_display_icon(canvas::PageLayout layout);
std::string_view page_display_name(canvas::PageLayout layout);

// The clicks that change the tab itself. Turning and fitting show the current page
// from its top.
void toggle_fit(canvas::DocumentTab& tab);
void rotate_view_clockwise(canvas::DocumentTab& tab);

// Enter in the page-number field: the typed page number or label is shown; text that
// names no page is replaced by the current page's number.
void submit_page_field(canvas::DocumentTab& tab, std::span<const std::string> labels);

// The zoom menu of the page display button. Its items in order; an item either acts
// on the tab itself or names the command it runs.
struct ZoomMenuItem {
    enum class Kind : std::uint8_t { Command, ActualSize, ZoomToPageLevel, Separator, PageDisplay };
    Kind kind = Kind::Command;
    std::string_view label;    // English; translate to show
    std::string_view command;  // Kind::Command
};
inline constexpr ZoomMenuItem kZoomMenu[] = {
    {ZoomMenuItem::Kind::Command, i18n::tr_noop("Fit to width scrolling"), "view.fit_width_scrolling"},
    {ZoomMenuItem::Kind::Command, i18n::tr_noop("Fit one full page"), "view.fit_one_page"},
    {ZoomMenuItem::Kind::Separator, {}, {}},
    {ZoomMenuItem::Kind::ActualSize, i18n::tr_noop("Actual size"), {}},
    {ZoomMenuItem::Kind::ZoomToPageLevel, i18n::tr_noop("Zoom to page level"), {}},
    {ZoomMenuItem::Kind::Command, i18n::tr_noop("Fit visible"), "view.fit_visible"},
    {ZoomMenuItem::Kind::Separator, {}, {}},
    {ZoomMenuItem::Kind::PageDisplay, {}, {}},
    {ZoomMenuItem::Kind::Separator, {}, {}},
    {ZoomMenuItem::Kind::Command, i18n::tr_noop("Read mode"), "view.read_mode"},
    {ZoomMenuItem::Kind::Command, i18n::tr_noop("Full screen mode"), "view.full_screen"},
};

// "Actual size": 100 % around the viewport's centre, or around (0, 0) while the
// viewport has not been laid out.
void zoom_to_actual_size(canvas::DocumentTab& tab);
// "Zoom to page level": the page fitted, the current page shown from its top.
void zoom_to_page_level(canvas::DocumentTab& tab);

// The changes of a tab's view that the View menu, the rail and the zoom menu make.
enum class ViewChange : std::uint8_t {
    ActualSize,
    FitPage,         // the View menu's "Zoom to page level"
    FitPageFromTop,  // the zoom menu's: the current page shown from its top as well
    FitWidth,
    FitHeight,
    ZoomIn,
    ZoomOut,
    RotateClockwise,         // the View menu's: the current page shown again
    RotateCounterclockwise,
    RotateClockwiseFromTop,  // the rail's: the current page shown from its top
    ToggleFit,
    PreviousView,
    NextView,
    NextPage,
    PreviousPage,
};
void apply_view_change(canvas::DocumentTab& tab, ViewChange change);

}  // namespace zantorel::gui::chrome
