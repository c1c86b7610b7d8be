#include "zantorel/gui/app/hosts/page_requests.hpp"

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/content_editing.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/app/hosts/redaction.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/canvas/tool_menus.hpp"
#include "zantorel/gui/comments/tools.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/app/hosts/zoom_snap_jobs.hpp"
#include "zantorel/gui/comments/geometry.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::app {

namespace {

using canvas::LinkAction;

static_assert(static_cast<std::size_t>(CanvasTool::Kind::ColumnSelect) + 1 == canvas::kPageTools);

annot::CommentStyle saved_style(const App& app, CommentTool tool) { return comments::tool_style(app.comment_styles, tool); }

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

// "Add comment" and "Replace text" over the selection: the composer opens at the top-right
// corner of the last run, a sticky note or, holding the runs it strikes out, the
// replacement text.
void compose_on_selection(App& app, canvas::DocumentTab& tab, comments::ComposerKind kind) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const std::vector<canvas::PageGeometry> pages = page_geometries(doc->summary());
    const auto quads = tab.text_selection_quads(pages);
    if (!quads || quads->second.empty()) return;
    tab.text_selection.reset();
    const canvas::DocumentTab::Quad& last = quads->second.back();
    const comments::PdfPoint anchor{std::max(last[1].first, last[3].first), std::max(last[0].second, last[1].second)};
    if (kind == comments::ComposerKind::ReplacementText) {
        comments::ReplacementSelection replaced{quads->first, {}};
        for (const auto& q : quads->second)
            replaced.quads.push_back({comments::PdfPoint{q[0].first, q[0].second}, comments::PdfPoint{q[1].first, q[1].second},
                                      comments::PdfPoint{q[2].first, q[2].second}, comments::PdfPoint{q[3].first, q[3].second}});
        tab.comments.replacement = std::move(replaced);
    }
    comments::ComposerRequest request;
    request.kind = kind;
    request.page = quads->first;
    request.point = anchor;
    request.anchor = anchor;
    tab.comments.composer = std::move(request);
}

void copy_selected_text(App& app, const canvas::DocumentTab& tab) {
    const std::optional<std::string> text = tab.selected_text();
    if (!text || !check_copy_allowed(app, tab.doc_id)) return;
    copy_to_clipboard(*text);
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
        case SelectionAction::AddComment: compose_on_selection(app, tab, comments::ComposerKind::StickyNote); break;
        case SelectionAction::ReplaceText:
            compose_on_selection(app, tab, comments::ComposerKind::ReplacementText);
            break;
    }
}

// Pending marks become a highlight with the Highlight tool, a redaction mark with the
// Redact marking tool.
void take_pending_marks(App& app, canvas::DocumentTab& tab, const std::optional<canvas::PendingMarks>& marks) {
    if (!marks) return;
    if (app.canvas_tool.kind == CanvasTool::Kind::Comment && app.canvas_tool.comment == CommentTool::Highlight) {
        std::vector<annot::Quad> quads;
        for (const auto& r : marks->rects) quads.push_back(quad_of(r));
        tab.pending_edit = markup_edit(app, marks->page, annot::MarkupKind::Highlight, CommentTool::Highlight,
                                       std::move(quads));
        return;
    }
    if (app.canvas_tool.kind == CanvasTool::Kind::Redact) pending_redaction_mark(app, tab, *marks);
}

// What the page's context menu asked for, before the link is followed: its edit takes
// the place of the tab's edit.
void take_menu_edit(App& app, canvas::DocumentTab& tab, canvas::ObjectMenuRequests& menu) {
    if (!menu.request) return;
    if (auto* edit = std::get_if<engine::Edit>(&menu.request->value)) {
        if (const auto* arrange = edit->get_if<engine::edits::ArrangeAddedItem>())
            keep_arranged_item_selected(app, tab.doc_id, *arrange);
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
        if (tab.field_selection.primary) properties = *tab.field_selection.primary;
        return;
    }
    app.active_tab = index;
    open_duplicate_field(app, std::get<canvas::FieldMenuRequest::Duplicate>(asked->value).field);
}

// The link section's "Properties…", a link opened by the link tool, or an area it drew:
// the link dialog. The menu, drawn after the pages, has the last word.
void take_link_edit_request(App& app, std::size_t index, const canvas::PageToolRequests& tools,
                            const canvas::ObjectMenuRequests& menu) {
    const std::optional<canvas::PageLink> link = menu.link_properties ? menu.link_properties : tools.link_to_edit;
    const std::optional<canvas::LinkArea>& area = tools.new_link_area;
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
    else if (const auto* stored = std::get_if<canvas::PageViewRequest::CopyImageAsStored>(&request->value))
        copy_image_to_clipboard(app, stored->page, stored->image);
}

