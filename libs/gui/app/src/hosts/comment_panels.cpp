#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/comments/geometry.hpp"

#include <imgui.h>

#include "zantorel/engine/comments.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/canvas/tool_menus.hpp"
#include "zantorel/gui/comments_panel/properties.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/links/dialog_view.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/stamps/stamps_view.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::app {

namespace {

using comments_panel::CommentRef;
using settings::Dialog;

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::CommentEntry* find_comment(const engine::OpenDocument& doc, const CommentRef& ref) {
    for (const engine::CommentEntry& c : doc.summary().comments)
        if (comments_panel::names(ref, c)) return &c;
    return nullptr;
}

// The page labels are read from the document only when its revision changed.
void refresh_labels(comments_panel::PanelState& state, const engine::OpenDocument& doc) {
    if (state.labels_revision == doc.revision()) return;
    state.labels_revision = doc.revision();
    state.page_labels.clear();
    if (doc.editor())
        if (auto labels = organize::page_label_texts(doc.editor()->document)) state.page_labels = std::move(*labels);
}

void show_comment_on_page(App& app, canvas::DocumentTab& tab, const comments_panel::ShowComment& show) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    render::DestinationView view;
    view.value = render::DestinationView::Xyz{show.rect[0], show.rect[3], std::nullopt};
    tab.go_to_destination(show.page, view, page_geometries(doc->summary()));
}

}  // namespace

comments_panel::PanelState& panel_state(App& app, engine::DocId id) { return app.comment_dialogs.panels[id]; }

void draw_comments_panel(App& app, Context& ctx) {
    canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!tab || !doc) return;
    comments_panel::PanelState& state = panel_state(app, tab->doc_id);
    refresh_labels(state, *doc);
    comments_panel::PanelInputs in{.summary = doc->summary()};
    in.revision = doc->revision();
    in.current_page = tab->current_page;
    in.author = app.author;
    in.note_style = comments::tool_style(app.comment_styles, settings::CommentTool::Note);
    in.can_annotate = doc->can_annotate();
    in.comments_hidden = doc->comments_hidden();
    comments_panel::PanelOutcome out;
    ImGui::PushID("comments-panel");
    comments_panel::comment_list_header(ctx, state, in, out);
    ImGui::SameLine();
    if (icon_button(ctx, "search", 26, state.search.has_value(), i18n::tr("Search comments")).clicked)
        comments_panel::toggle_search(state);
    comments_panel::PanelOutcome body = comments_panel::comments_panel_ui(ctx, state, tab->comments, in);
    ImGui::PopID();
    if (body.edit) tab->pending_edit = std::move(body.edit);
    if (body.show) show_comment_on_page(app, *tab, *body.show);
    if (body.copy_text) copy_to_clipboard(*body.copy_text);
    if (out.command) app.chrome_actions.push_back(chrome::RunCommand{*out.command});
    if (body.command) app.chrome_actions.push_back(chrome::RunCommand{*body.command});
}

void open_comment_properties(App& app, const CommentRef& ref) {
    canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    const std::optional<annot::Comment> comment = doc->comment(ref.page, ref.annot.index);
    const engine::CommentEntry* entry = find_comment(*doc, ref);
    if (!comment || !entry) return;
    CommentDialogs& d = app.comment_dialogs;
    app.tool_dialogs.comment_properties = comments_panel::properties_state_of(*comment, ref);
    d.properties_tab = comments_panel::PropertiesTab::Appearance;
    d.properties_kind = std::string(annotation_kind_label(entry->subtype));
    d.properties_modified = entry->date;
    d.properties_history = comments_panel::review_history_lines(doc->summary().comments, *entry);
    app.dialog = Dialog::CommentProps;
    app.dialog_state = {};
}

