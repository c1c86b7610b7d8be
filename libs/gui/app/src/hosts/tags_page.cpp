// The Tags page of the right panel and the tag selections that come from the checker.
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/tags/views.hpp"

namespace zantorel::gui::app {

void draw_tags_page(App& app, Context& ctx, const ThemePalette& palette) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const std::shared_ptr<const tags::TagList> list = app.tags_panel.cache.get(*doc);
    tags::TagsPanelOutput out = tags::tags_panel_ui(ctx, palette, tab.doc_id, *list, app.tags_panel, doc->can_modify());
    if (out.go_to_page) tab.go_to_page(*out.go_to_page);
    if (out.edit) start_edit_on(app, tab.doc_id, std::move(*out.edit));
}

void select_tag_from_checker(App& app, std::size_t tab, const a11y::SelectTag& wish) {
    const engine::OpenDocument* doc = app.engine.document(app.tabs[tab].doc_id);
    if (!doc) return;
    const std::shared_ptr<const tags::TagList> list = app.tags_panel.cache.get(*doc);
    if (!tags::find_tag(*list, wish.element)) {
        if (wish.reveal) reveal_region(app, tab, wish.page, wish.rect);
        return;
    }
    if (!app.tags_panel.select_tag(app.tabs[tab].doc_id, *list, wish.element)) {
        app.show_toast("Save or revert changes before selecting another tag.");
        return;
    }
    set_side_panel(app, RightPanel::Tags);
    if (wish.reveal) reveal_region(app, tab, wish.page, wish.rect);
}

}  // namespace zantorel::gui::app