// The attachment picked for a point of a page, read on a thread of its own: at most
// 1 GiB, a regular file, its size looked at before it is read.
constexpr std::uint64_t kAttachmentLimit = std::uint64_t{1} << 30;

void read_attachment_off_frame(App& app, engine::DocId doc, comments::PagePoint at, std::filesystem::path path) {
    std::shared_ptr<SharedQueue<ReadAttachment>> reads = app.attachment_reads;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    const bool started = pickers::start_detached_thread("zantorel-attach", [reads, repainter, doc, at, path] {
        ReadAttachment read{doc, at, path.filename().string(), base::read_regular_file(path, kAttachmentLimit)};
        if (!read.bytes) read.name = path.string();  // a file that can't be read is named by its whole path
        reads->push(std::move(read));
        if (repainter) repainter->request_repaint();
    });
    if (!started) app.show_toast("Couldn't attach the file.");
}

void ask_for_attachment(App& app, std::size_t index, const std::optional<comments::PagePoint>& at) {
    if (!at) return;
    const engine::DocId doc = app.tabs[index].doc_id;
    show_file_dialog(app, pickers::attach_file_request(), doc, [doc, at](App& a, std::vector<std::filesystem::path> paths) {
        if (!paths.empty()) read_attachment_off_frame(a, doc, *at, paths.front());
    });
}

// The page menu's "Make Current Properties Default", made as the Comments panel's card
// makes it.
void make_default_style(App& app, std::size_t index, const std::optional<comments::CommentRef>& ref) {
    const canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!ref || !doc) return;
    const engine::CommentEntry* c = comments::find_comment(doc->summary().comments, *ref);
    if (!c) return;
    app.active_tab = index;
    make_default_comment_style(app, comments_panel::ref_of(*c));
}

// The style panel's colour also recolours the selected comment of the same tool (a
// line for Line or Arrow).
void restyle_selected(App& app, canvas::DocumentTab& tab, const std::array<double, 3>& colour) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc || !tab.comments.selection || app.canvas_tool.kind != CanvasTool::Kind::Comment) return;
    const engine::CommentEntry* c = comments::find_comment(doc->summary().comments, *tab.comments.selection);
    if (!c) return;
    const CommentTool panel = app.canvas_tool.comment;
    const std::optional<CommentTool> of = comments::comment_tool_of(*c);
    const bool line = of == CommentTool::Line && (panel == CommentTool::Line || panel == CommentTool::Arrow);
    if (of == panel || line) tab.pending_edit = comments::colour_edit(*c, colour);
}

// The context menu's "Properties…" opens the comment's Properties dialog.
void open_menu_properties(App& app, std::size_t index, const std::optional<comments::CommentRef>& ref) {
    const canvas::DocumentTab& tab = app.tabs[index];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!ref || !doc) return;
    const engine::CommentEntry* c = comments::find_comment(doc->summary().comments, *ref);
    if (!c) return;
    app.active_tab = index;
    open_comment_properties(app, comments_panel::ref_of(*c));
}

// While a comment's Properties dialog is open the tab knows which comment it shows, so
// the page leaves its outline out during a move.
void keep_properties_facts(const App& app, canvas::DocumentTab& tab) {
    const auto& open = app.tool_dialogs.comment_properties;
    if (app.dialog != settings::Dialog::CommentProps || !open || !open->comment.id) {
        tab.comments.properties.reset();
        return;
    }
    tab.comments.properties = comments::PropertiesFacts{{open->page, open->comment.id->number}};
}

void take_comment_requests(App& app, std::size_t index, canvas::CommentRequests& asked) {
    canvas::DocumentTab& tab = app.tabs[index];
    if (asked.copy_text) copy_to_clipboard(std::move(*asked.copy_text));
    if (std::exchange(tab.comments.tool_to_selection, false)) app.canvas_tool = CanvasTool{};
    make_default_style(app, index, asked.make_default);
    open_menu_properties(app, index, asked.properties);
    keep_properties_facts(app, app.tabs[index]);
    if (asked.show_panel) set_side_panel(app, RightPanel::Comments);
}