void make_default_comment_style(App& app, const CommentRef& ref) {
    canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    const engine::CommentEntry* entry = doc ? find_comment(*doc, ref) : nullptr;
    if (!entry || !comments::is_top_level(*entry)) return;
    const std::optional<annot::Comment> comment = doc->comment(ref.page, entry->index);
    if (!comment) return;
    const std::optional<settings::CommentTool> tool = comments::default_style_tool(*entry, *comment);
    if (!tool) return;
    settings::store_style(app.comment_styles, *tool,
                          comments::style_taken_from(*comment, *tool, settings::style_of(app.comment_styles, *tool)));
    const std::string_view label = canvas::comment_tools()[static_cast<std::size_t>(*tool)].label;
    app.show_toast_fmt("New {tool} comments will look like this one",
                       {{"tool", i18n::label_in_sentence(i18n::tr(label))}});
}

void open_link_dialog(App& app, std::uint64_t page, std::optional<engine::Rect> area, std::optional<std::uint64_t> link) {
    canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    app.comment_dialogs.link = link ? links::link_dialog_for(doc->links(), page, *link) : links::new_link_dialog(page, area);
    app.dialog = Dialog::LinkProps;
    app.dialog_state = {};
}

namespace {

void search_web_addresses(App& app, const engine::OpenDocument& doc) {
    CommentDialogs& d = app.comment_dialogs;
    const engine::DocId id = doc.id();
    if (!d.address_searches.insert(id).second) return;  // already searching this document
    std::shared_ptr<base::SharedQueue<WebAddressesFound>> results = d.addresses_found;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    const std::uint64_t revision = doc.revision();
    const bool started = pickers::start_detached_thread(
        "zantorel-addresses", [results, repainter, id, revision, source = engine::web_address_source(doc)] {
            results->push(WebAddressesFound{id, revision, engine::find_web_address_links(source)});
            if (repainter) repainter->request_repaint();
        });
    if (!started) {
        d.address_searches.erase(id);
        app.show_toast("Couldn't start looking for web addresses");
    }
}

}  // namespace

void create_links_from_web_addresses(App& app) {
    canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (doc) search_web_addresses(app, *doc);
}

void take_web_addresses_found(App& app, WebAddressesFound result) {
    app.comment_dialogs.address_searches.erase(result.doc);
    const engine::OpenDocument* doc = app.engine.document(result.doc);
    if (!doc || !tab_of(app, result.doc)) return;
    if (doc->revision() != result.revision) return search_web_addresses(app, *doc);
    if (result.found.empty()) return app.show_toast("No unlinked web addresses were found in the text");
    engine::edits::CreateLinksFromText edit;
    for (const engine::LinkCandidate& c : result.found)
        edit.addresses.push_back(annot::FoundAddress{c.rects, static_cast<std::size_t>(c.page), c.address});
    const std::size_t n = result.found.size();
    start_edit_on(app, result.doc, std::move(edit), [n](App& a) {
        a.show_toast_fmt(links::created_links_template(n), {{"n", std::to_string(n)}});
    });
}

void remove_all_links(App& app) {
    canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc || doc->links().empty()) return app.show_toast("No links to remove");
    const std::size_t n = doc->links().size();
    start_edit(app, engine::edits::RemoveAllLinks{}, [n](App& a) {
        a.show_toast_fmt(links::removed_links_template(n), {{"n", std::to_string(n)}});
    });
}

void choose_stamp_file(App& app) {
    std::shared_ptr<base::SharedQueue<stamps::StampFileRead>> reads = app.comment_dialogs.stamp_reads;
    show_file_dialog(app, pickers::stamp_file_request(), std::nullopt, [reads](App& a, std::vector<std::filesystem::path> paths) {
        if (paths.empty()) return;
        std::shared_ptr<Repainter> repainter = a.context ? a.context->repainter() : nullptr;
        const std::filesystem::path path = paths.front();
        // The file is read on a thread of its own, never in the frame.
        const bool started = pickers::start_detached_thread("zantorel-stamp", [reads, repainter, path] {
            reads->push(stamps::read_stamp_file(path));
            if (repainter) repainter->request_repaint();
        });
        if (!started) a.show_toast("Couldn't start reading the stamp file");
    });
}

