#include "zantorel/gui/app/hosts/text_editing.hpp"

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/hosts/content_editing.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/app/hosts/zoom_snap_jobs.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/content/added_items.hpp"
#include "zantorel/gui/content/image_handles.hpp"
#include "zantorel/gui/edit_text/format_bar.hpp"
#include "zantorel/gui/edit_text/views.hpp"
#include "zantorel/gui/theme/document_fonts.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::app {

namespace {

bool text_tool_active(const App& app, const engine::OpenDocument& doc) {
    return app.canvas_tool.kind == CanvasTool::Kind::EditText && doc.can_modify();
}

Rect visible_area(const canvas::DocumentTab& tab, const Rect& fallback) {
    return tab.viewport.min.x <= tab.viewport.max.x ? tab.viewport : fallback;
}

// The page's fonts and the installed ones, as the format bar lists them.
edit_text::DocumentFontChoices document_font_choices(App& app, Context& ui, const engine::OpenDocument& doc,
                                                     std::uint64_t page) {
    edit_text::DocumentFontChoices choices;
    for (const edit::PageFontEntry& font : app.text_tools[doc.id()].page_fonts(doc, page))
        choices.page_fonts.push_back({font.resource, font.display_name});
    if (const std::optional<DocumentFontList> installed = document_fonts_snapshot(ui.repainter())) {
        choices.installed.emplace();
        for (const engine::SystemFont& font : *installed)
            choices.installed->push_back({font.path, font.face.family});
    }
    return choices;
}

// Replacing, saving or copying an image of the page, asked in its context menu.
void carry_out_image_request(App& app, const content_ui::PageImageRequest& asked) {
    using Kind = content_ui::PageImageRequest::Kind;
    switch (asked.kind) {
        case Kind::Replace: choose_page_image_replacement(app, asked.page, asked.image); break;
        case Kind::Save: save_page_image(app, asked.page, asked.image); break;
        case Kind::Copy: copy_object_image(app, asked.page, asked.image); break;
        case Kind::CopyOriginal: copy_image_to_clipboard(app, asked.page, asked.image); break;
    }
}

// The pages the text tool asked for whose reading waits are read on a job each, from a
// snapshot of the document as it is now; the frame that takes a reading gives it to the
// tool when the document is still at that revision. The job works unseen and keeps
// nothing else of the document waiting.
void read_waiting_pages(App& app, engine::DocId id, const engine::OpenDocument& doc) {
    const std::uint64_t revision = doc.revision();
    std::optional<engine::TextEditSnapshot> snapshot;
    for (const std::size_t page : std::set<std::size_t>(app.text_tools[id].wanted)) {
        std::map<std::size_t, std::uint64_t>& reading = app.text_tools[id].reading;
        if (const auto under_way = reading.find(page); under_way != reading.end() && under_way->second == revision)
            continue;
        if (!snapshot) snapshot = doc.text_edit_snapshot();
        if (!snapshot) return;
        reading[page] = revision;
        auto taken = [id, page, revision](App& a, engine::PageTextReading read) {
            const auto found = a.text_tools.find(id);
            if (found == a.text_tools.end()) return;
            found->second.take_reading(page, revision, a.document_revision(id).value_or(revision + 1), std::move(read));
            a.job_repaint->request_repaint();
        };
        auto started = start_value_job<engine::PageTextReading>(
            app, engine::DocId{}, std::string(), false,
            [snapshot = *snapshot, page](engine::JobControl&) { return engine::read_page_text(snapshot, page); },
            [taken](App& a, engine::JobResult, engine::PageTextReading read) { taken(a, std::move(read)); },
            [taken](App& a, engine::JobResult, const engine::EngineError&) { taken(a, {}); });
        if (!started) app.text_tools[id].reading.erase(page);
    }
}

}  // namespace

bool text_tool_claims_pointer_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                       std::span<const canvas::PageGeometry> pages) {
    if (!text_tool_active(app, doc)) return false;
    edit_text::TextTool& tool = app.text_tools[tab.doc_id];
    const edits::TypedInput& input = app.typed_input[tab.doc_id];
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (page >= pages.size()) continue;
        const edit_text::PageOnScreen at{page, drawn, pages};
        const content_ui::Placement placed = content_ui::placement_of(drawn, pages[page]);
        const std::vector<content_ui::PageAddedItem> items = content_ui::page_items(doc.added_items().items, page);
        const std::optional<Vec2> pointer = ui.input().pointer.latest;
        const bool behind =
            pointer && content_ui::added_image_behind_at(items, page, placed, *pointer, input.added);
        if (edit_text::text_tool_claims_pointer(tool, input, at, tool.page_text(doc, page), ui.input(), behind))
            return true;
    }
    return false;
}

