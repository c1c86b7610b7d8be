#include "zantorel/gui/app/hosts/content_editing.hpp"

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/hosts/text_editing.hpp"
#include "zantorel/gui/app/edits/content_edits.hpp"
#include "zantorel/gui/content/move_preview.hpp"
#include "zantorel/gui/content/views.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::app {

namespace {

// The page's part of the tab's visible area.
Rect visible_part(const canvas::DocumentTab& tab, const Rect& page) {
    if (!(tab.viewport.min.x <= tab.viewport.max.x)) return page;
    return {{std::max(page.min.x, tab.viewport.min.x), std::max(page.min.y, tab.viewport.min.y)},
            {std::min(page.max.x, tab.viewport.max.x), std::min(page.max.y, tab.viewport.max.y)}};
}

// Delete or Backspace removes the selected item, Escape drops the selection; not while
// a box is open or a widget holds the keyboard.
void selection_keys(Context& ui, canvas::DocumentTab& tab, edits::TypedInput& input) {
    if (input.added_text || !input.added.selected || !content_ui::keyboard_free()) return;
    const FrameInput& in = ui.input();
    if (key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) {
        const content_ui::AddedItemKey key = *input.added.selected;
        tab.pending_edit = engine::Edit(engine::edits::DeleteAddedItem{key.page, key.index});
        input.added.selected.reset();
    } else if (key_pressed(in, Key::Escape)) {
        input.added.selected.reset();
    }
}

}  // namespace

void keep_arranged_item_selected(App& app, engine::DocId doc, const engine::edits::ArrangeAddedItem& arrange) {
    // The item stays selected at its new place: first on its page, or last.
    const engine::OpenDocument* open = app.engine.document(doc);
    const std::size_t count = open ? content_ui::page_items(open->added_items().items, arrange.page).size() : 0;
    if (count == 0) return;
    app.typed_input[doc].added.pending = content_ui::AddedItemKey{arrange.page, arrange.to_back ? 0 : count - 1};
}

std::optional<canvas::ArrangeTarget> arrange_target(const App& app) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc || !content_editing_active(app)) return std::nullopt;
    const auto typed = app.typed_input.find(*doc);
    if (typed == app.typed_input.end() || !typed->second.added.selected || typed->second.added.drag) return std::nullopt;
    return canvas::ArrangeTarget{typed->second.added.selected->page, typed->second.added.selected->index};
}

namespace {

// The selected item as the document lists it now.
const engine::ListedAddedItem* selected_item(const App& app, engine::DocId doc) {
    const auto typed = app.typed_input.find(doc);
    const engine::OpenDocument* open = app.engine.document(doc);
    if (typed == app.typed_input.end() || !open || !typed->second.added.selected) return nullptr;
    const content_ui::AddedItemKey key = *typed->second.added.selected;
    const std::vector<content_ui::PageAddedItem> items = content_ui::page_items(open->added_items().items, key.page);
    for (const content_ui::PageAddedItem& item : items)
        if (item.index == key.index) return item.item;
    return nullptr;
}

void carry_out_image_answer(App& app, const content_ui::AddedItemKey& key, const content_ui::ImagePanelAnswer& answer) {
    using Kind = content_ui::ImagePanelAnswer::Kind;
    switch (answer.kind) {
        case Kind::Nothing: break;
        case Kind::NewParameters:
            app.tabs[*app.active_tab].pending_edit =
                engine::Edit(engine::edits::EditAddedItem{key.page, key.index, engine::AddedItem(answer.parameters)});
            break;
        case Kind::Arrange: {
            const engine::edits::ArrangeAddedItem arrange{key.page, key.index, answer.to_back};
            keep_arranged_item_selected(app, app.tabs[*app.active_tab].doc_id, arrange);
            app.tabs[*app.active_tab].pending_edit = engine::Edit(arrange);
            break;
        }
        case Kind::ReplaceImage: choose_replacement_image(app, key.page, key.index); break;
    }
}

// The new style of a text item becomes the style later boxes start with.
void remember_style(App& app, const engine::AddedText& style) {
    engine::AddedText defaults = style;
    defaults.text.clear();
    defaults.rect = {};
    app.added_text_defaults = defaults;
}

content_ui::MoveBackground& move_background_of(App& app, engine::DocId doc) {
    std::shared_ptr<content_ui::MoveBackground>& record = app.move_backgrounds[doc];
    if (!record) record = std::make_shared<content_ui::MoveBackground>();
    return *record;
}


}  // namespace

