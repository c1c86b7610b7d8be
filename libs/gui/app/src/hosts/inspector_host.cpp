// The Inspector's frame around the side panel and the requests the panel leaves.
#include <imgui.h>

#include "zantorel/gui/app/hosts/inspector_host.hpp"

#include <algorithm>

#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/jobs/file_writes.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pagetools/search.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/open/file_names.hpp"
#include "zantorel/gui/panels/bookmarks.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/render/attachments.hpp"

namespace zantorel::gui::app {

namespace {

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

std::size_t signed_count(const engine::OpenDocument& doc) {
    const auto& reports = doc.signature_reports();
    if (!reports) return 0;
    return static_cast<std::size_t>(
        std::ranges::count_if(*reports, [](const engine::SignatureReport& r) { return r.has_signature; }));
}

// Fills the context for one frame: the slots empty, the flags from the App.
panels::InspectorContext inspector_context(App& app, Context& ctx, canvas::DocumentTab& tab,
                                           const engine::OpenDocument& doc) {
    panels::InspectorContext ic;
    ic.shown_panel = *app.dock.settings.docking_right;
    ic.open_document = &doc;
    ic.doc_id = tab.doc_id;
    ic.revision = doc.revision();
    ic.colours = palette_or_light(ctx);
    ic.active_tab = &tab;
    ic.pages_editable = doc.can_assemble() && doc.editor();
    ic.can_annotate = doc.can_annotate();
    ic.keys_taken = app.dialog.has_value() || app.palette_open;
    ic.form_editing = app.form_editing_active();
    ic.signed_count = signed_count(doc);
    ic.bookmark_rename = panels::rename_for(app.bookmark_rename, tab.doc_id, doc.revision());
    return ic;
}

// The Comments panel's requests for the tab's document: making a comment's style its
// tool's default first, then opening a comment's properties.
void take_comments_panel_requests(App& app, engine::DocId doc) {
    const auto found = app.comment_dialogs.panels.find(doc);
    if (found == app.comment_dialogs.panels.end()) return;
    comments_panel::PanelState& state = found->second;
    if (auto ref = std::exchange(state.make_default_request, std::nullopt)) make_default_comment_style(app, *ref);
    if (auto ref = std::exchange(state.properties_request, std::nullopt)) open_comment_properties(app, *ref);
}

// The Accessibility and Tags pages under the panel's own heading and close button.
void draw_accessibility_panel(App& app, Context& ctx, panels::InspectorContext& ic) {
    panels::side_panel_header(ctx, ic, app.panel_memory);
    if (ic.shown_panel == RightPanel::Accessibility)
        draw_accessibility_page(app, ctx, ic.colours);
    else
        draw_tags_page(app, ctx, ic.colours);
}

// The Compare page under the panel's own heading and close button.
void draw_compare_panel(App& app, Context& ctx, panels::InspectorContext& ic) {
    panels::side_panel_header(ctx, ic, app.panel_memory);
    draw_compare_page(app, ctx, ic.colours);
}

}  // namespace

void select_tag(App& app, std::size_t tab, const panels::TagSelection& selection) {
    if (tab >= app.tabs.size()) return;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[tab].doc_id);
    if (!doc) return;
    // The number names one object of the file; the element is taken with its own
    // generation, whatever it is.
    const std::shared_ptr<const tags::TagList> list = app.tags_panel.cache.get(*doc);
    const auto found = std::ranges::find(*list, selection.element, [](const tags::TagRow& row) { return row.id.number; });
    if (found == list->end()) return;
    a11y::SelectTag wish;
    wish.element = found->id;
    select_tag_from_checker(app, tab, wish);
}

void show_panel_contents(App& app, Context& ctx) {
    canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab || !app.dock.settings.docking_right) return;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return;
    app.panel_memory.summaries.forget_closed([&](engine::DocId id) { return app.engine.document(id) != nullptr; });
    const panels::SharedSummary summary = app.panel_memory.summaries.summary(tab->doc_id, *doc, ctx.repainter());
    panels::InspectorContext ic = inspector_context(app, ctx, *tab, *doc);
    ic.summary = summary.get();

    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, ImVec2(min.x + avail.x, min.y + avail.y), to_toolkit(colour(ic.colours, Swatch::SidePanel)));
    list->AddRect(min, ImVec2(min.x + avail.x, min.y + avail.y), to_toolkit(colour(ic.colours, Swatch::Separator)), 0, 0, 1);
    const ImVec2 inner(avail.x - 14 - 12, avail.y - 12 - 8);
    if (inner.x > 0 && inner.y > 0) {
        ImGui::SetCursorScreenPos(ImVec2(min.x + 14, min.y + 12));
        ImGui::BeginChild("inspector-frame", inner, false, ImGuiWindowFlags_NoBackground);
        // The Comments and Search panels draw their own headings and bodies.
        if (ic.shown_panel == RightPanel::Comments)
            draw_comments_panel(app, ctx);
        else if (ic.shown_panel == RightPanel::Search)
            pagetools::search_panel_body(ctx, ic.colours, *tab, doc->summary().page_count());
        else if (ic.shown_panel == RightPanel::Accessibility || ic.shown_panel == RightPanel::Tags)
            draw_accessibility_panel(app, ctx, ic);
        else if (ic.shown_panel == RightPanel::Compare)
            draw_compare_panel(app, ctx, ic);
        else
            panels::side_panel_frame(ctx, ic, app.panel_memory);
        ImGui::EndChild();
    }
    if (ic.shown_panel != RightPanel::Pages) app.panel_memory.thumbnail_flags.clear();
    apply_inspector_requests(app, ic);
}

