#include "zantorel/gui/chrome/page_controls.hpp"

#include <cmath>

#include "zantorel/gui/chrome/frame.hpp"

namespace zantorel::gui::chrome {

using canvas::FitMode;
using canvas::PageLayout;

std::string zoom_readout(float zoom) {
    const double percent = std::round(static_cast<double>(zoom) * 100.0);
    if (!std::isfinite(percent)) return "%";
    return std::to_string(static_cast<long long>(percent)) + "%";
}

FitMode toggled_fit(FitMode fit) { return fit == FitMode::Width ? FitMode::Page : FitMode::Width; }

std::string_view fit_toggle_icon(FitMode fit) { return fit == FitMode::Width ? "maximize" : "maximize-2"; }

std::string_view page_display_icon(PageLayout layout) { return layout == PageLayout::TwoUp ? "columns-2" : "file-text"; }

std::string_view page_display_name(PageLayout layout) {
    return layout == PageLayout::TwoUp ? "Two-page view" : "Single page";
}

namespace {

void show_current_page_from_top(canvas::DocumentTab& tab) { tab.scroll_target = canvas::ScrollTarget{tab.current_page, 0}; }

}  // namespace

void toggle_fit(canvas::DocumentTab& tab) {
    tab.fit = toggled_fit(tab.fit);
    show_current_page_from_top(tab);
}

void rotate_view_clockwise(canvas::DocumentTab& tab) {
    tab.rotation = rotated_view(tab.rotation, true);
    show_current_page_from_top(tab);
}

void submit_page_field(canvas::DocumentTab& tab, std::span<const std::string> labels) {
    if (!tab.go_to_typed_page(tab.page_field, labels)) tab.page_field = std::to_string(tab.current_page + 1);
}

void zoom_to_actual_size(canvas::DocumentTab& tab) {
    const Rect& v = tab.viewport;
    const bool laid_out = v.min.x < v.max.x && v.min.y < v.max.y;
    tab.zoom_to(1.0f, laid_out ? (v.min.x + v.max.x) / 2 : 0, laid_out ? (v.min.y + v.max.y) / 2 : 0);
}

void zoom_to_page_level(canvas::DocumentTab& tab) {
    tab.fit = FitMode::Page;
    show_current_page_from_top(tab);
}

void apply_view_change(canvas::DocumentTab& tab, ViewChange change) {
    switch (change) {
        case ViewChange::ActualSize: zoom_to_actual_size(tab); return;
        case ViewChange::FitPage: tab.fit = FitMode::Page; return;
        case ViewChange::FitPageFromTop: zoom_to_page_level(tab); return;
        case ViewChange::FitWidth: tab.fit = FitMode::Width; return;
        case ViewChange::FitHeight:
            tab.fit = FitMode::Height;
            tab.go_to_page(tab.current_page);
            return;
        case ViewChange::ZoomIn: tab.zoom_step(true); return;
        case ViewChange::ZoomOut: tab.zoom_step(false); return;
        case ViewChange::RotateClockwise:
        case ViewChange::RotateCounterclockwise:
            tab.rotation = rotated_view(tab.rotation, change == ViewChange::RotateClockwise);
            tab.go_to_page(tab.current_page);
            return;
        case ViewChange::RotateClockwiseFromTop: rotate_view_clockwise(tab); return;
        case ViewChange::ToggleFit: toggle_fit(tab); return;
        case ViewChange::PreviousView: tab.go_back_or_forward(false); return;
        case ViewChange::NextView: tab.go_back_or_forward(true); return;
        case ViewChange::NextPage: tab.step_page(true); return;
        case ViewChange::PreviousPage: tab.step_page(false); return;
    }
}

}  // namespace zantorel::gui::chrome
