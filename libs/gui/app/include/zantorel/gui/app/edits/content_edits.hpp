// What follows an applied edit for added items: the picture shown while an item was
// moved stays, at the item's new place, until the page's next raster; any other edit
// ends it.
#pragma once

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

void after_content_edit(App& app, engine::DocId id, const engine::Edit& edit);

// The raster the tab shows of `page`, as the painter names it; 0 for none.
std::uint64_t shown_raster(const canvas::DocumentTab& tab, std::uint64_t page);

}  // namespace zantorel::gui::app