void apply_inspector_requests(App& app, panels::InspectorContext& ic) {
    DockSettings& dock = app.dock.settings;
    if (ic.close_requested) {
        if (dock.workspace_mode == Mode::Read) dock.saved_docking_right.reset();
        if (dock.docking_right == RightPanel::Comments) dock.comments_panel_closed = true;
        if (dock.docking_right) dock.right_panel_closed = true;
        dock.docking_right.reset();
    }
    // The tab the requests were made for; they are dropped once it is gone.
    canvas::DocumentTab* tab = active_tab_of(app);
    const bool same_tab = tab && tab->doc_id == ic.doc_id && app.engine.document(ic.doc_id);
    if (same_tab && ic.edit) start_edit(app, std::move(*ic.edit));
    if (same_tab && ic.field_properties) open_field_properties(app, ic.field_properties->name, ic.field_properties->widget);
    if (ic.run_command) run_tool(app, *ic.run_command);
    if (same_tab && ic.tag_selection) select_tag(app, *app.active_tab, *ic.tag_selection);
    if (same_tab && ic.signature_request) {
        std::visit(
            [&](auto& request) {
                using T = std::decay_t<decltype(request)>;
                if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::ValidateAll>) {
                    run_tool(app, "sign.validate");
                } else if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::GoToPage>) {
                    tab->go_to_page(request.page);
                } else if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::SignField>) {
                    sign_field_clicked(app, request.name, false);
                } else if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::ViewSignedVersion>) {
                    open_signed_version(app, request.length);
                } else if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::TrustCertificate>) {
                    trust_certificate(app, request.certificate);
                } else if constexpr (std::is_same_v<T, panels::SignaturePanelRequest::ShowCertificates>) {
                    show_certificates(app, std::move(request.certificates));
                } else {
                    const std::string& pem = request.certificate.pem;
                    std::vector<NamedFile> files{
                        {panels::certificate_file_name(request.certificate.subject),
                         base::SharedBytes::copy_of(std::string_view(pem))}};
                    save_files_to_folder(app, std::move(files), std::string(i18n::tr("Export certificate")));
                }
            },
            ic.signature_request->value);
    }
    if (same_tab) take_comments_panel_requests(app, ic.doc_id);
    // A change of document or revision in this frame ends the edit without committing.
    if (same_tab) app.bookmark_rename = panels::rename_for(ic.bookmark_rename, ic.doc_id, ic.revision);
    if (same_tab && ic.bookmark_action) apply_bookmark_request(app, *ic.bookmark_action);
    if (same_tab && ic.attachment_request)
        open_attachment(app, ic.doc_id, ic.attachment_request->index, ic.attachment_request->kind);
    if (same_tab && ic.layer_visibility &&
        app.engine.set_layer_visible(ic.doc_id, ic.layer_visibility->index, ic.layer_visibility->visible)) {
        tab->reset_page_caches();
        app.text_tools[ic.doc_id].layers_switched();
    }
    if (same_tab && ic.navigate) {
        std::visit(
            [&](auto& where) {
                using T = std::decay_t<decltype(where)>;
                if constexpr (std::is_same_v<T, panels::NavigationRequest::Page>) {
                    tab->go_to_page(where.page);
                } else if constexpr (std::is_same_v<T, panels::NavigationRequest::Destination>) {
                    if (app.engine.document(ic.doc_id) && app.page_view)
                        tab->go_to_destination(where.page, where.view, app.page_view->page_geometry(ic.doc_id));
                    else
                        tab->go_to_page(where.page);
                } else {
                    tab->go_to_page(where.page);
                    tab->flash_highlight = canvas::FlashHighlight{where.area, where.page, 0};
                }
            },
            ic.navigate->value);
    }
}