float view_scale(const canvas::DocumentTab& tab) {
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        const bool turned = drawn.rotation == 90 || drawn.rotation == 270;
        const float width = turned ? drawn.height : drawn.width;
        if (width > 0) return drawn.rect.width() / width * std::max(tab.raster_scale, 1.0f);
    }
    return 1;
}

bool content_editing_active(const App& app) {
    return app.dock.settings.workspace_mode == Mode::Edit || app.canvas_tool.kind == CanvasTool::Kind::AddText;
}

void edit_added_items_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                               std::span<const canvas::PageGeometry> pages, bool input_allowed) {
    edits::TypedInput& input = app.typed_input[tab.doc_id];
    const std::span<const engine::ListedAddedItem> items = doc.added_items().items;
    if (items.empty()) input.added.selected.reset();
    content_ui::validate_added_selection(input.added, items);
    if (!content_editing_active(app)) {
        input.added.drag.reset();
        return;
    }
    const bool editable = doc.can_modify() && input_allowed;
    const content_ui::AddedPointer pointer = content_ui::read_added_pointer(ui, tab.page_area_hovered && editable);
    content_ui::update_move_background(move_background_of(app, tab.doc_id), ui, doc, input, view_scale(tab),
                                    app.max_texture_side());
    const bool add_text = app.canvas_tool.kind == CanvasTool::Kind::AddText;
    content_ui::MoveBackground& preview = move_background_of(app, tab.doc_id);
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (page >= pages.size()) continue;
        const content_ui::AddedPage on{page, content_ui::placement_of(drawn, pages[page]), items, add_text,
                                    &app.added_text_defaults, false};
        const std::uint64_t raster = shown_raster(tab, page);
        // A committed move shows until the page's next raster comes in.
        if (preview.committed && raster != preview.committed_raster) content_ui::clear_move_background_for(preview, page);
        content_ui::paint_move_preview_over_pages(preview, drawn, on.at, page, input, pointer.position, raster);
        if (editable) {
            const content_ui::AddedOutcome outcome = content_ui::added_items_interact(on, pointer, input, tab.pending_edit);
            if (outcome.cursor) request_pointer_shape(*outcome.cursor);
        }
        content_ui::paint_added_items_over_pages(visible_part(tab, drawn.rect), content_ui::added_paint(on, pointer, input));
    }
    const content_ui::TextBoxOutcome box =
        content_ui::show_text_box(ui, tab.doc_id, input, tab.pages_on_screen, pages, items, false);
    if (box.edit) tab.pending_edit = std::move(box.edit);
    selection_keys(ui, tab, input);
}

void draw_added_item_editors(App& app, Context& ui) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc || !app.active_tab) return;
    if (draw_paragraph_format_bar(app, ui)) return;
    const ThemePalette palette = palette_or_light(ui);
    const engine::ListedAddedItem* item = selected_item(app, *doc);
    if (item) {
        const content_ui::AddedItemKey key = *app.typed_input[*doc].added.selected;
        if (const engine::AddedImage* image = item->item.image()) {
            carry_out_image_answer(app, key, content_ui::image_panel(ui, palette, *image));
        } else if (const engine::AddedText* text = item->item.text()) {
            if (const std::optional<engine::AddedText> styled = content_ui::text_format_panel(ui, palette, *text)) {
                app.tabs[*app.active_tab].pending_edit =
                    engine::Edit(engine::edits::EditAddedItem{key.page, key.index, engine::AddedItem(*styled)});
                remember_style(app, *styled);
            }
        }
        return;
    }
    if (app.canvas_tool.kind != CanvasTool::Kind::AddText) return;
    content_ui::text_box_hint(ui, palette);
    if (const std::optional<engine::AddedText> styled = content_ui::text_format_panel(ui, palette, app.added_text_defaults))
        remember_style(app, *styled);
}

}  // namespace zantorel::gui::app