void offer_custom_stamp(App& app, stamps::StampFileRead read) {
    if (auto* refused = std::get_if<stamps::StampFileRefused>(&read)) return app.show_toast_text(refused->toast);
    stamps::StampFile& file = std::get<stamps::StampFile>(read);
    auto offer = stamps::offer_custom_stamp(std::move(file.file), std::move(file.data), app.custom_stamps);
    if (auto* refused = std::get_if<stamps::StampFileRefused>(&offer)) return app.show_toast_text(refused->toast);
    app.comment_dialogs.pending_stamp = std::move(std::get<stamps::PendingStamp>(offer));
    app.dialog = Dialog::CreateStamp;
    app.dialog_state = {};
}

void draw_stamp_palette(App& app, Context& ctx) {
    stamps::PaletteSelection selected;
    if (app.canvas_tool.kind == CanvasTool::Kind::Stamp)
        selected.stamp = app.canvas_tool.stamp;
    if (app.canvas_tool.kind == CanvasTool::Kind::CustomStamp) selected.custom = app.canvas_tool.custom_stamp;
    const stamps::PaletteChoice choice = stamps::stamp_palette(ctx, selected, app.custom_stamps);
    if (choice.stamp) {
        CanvasTool tool;
        tool.kind = CanvasTool::Kind::Stamp;
        tool.stamp = *choice.stamp;
        app.canvas_tool = tool;
    }
    if (choice.custom) {
        CanvasTool tool;
        tool.kind = CanvasTool::Kind::CustomStamp;
        tool.custom_stamp = *choice.custom;
        app.canvas_tool = tool;
    }
    if (choice.delete_custom && *choice.delete_custom < app.custom_stamps.size()) {
        app.custom_stamps.erase(app.custom_stamps.begin() + static_cast<std::ptrdiff_t>(*choice.delete_custom));
        app.canvas_tool = CanvasTool{};
    }
    if (choice.create) choose_stamp_file(app);
}

void focus_requested_comment(const engine::OpenDocument& doc, canvas::DocumentTab& tab) {
    const std::optional<std::pair<std::size_t, std::size_t>> focus = std::exchange(tab.annotation_focus, std::nullopt);
    if (!focus) return;
    for (const engine::CommentEntry& c : doc.summary().comments)
        if (c.page == focus->first && c.index == focus->second) {
            if (std::optional<comments::CommentRef> selected = comments_panel::selection_of(c)) {
                tab.comments.selection = selected;
                tab.comments.scroll_to_selection = true;
            }
            return;
        }
}

// After a highlight made without a note its card opens for typing one, unless a note is
// being typed in a card already; a composer opened on the page closes it while it is empty.
void open_note_editor(App& app, canvas::DocumentTab& tab) {
    // A composer opened on the page takes over from a note editor nothing was typed in.
    if (auto panel = app.comment_dialogs.panels.find(tab.doc_id); tab.comments.composer && panel != app.comment_dialogs.panels.end()) {
        std::optional<comments_panel::EditState>& edit = panel->second.edit;
        if (edit && edit->text && edit->text->empty()) edit.reset();
    }
    const std::optional<comments::CommentRef> ref = std::exchange(tab.comments.note_editor_request, std::nullopt);
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    const engine::CommentEntry* entry = ref && doc ? comments::find_comment(doc->summary().comments, *ref) : nullptr;
    if (!entry) return;
    comments_panel::PanelState& state = panel_state(app, tab.doc_id);
    if (state.edit && state.edit->text && !state.edit->text->empty()) return;
    state.edit = comments_panel::EditState{comments_panel::ref_of(*entry), std::string()};
    set_side_panel(app, RightPanel::Comments);
}