void apply_bookmark_request(App& app, const panels::BookmarkRequest& request) {
    canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return;
    const panels::SharedSummary summary = app.panel_memory.summaries.summary(tab->doc_id, *doc, nullptr);
    const std::span<const render::OutlineItem> items =
        summary ? std::span<const render::OutlineItem>(summary->outline) : std::span<const render::OutlineItem>();
    switch (request.kind) {
        case panels::BookmarkRequestKind::Add: app.run_command("bookmark.add"); return;
        case panels::BookmarkRequestKind::FromStructure: app.run_command("bookmark.from_structure"); return;
        case panels::BookmarkRequestKind::Rename:
            if (const render::OutlineItem* item = panels::bookmark_at(items, request.path))
                app.bookmark_rename = panels::BookmarkRename{tab->doc_id, doc->revision(), request.path, item->title};
            return;
        default: break;
    }
    if (!app.panel_memory.summaries.current(tab->doc_id, doc->revision())) return;
    if (std::optional<engine::Edit> edit = panels::bookmark_edit(request, items, tab->current_page))
        start_edit(app, std::move(*edit));
}

namespace {

// The password prompt for an attachment that its password still locks; `tried` says a
// password was given, so the prompt tells it was wrong.
void ask_attachment_password(App& app, const std::string& name, open::LockedAttachment attachment, bool tried) {
    std::optional<std::string> message;
    if (tried) message = std::string(kWrongPassword);
    raise_password_prompt(app, PasswordPrompt{name, {}, std::nullopt, std::move(message), {}, true, std::nullopt,
                                              attachment});
}

}  // namespace

void open_attachment(App& app, engine::DocId doc_id, std::size_t index, panels::AttachmentActionKind kind,
                     std::optional<std::string> typed) {
    const engine::OpenDocument* doc = app.engine.document(doc_id);
    if (!doc) return;
    const panels::SharedSummary summary = app.panel_memory.summaries.summary(doc_id, *doc, nullptr);
    if (!summary || index >= summary->attachments.size()) return;
    const render::AttachmentInfo info = summary->attachments[index];
    const std::string name = open::attachment_file_name(info.name);
    engine::JobOrder order{doc_id, doc->revision(), engine::JobKind::Read,
                           i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", name}}), true, {}};
    order.work = [bytes = doc->render_bytes(),
                  own = doc->reads_rewrite() ? std::optional(doc->bytes()) : std::nullopt,
                  password = typed ? typed : doc->password(), info,
                  name](engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        auto content = render::extract_shown_attachment(bytes, own, password, info);
        if (!control.enter_final_step()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
        engine::ReadFile file{name, {}, {}, {}};
        if (content) file.bytes = base::SharedBytes(std::move(*content));
        else file.unreadable = std::move(content.error());
        return engine::ReadFiles{{std::move(file)}};
    };
    const open::LockedAttachment attachment{doc_id, index, kind};
    start_job(app, std::move(order), [attachment, tried = typed.has_value()](App& a, engine::JobResult result) {
        const panels::AttachmentActionKind kind = attachment.kind;
        if (!result.outcome) {
            if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled) show_error(a, result.outcome.error());
            return;
        }
        auto* read = std::get_if<engine::ReadFiles>(&*result.outcome);
        if (!read || read->files.empty()) return;
        engine::ReadFile file = std::move(read->files.front());
        if (file.unreadable && *file.unreadable == render::kAttachmentLocked) {
            ask_attachment_password(a, file.name, attachment, tried);
            return;
        }
        if (file.unreadable) {
            a.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
            return;
        }
        if (kind == panels::AttachmentActionKind::OpenInNewTab) {
            a.user_opened = true;
            open_result_document(a, file.name, std::move(file.bytes), "");
            return;
        }
        // The system's own title; the attachment's safe name proposed.
        pickers::DialogRequest request;
        request.kind = pickers::DialogKind::SaveFile;
        request.description.file_name = file.name;
        show_file_dialog(a, std::move(request), std::nullopt,
                           [file = std::move(file)](App& app2, std::vector<std::filesystem::path> paths) {
                               if (paths.empty()) return;
                               const std::filesystem::path path = paths.front();
                               write_file_off_frame(app2, path, file.bytes,
                                                    [path](App& app3, const std::expected<void, std::string>& written) {
                                                        if (!written)
                                                            app3.show_toast_fmt("Couldn't save: {e}", {{"e", written.error()}});
                                                        else
                                                            app3.show_toast_fmt("Saved {name}", {{"name", path.string()}});
                                                    });
                           });
    });
}

void answer_attachment_password(App& app, std::optional<std::string> password) {
    if (!app.password_prompt || !app.password_prompt->attachment) return;
    const open::LockedAttachment attachment = *app.password_prompt->attachment;
    app.password_prompt.reset();
    show_next_password_prompt(app);
    if (password) open_attachment(app, attachment.doc, attachment.index, attachment.kind, std::move(password));
}

}  // namespace zantorel::gui::app
