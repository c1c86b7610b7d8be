#include "zantorel/gui/app/edits/content_edits.hpp"

#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/content/move_preview.hpp"

namespace zantorel::gui::app {

std::uint64_t shown_raster(const canvas::DocumentTab& tab, std::uint64_t page) {
    const canvas::CachedRaster* raster = tab.page_rasters.find(static_cast<std::size_t>(page));
    return raster && raster->texture ? raster->texture->toolkit_id() : 0;
}

void after_content_edit(App& app, engine::DocId id, const engine::Edit& edit) {
    const auto found = app.move_backgrounds.find(id);
    if (found == app.move_backgrounds.end() || !found->second) return;
    const engine::OpenDocument* doc = app.engine.document(id);
    const std::optional<std::size_t> index = tab_of(app, id);
    if (!doc || !index) {
        found->second->clear();
        return;
    }
    std::optional<engine::Rect> new_rect;
    std::uint64_t raster = 0;
    if (const auto* moved = edit.get_if<engine::edits::EditAddedItem>()) {
        new_rect = moved->params.rect();
        raster = shown_raster(app.tabs[*index], moved->page);
    }
    content_ui::after_applied_edit(*found->second, edit, doc->revision(), new_rect, raster);
}

}  // namespace zantorel::gui::app