bool draw_paragraph_format_bar(App& app, Context& ui) {
    const std::optional<engine::DocId> id = app.active_document();
    const engine::OpenDocument* doc = id ? app.engine.document(*id) : nullptr;
    if (!doc || !text_tool_active(app, *doc)) return false;
    edits::TypedInput& input = app.typed_input[*id];
    if (!input.paragraph_edit) return false;
    const std::uint64_t page = input.paragraph_edit->page;
    const edit_text::DocumentFontChoices fonts = document_font_choices(app, ui, *doc, page);
    const edit_text::FormatBarAnswer answer =
        edit_text::paragraph_format_bar(ui, palette_or_light(ui), *input.paragraph_edit, fonts);
    // The change goes in on the edit job; the session stays open meanwhile.
    if (answer.changed) commit_format_change(app, *id);
    // A font loaded into the page comes back as a document font the list offers.
    if (answer.load_font) pick_for_purpose(app, PickPurpose::Font, page);
    if (answer.installed_font) handle_picked_files(app, PickPurpose::Font, page, {*answer.installed_font});
    return true;
}

void edit_paragraphs_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                              std::span<const canvas::PageGeometry> pages, bool input_allowed) {
    // Paragraphs committed but not in yet are drawn as they were typed, whichever tool is
    // on.
    for (const edits::ParagraphEdit* landing : paragraphs_landing(app, tab.doc_id))
        for (const auto& [page, drawn] : tab.pages_on_screen)
            if (page == landing->page && page < pages.size())
                edit_text::landing_paragraph(ui, *landing, edit_text::PageOnScreen{page, drawn, pages},
                                             visible_area(tab, drawn.rect));
    edits::TypedInput& input = app.typed_input[tab.doc_id];
    edit_text::TextTool& tool = app.text_tools[tab.doc_id];
    if (!text_tool_active(app, doc)) {
        tool.drag.reset();
        tool.background.clear();
        // Leaving the tool finishes the paragraph being edited.
        edit_text::end_session(input, edit_text::FieldOutcome::Finish);
        edit_text::keep_session_fonts(ui, tool, input, doc);
        return;
    }
    edit_text::follow_document(tool, input, doc);
    const pagetools::ObjectSelection& selection = page_tools_of(app, tab.doc_id).objects;
    const bool selecting = selection.drag.mode != pagetools::DragMode::None || selection.taken_this_frame;
    const bool free = input_allowed && tab.page_area_hovered && !selecting;
    std::optional<content_ui::ImageSelection>& image = page_tools_of(app, tab.doc_id).image;
    // A drag of an image whose page went off screen ends there.
    const auto shown = [&](std::size_t page) {
        return std::ranges::any_of(tab.pages_on_screen, [&](const auto& entry) { return entry.first == page; });
    };
    if (image && !shown(image->page)) image->state = content_ui::ImageSelection::State::Selected;
    std::optional<content_ui::PageImageRequest> image_request;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (page >= pages.size()) continue;
        const edit_text::PageOnScreen at{page, drawn, pages};
        const edit_text::PageText& text = tool.page_text(doc, page);
        const content_ui::ImagePage images{page, drawn, pages, *text.images};
        // A corner of the selected image comes before the paragraphs; the image handles
        // act where no paragraph frame took the pointer.
        const bool corner = free && content_ui::image_corner_claims_pointer(images, image, ui);
        const std::optional<edits::ParagraphEdit>& before = input.paragraph_edit;
        const bool had_session = before.has_value();
        const std::uint64_t had_paragraph = had_session ? before->paragraph : 0;
        const edit_text::FramesCall call{at, text, visible_area(tab, drawn.rect), free && !corner, doc.revision()};
        const bool claimed = edit_text::paragraph_frames(ui, tool, input, call, tab.pending_edit);
        // A paragraph whose editing began ends the image selection.
        if (input.paragraph_edit && (!had_session || input.paragraph_edit->paragraph != had_paragraph)) image.reset();
        content_ui::image_handles(ui, images, image, free && (corner || !claimed), tab.pending_edit, image_request);
    }
    if (image_request) carry_out_image_request(app, *image_request);
    if (!input.paragraph_edit || input.paragraph_edit->page < pages.size())
        edit_text::keep_session_fonts(ui, tool, input, doc);
    read_waiting_pages(app, tab.doc_id, doc);
    const edits::ParagraphEdit* session = input.paragraph_edit ? &*input.paragraph_edit : nullptr;
    edit_text::update_editor_background(tool.background, ui, doc, session, view_scale(tab), app.max_texture_side());
    if (!input.paragraph_edit) return;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (page != input.paragraph_edit->page || page >= pages.size()) continue;
        const edit_text::PageOnScreen at{page, drawn, pages};
        const edit_text::FieldOutcome outcome = edit_text::editing_overlay(ui, input, at, visible_area(tab, drawn.rect),
                                                                           tab.doc_id.value, &tool.background);
        edit_text::end_session(input, outcome);
        break;
    }
    // A session that ended leaves the next one on the paragraph to register the fonts anew.
    if (!input.paragraph_edit) edit_text::keep_session_fonts(ui, tool, input, doc);
}

}  // namespace zantorel::gui::app