// A comment posted in the composer hands the pointer back to Select unless Keep tool
// selected is on.
void release_composer_tool(App& app, canvas::DocumentTab& tab) {
    if (!std::exchange(tab.comments.made_with_composer, false) || app.keep_comment_tool) return;
    if (app.canvas_tool.kind == CanvasTool::Kind::Comment) app.canvas_tool = CanvasTool{};
}

// Once the attachment has landed the pointer goes back to Select, unless Keep tool
// selected is on.
void release_attach_tool(App& app) {
    const CanvasTool& tool = app.canvas_tool;
    if (app.keep_comment_tool || tool.kind != CanvasTool::Kind::Comment || tool.comment != CommentTool::Attachment)
        return;
    app.canvas_tool = CanvasTool{};
}

// A stroke of the drawing tool goes in after the strokes drawn before it, each in its
// turn: on a long document each is read in beside the frame while the next is drawn.
bool adds_a_stroke(const engine::Edit& edit) {
    const auto* add = edit.get_if<engine::edits::AddComment>();
    return add && add->comment.kind.get_if<annot::CommentKind::Pencil>() != nullptr;
}

}  // namespace

void take_read_attachments(App& app) {
    for (ReadAttachment& read : app.attachment_reads->take_all()) {
        const std::optional<std::size_t> index = tab_of(app, read.doc);
        if (!index) continue;
        if (!read.bytes) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", read.name}, {"e", read.bytes.error().message()}});
            continue;
        }
        annot::CommentKind::FileAttachment file;
        file.position = {read.at.point.x, read.at.point.y};
        file.file_name = read.name;
        file.bytes = std::move(*read.bytes);
        app.active_tab = *index;
        start_edit(app,
                   comments::add_comment_edit(read.at.page, CommentTool::Attachment, std::move(file), {},
                                              app.comment_styles, app.author),
                   release_attach_tool);
    }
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
    } else if (const auto* layers = std::get_if<LinkAction::Layers>(&action.value)) {
        switch_layers(app, tab, layers->changes, layers->preserve_radio_groups);
    } else {
        app.show_toast_fmt("This PDF uses the unsupported {s} action.",
                           {{"s", std::get<LinkAction::Unsupported>(action.value).kind}});
    }
}

canvas::PageTool page_tool(const CanvasTool& tool) { return static_cast<canvas::PageTool>(tool.kind); }

// What the quick tool bar asked for: a plain tool, a tool's command, the Fill & Sign text size.
void apply_quick_bar(App& app, std::size_t index, const canvas::QuickBarRequests& asked) {
    if (asked.comment_styles) app.comment_styles = *asked.comment_styles;
    if (asked.keep_tool_selected) app.keep_comment_tool = *asked.keep_tool_selected;
    if (asked.restyle && index < app.tabs.size()) restyle_selected(app, app.tabs[index], *asked.restyle);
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
    take_menu_edit(app, app.tabs[index], requests.menu);
    std::optional<LinkAction> linked_pdf;
    if (requests.link_to_follow) {
        if (std::holds_alternative<LinkAction::LinkedPdf>(requests.link_to_follow->value))
            linked_pdf = std::move(requests.link_to_follow);
        else
            follow_link_action(app, index, *requests.link_to_follow);
    }
    if (requests.tools.area_done) finish_area(app, index, *requests.tools.area_done);
    if (requests.edit_queued) app.canvas_tool = CanvasTool{};
    if (index >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[index];
    ask_for_attachment(app, index, requests.comments.attach);
    take_comment_requests(app, index, requests.comments);
    take_field_menu(app, index, requests.menu.field, requests.field_properties);
    if (requests.field_properties) {
        app.active_tab = index;
        open_field_properties(app, requests.field_properties->name, requests.field_properties->widget);
    }
    take_link_edit_request(app, index, requests.tools, requests.menu);
    take_pending_marks(app, tab, requests.tools.marks);
    take_image_request(app, index, requests.menu.request);
    if (requests.selection_action) selection_action(app, tab, *requests.selection_action);
    if (std::optional<engine::Edit> edit = std::exchange(tab.pending_edit, std::nullopt)) {
        app.active_tab = index;
        const bool composed = tab.comments.made_with_composer;
        if (adds_a_stroke(*edit))
            commit_field_value(app, tab.doc_id, edits::QueuedEdit{std::move(*edit), {}, {}, {}});
        else if (start_edit(app, std::move(*edit)) && composed)
            release_composer_tool(app, app.tabs[index]);
    }
    apply_quick_bar(app, index, requests.quick_bar);
    if (linked_pdf) follow_link_action(app, index, *linked_pdf);
}

}  // namespace zantorel::gui::app