void take_comment_panel_requests(App& app) {
    for (stamps::StampFileRead& read : app.comment_dialogs.stamp_reads->take_all()) offer_custom_stamp(app, std::move(read));
    for (WebAddressesFound& found : app.comment_dialogs.addresses_found->take_all())
        take_web_addresses_found(app, std::move(found));
    for (canvas::DocumentTab& each : app.tabs)
        if (each.annotation_focus)
            if (const engine::OpenDocument* doc = app.engine.document(each.doc_id)) focus_requested_comment(*doc, each);
    canvas::DocumentTab* tab = active_tab_of(app);
    if (tab) open_note_editor(app, *tab);
}

bool draws_comment_dialog(Dialog kind) {
    return kind == Dialog::CommentProps || kind == Dialog::LinkProps || kind == Dialog::CreateStamp;
}

void draw_comment_dialog_card(App& app, Context& ctx) {
    if (!app.dialog) return;
    CommentDialogs& d = app.comment_dialogs;
    CommentDialogFrame frame{*app.dialog};
    ModalResponse card;
    switch (*app.dialog) {
        case Dialog::CommentProps: {
            if (!app.tool_dialogs.comment_properties) {
                frame.close = true;
                break;
            }
            const auto clicks = comments_panel::comment_properties_card(ctx, *app.tool_dialogs.comment_properties,
                                                                        d.properties_tab, d.properties_kind,
                                                                        d.properties_modified, d.properties_history);
            frame.ok = clicks.ok;
            frame.close = clicks.ok || clicks.cancel;
            card = clicks.card;
            break;
        }
        case Dialog::LinkProps: {
            canvas::DocumentTab* tab = active_tab_of(app);
            const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
            if (!d.link || !doc) {
                frame.close = true;
                break;
            }
            const auto clicks = links::link_dialog_card(ctx, *d.link, doc->summary().pages.size());
            frame.ok = clicks.ok;
            frame.close = clicks.ok || clicks.cancel;
            card = clicks.card;
            break;
        }
        case Dialog::CreateStamp: {
            if (!d.pending_stamp) {
                frame.close = true;
                break;
            }
            const auto clicks = stamps::create_stamp_dialog_card(ctx, *d.pending_stamp, stamps::stamp_categories(app.custom_stamps));
            frame.ok = clicks.ok;
            frame.close = clicks.ok || clicks.cancel;
            card = clicks.card;
            break;
        }
        default: return;
    }
    if (card.shown) {
        store_card_rect(ctx, card);
        if (prompt_dismissed(ctx, card, "dialog")) frame.close = true;
    }
    d.frame = frame;
}

void apply_comment_dialog_frame(App& app) {
    CommentDialogs& d = app.comment_dialogs;
    const std::optional<CommentDialogFrame> frame = std::exchange(d.frame, std::nullopt);
    if (!frame || !frame->close) return;
    if (app.dialog == frame->kind) {
        app.dialog.reset();
        app.dialog_state = {};
    }
    if (!frame->ok) return;
    switch (frame->kind) {
        case Dialog::CommentProps: {
            // OK takes the record out; the two copies become the edits, in order.
            const auto state = std::exchange(app.tool_dialogs.comment_properties, std::nullopt);
            if (state)
                if (std::optional<engine::Edit> step = comment_properties_step(*state)) start_edit(app, std::move(*step));
            break;
        }
        case Dialog::LinkProps:
            if (auto state = std::exchange(d.link, std::nullopt)) start_edit(app, links::link_edit_from_dialog(*state));
            break;
        case Dialog::CreateStamp:
            if (auto pending = std::exchange(d.pending_stamp, std::nullopt)) {
                CanvasTool tool;
                tool.kind = CanvasTool::Kind::CustomStamp;
                tool.custom_stamp = stamps::add_custom_stamp(app.custom_stamps, std::move(*pending));
                app.canvas_tool = tool;
            }
            break;
        default: break;
    }
}

}  // namespace zantorel::gui::app
