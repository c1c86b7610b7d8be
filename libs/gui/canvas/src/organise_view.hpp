// The organise view of a document tab: the page-range row, the header with its status,
// toolbar and top bar, and the scrolling grid of page cards.
#pragma once

#include <span>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::canvas {

struct OrganiseInput {
    const DocumentTab& tab;
    const engine::OpenDocument& document;
    std::span<const PageGeometry> pages;
    const ThemePalette& palette;
    const PageViewState& state;
    std::optional<engine::Edit>& edit;  // the frame's one-edit slot
    PageCommand& command;               // the frame's page-command slot
    bool& leave;                        // set: back to the pages
    bool allowed = true;                // input reaches the view
};

// Draws the organise view of `in.tab` into the rest of the current toolkit window; it
// changes only the view's record and the slots of `in`.
void organise_view(Context& ui, PageViewRecord& record, const OrganiseInput& in);

}  // namespace zantorel::gui::canvas
