#include "zantorel/gui/app/page_requests.hpp"

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/comment_panels.hpp"
#include "zantorel/gui/app/edit_runner.hpp"
#include "zantorel/gui/app/field_properties.hpp"
#include "zantorel/gui/app/opening.hpp"
#include "zantorel/gui/app/tool_dialog_host.hpp"
#include "zantorel/gui/app/zoom_snap_jobs.hpp"

namespace zantorel::gui::app {

namespace {

using canvas::LinkAction;

static_assert(static_cast<std::size_t>(CanvasTool::Kind::ColumnSelect) + 1 == canvas::kPageTools);

settings::CommentTool settings_tool(CommentTool tool) { return static_cast<settings::CommentTool>(tool); }

annot::CommentStyle saved_style(const App& app, CommentTool tool) { return saved_comment_style(app, settings_tool(tool)); }

annot::Quad quad_of(const canvas::DocumentTab::Quad& q) {
    return {q[0].first, q[0].second, q[1].first, q[1].second, q[2].first, q[2].second, q[3].first, q[3].second};
}

annot::Quad quad_of(const std::array<float, 4>& r) {
    return {r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]};
}

engine::Edit markup_edit(const App& app, std::size_t page, annot::MarkupKind markup, CommentTool tool,
                         std::vector<annot::Quad> quads) {
    annot::NewComment comment;
    comment.kind = annot::CommentKind::TextMarkup{markup, std::move(quads)};
    comment.style = saved_style(app, tool);
    comment.author = app.author;
    comment.page = page;
    return engine::Edit(engine::edits::AddComment{std::move(comment)});
}

// The text-selection row's comment buttons make a text-markup comment over the selection.
void mark_up_selection(App& app, canvas::DocumentTab& tab, annot::MarkupKind markup, CommentTool tool) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const std::vector<canvas::PageGeometry> pages = page_geometries(doc->summary());
    const auto quads = tab.text_selection_quads(pages);
    if (!quads || quads->second.empty()) return;
    std::vector<annot::Quad> list;
    for (const auto& q : quads->second) list.push_back(quad_of(q));
    tab.pending_edit = markup_edit(app, quads->first, markup, tool, std::move(list));
    tab.text_selection.reset();
}

void copy_selected_text(App& app, const canvas::DocumentTab& tab) {
    const std::optional<std::string> text = tab.selected_text();
    if (!text || !check_copy_allowed(app, tab.doc_id)) return;
    app.copy_to_clipboard(*text);
}

void selection_action(App& app, canvas::DocumentTab& tab, canvas::SelectionAction action) {
    using canvas::SelectionAction;
    switch (action) {
        case SelectionAction::Copy: copy_selected_text(app, tab); break;
        case SelectionAction::Highlight:
            mark_up_selection(app, tab, annot::MarkupKind::Highlight, CommentTool::Highlight);
            break;
        case SelectionAction::Underline:
            mark_up_selection(app, tab, annot::MarkupKind::Underline, CommentTool::Underline);
            break;
        case SelectionAction::Strikethrough:
            mark_up_selection(app, tab, annot::MarkupKind::StrikeOut, CommentTool::StrikeOut);
            break;
        // The comment composer and the replace-text comment come with the comment layer's
        // own tools, which this build does not have yet.
        case SelectionAction::AddComment:
        case SelectionAction::ReplaceText:
            app.show_toast("Comments on selected text are not available yet.");
            break;
    }
}

// Pending marks become a highlight with the Highlight tool; the redaction marks of the
// Redact marking tool need the redaction properties, which this build does not have yet.
void take_pending_marks(App& app, canvas::DocumentTab& tab) {
    const std::optional<canvas::PendingMarks> marks = std::exchange(tab.pending_marks, std::nullopt);
    if (!marks) return;
    if (app.canvas_tool.kind == CanvasTool::Kind::Comment && app.canvas_tool.comment == CommentTool::Highlight) {
        std::vector<annot::Quad> quads;
        for (const auto& r : marks->rects) quads.push_back(quad_of(r));
        tab.pending_edit = markup_edit(app, marks->page, annot::MarkupKind::Highlight, CommentTool::Highlight,
                                       std::move(quads));
        return;
    }
    app.show_toast("Marking text for redaction is not available yet.");
}

// What the page's context menu asked for, before the link is followed: its edit takes
// the place of the tab's edit.
void take_menu_edit(canvas::DocumentTab& tab, canvas::ObjectMenuRequests& menu) {
    if (!menu.request) return;
    if (auto* edit = std::get_if<engine::Edit>(&menu.request->value)) {
        tab.pending_edit = std::move(*edit);
        menu.request.reset();
    }
}

// The form-field items: the focused field's properties, or the duplicate dialog.
void take_field_menu(App& app, std::size_t index, const std::optional<canvas::FieldMenuRequest>& asked,
                     std::optional<canvas::FieldWidgetHit>& properties) {
    if (!asked) return;
    const canvas::DocumentTab& tab = app.tabs[index];
    if (std::holds_alternative<canvas::FieldMenuRequest::OpenProperties>(asked->value)) {
        if (tab.focused_field) properties = canvas::FieldWidgetHit{*tab.focused_field, 0};
        return;
    }
    app.active_tab = index;
    open_duplicate_field(app, std::get<canvas::FieldMenuRequest::Duplicate>(asked->value).field);
}

// The link section's "Properties…", a link opened by the link tool, or an area it drew:
// the link dialog.
void take_link_edit_request(App& app, std::size_t index, canvas::DocumentTab& tab) {
    const std::optional<canvas::PageLink> link = std::exchange(tab.link_edit_request, std::nullopt);
    const std::optional<canvas::LinkArea> area = std::exchange(tab.link_area_request, std::nullopt);
    if (!link && !area) return;
    app.active_tab = index;
    if (link)
        open_link_dialog(app, link->page, std::nullopt, link->link);
    else
        open_link_dialog(app, area->page, area->rect, std::nullopt);
}

void take_image_request(App& app, std::size_t index, const std::optional<canvas::PageViewRequest>& request) {
    if (!request) return;
    app.active_tab = index;
    if (const auto* copy = std::get_if<canvas::PageViewRequest::CopyImage>(&request->value))
        copy_object_image(app, copy->page, copy->image);
    else if (std::holds_alternative<canvas::PageViewRequest::CopyImageAsStored>(request->value))
        app.show_toast("Copying a picture in its original format is not available yet.");
}

}  // namespace

bool check_copy_allowed(App& app, engine::DocId id) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (doc && doc->can_copy()) return true;
    app.show_toast("The document's security settings don't allow copying text and images");
    return false;
}

void follow_link_action(App& app, std::size_t index, const LinkAction& action) {
    if (index >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[index];
    if (const auto* go = std::get_if<LinkAction::GoTo>(&action.value)) {
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        if (!doc) return;
        tab.go_to_destination(go->page, go->view, page_geometries(doc->summary()));
    } else if (const auto* uri = std::get_if<LinkAction::Uri>(&action.value)) {
        follow_uri(app, app.prompt_cards.prompts, uri->address, LinkSource::Link);
    } else if (const auto* file = std::get_if<LinkAction::LinkedPdf>(&action.value)) {
        // The linked file opens in a tab of this window, whatever the link asks for.
        follow_pdf_link(app, app.prompt_cards.prompts, tab.doc_id, file->file, file->destination);
    } else {
        app.show_toast_fmt("This PDF uses the unsupported {s} action.",
                           {{"s", std::get<LinkAction::Unsupported>(action.value).kind}});
    }
}

canvas::PageTool page_tool(const CanvasTool& tool) { return static_cast<canvas::PageTool>(tool.kind); }

// What the quick tool bar asked for: a plain tool, a tool's command, the Fill & Sign text size.
void apply_quick_bar(App& app, const canvas::QuickBarRequests& asked) {
    if (asked.tool == canvas::QuickTool::Select) app.canvas_tool = CanvasTool{};
    if (asked.tool == canvas::QuickTool::Hand) {
        CanvasTool hand;
        hand.kind = CanvasTool::Kind::Hand;
        app.canvas_tool = hand;
    }
    if (asked.fill_text_size) app.fill_text_size = *asked.fill_text_size;
    if (asked.command) app.run_command(*asked.command);
}

void carry_out_page_requests(App& app, std::size_t index, canvas::PageViewRequests requests) {
    if (index >= app.tabs.size()) return;
    take_menu_edit(app.tabs[index], requests.menu);
    std::optional<LinkAction> linked_pdf;
    if (requests.link_to_follow) {
        if (std::holds_alternative<LinkAction::LinkedPdf>(requests.link_to_follow->value))
            linked_pdf = std::move(requests.link_to_follow);
        else
            follow_link_action(app, index, *requests.link_to_follow);
    }
    if (std::optional<canvas::FinishedArea> area = std::exchange(app.tabs[index].area_done, std::nullopt))
        finish_area(app, index, *area);
    if (requests.edit_queued) app.canvas_tool = CanvasTool{};
    if (index >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[index];
    take_field_menu(app, index, requests.menu.field, requests.field_properties);
    take_link_edit_request(app, index, tab);
    take_pending_marks(app, tab);
    take_image_request(app, index, requests.menu.request);
    if (requests.selection_action) selection_action(app, tab, *requests.selection_action);
    if (std::optional<engine::Edit> edit = std::exchange(tab.pending_edit, std::nullopt)) {
        app.active_tab = index;
        start_edit(app, std::move(*edit));
    }
    apply_quick_bar(app, requests.quick_bar);
    if (requests.field_properties && index < app.tabs.size()) {
        app.active_tab = index;
        open_field_properties(app, requests.field_properties->name, requests.field_properties->widget);
    }
    if (linked_pdf) follow_link_action(app, index, *linked_pdf);
}

}  // namespace zantorel::gui::app
