#include "zantorel/gui/app/command_runner.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/app/operations.hpp"
#include "zantorel/gui/app/workspace.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/app/start_options.hpp"

namespace zantorel::gui::app {

namespace {

using engine::Command;
using app::App;
using app::CanvasTool;
using settings::Dialog;
namespace edits = engine::edits;

using Handler = void (*)(App&, const CommandRun&, const DelegatedOperations&);

// --- small steps the branches share ---------------------------------------------------------

canvas::DocumentTab* active_tab(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::OpenDocument* active_document(const App& app) {
    const auto id = app.active_document();
    return id ? app.engine.document(*id) : nullptr;
}

void delegate(App& app, const CommandRun& run, const Operation& operation) {
    if (operation)
        operation(app, run);
    else
        show_not_available(app, run.command);
}

void open_dialog(App& app, const CommandRun& run, const DelegatedOperations& d, Dialog dialog,
                 std::uint8_t sub_state = 0) {
    if (!d.draws_dialog || !d.draws_dialog(dialog)) return show_not_available(app, run.command);
    app.dialog = dialog;
    app.dialog_state = sub_state;
}

void apply_to_pages(App& app, const CommandRun& run, engine::Edit edit) {
    if (run.pages.empty()) return;
    app.apply_edit(std::move(edit));
}

engine::PageList page_list(const CommandRun& run) { return {run.pages.begin(), run.pages.end()}; }

void scroll_to_current(canvas::DocumentTab& tab) { tab.scroll_target = canvas::ScrollTarget{tab.current_page, 0}; }

void choose_tool(App& app, CanvasTool::Kind kind) {
    CanvasTool tool;
    tool.kind = kind;
    app.canvas_tool = tool;
}

void choose_tool_with_hint(App& app, CanvasTool::Kind kind, std::string_view hint) {
    choose_tool(app, kind);
    app.show_toast(hint);
}

void set_layout(App& app, canvas::PageLayout layout) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab || tab->layout == layout) return;
    tab->layout = layout;
    scroll_to_current(*tab);
}

void fit(App& app, bool one_page) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    if (tab->layout == canvas::PageLayout::TwoUp) tab->layout = canvas::PageLayout::Single;
    tab->continuous = !one_page;
    tab->fit = one_page ? canvas::FitMode::Page : canvas::FitMode::Width;
    scroll_to_current(*tab);
}

void open_find(App& app, bool advanced) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    if (!tab->find) tab->find = canvas::FindState{};
    tab->find->focus = true;
    if (!advanced) return;
    tab->find->in_search_panel = true;
    set_side_panel(app, RightPanel::Search);
}

// The restricted document asks for its permissions password, then runs the id again.
bool asked_for_permissions(App& app, const CommandRun& run, const DelegatedOperations& d) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || !doc->has_restrictions()) return false;
    if (d.request_permissions_password)
        d.request_permissions_password(app, std::string(run.command.id));
    else
        show_not_available(app, run.command);
    return true;
}

void pick_for(App& app, const CommandRun& run, const DelegatedOperations& d, pickers::PickPurpose purpose) {
    if (d.pick_for_purpose)
        d.pick_for_purpose(app, run, purpose);
    else
        show_not_available(app, run.command);
}

void pick_for_document(App& app, const CommandRun& run, const DelegatedOperations& d, pickers::PickPurpose purpose) {
    if (!app.active_document()) return app.show_toast("Open a document first");
    pick_for(app, run, d, purpose);
}

void insert_blank_page(App& app, const CommandRun& run) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || run.pages.empty()) return;
    const std::size_t last = run.pages.back();
    const auto& pages = doc->summary().pages;
    if (last >= pages.size()) return;
    const auto& box = pages[last].box;
    const double width = std::max(1.0, std::abs(box.x1 - box.x0));
    const double height = std::max(1.0, std::abs(box.y1 - box.y0));
    app.apply_edit(edits::InsertBlankPage{last + 1, width, height});
}

void remove_mark(App& app, engine::DecorationKind kind) { app.apply_edit(edits::RemovePageDecoration{kind}); }

void help_link(App& app, const CommandRun& run) {
    const auto link = engine::help_link(run.command.id);
    // The table's addresses stay in the reserved example domain until the edition's own
    // are supplied; such an address is never opened.
    const bool supplied = link && link->address.find(".example/") == std::string_view::npos;
    if (!supplied) return show_not_available(app, run.command);
    app.open_url(link->address);
}

void comment_tool(App& app, app::CommentTool kind) {
    app.options.last_comment_tools[app::comment_tool_group(kind)] = kind;
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Comment;
    tool.comment = kind;
    app.canvas_tool = tool;
    const DockSettings& dock = app.dock.settings;
    if (!dock.docking_right && !dock.comments_panel_closed) set_side_panel(app, RightPanel::Comments);
}

constexpr std::array<std::string_view, 9> kFieldToolNames{
    "Text field", "Checkbox", "Radio button", "Drop-down list", "List box",
    "Button", "Image field", "Date field", "Digital signature",
};

void field_tool(App& app, app::FieldTool kind) {
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Field;
    tool.field = kind;
    app.canvas_tool = tool;
    app.open_tool_page("form");
    const std::string name = i18n::label_in_sentence(i18n::tr(kFieldToolNames[static_cast<std::size_t>(kind)]));
    app.show_toast_fmt("Click on the page to add a {tool}, or drag to set its size", {{"tool", name}});
}

void fill_sign_tool(App& app, const CommandRun& run, const DelegatedOperations& d, app::FillSignTool kind) {
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::FillSign;
    tool.fill_sign = kind;
    app.canvas_tool = tool;
    const bool needs_signature = kind == app::FillSignTool::Signature && !app.saved_signature;
    const bool needs_initials = kind == app::FillSignTool::Initials && !app.initials;
    if (needs_signature || needs_initials) open_dialog(app, run, d, Dialog::Signature);
}

void sign_area_tool(App& app, bool certify) {
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Sign;
    tool.certify = certify;
    app.canvas_tool = tool;
    app.show_toast("Drag to draw the area where the signature should appear.");
}

void tab_order(App& app, std::uint8_t order) {
    engine::PageList pages;
    if (const engine::OpenDocument* doc = active_document(app))
        for (std::uint64_t i = 0; i < doc->summary().page_count(); ++i) pages.push_back(i);
    app.apply_edit(edits::SetPageTabOrder{std::move(pages), order});
}

void toggle_comments_hidden(App& app) {
    canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_document(app);
    if (!tab || !doc) return;
    if (app.engine.set_comments_hidden(tab->doc_id, !doc->comments_hidden())) tab->reset_page_caches();
}

void revalidate_signatures(App& app) {
    const engine::TrustedList& list = app.engine.trusted_certificates();
    app.engine.set_trusted_certificates(list ? std::vector<engine::Certificate>(*list) : std::vector<engine::Certificate>{});
    set_side_panel(app, RightPanel::Signatures);
}

void create_from_clipboard(App& app, const CommandRun& run) {
    const ClipboardContent found = read_clipboard_for_pdf(system_clipboard());
    if (std::holds_alternative<std::monostate>(found.content)) {
        app.show_toast(found.images_unreadable
                           ? "The clipboard has no text, and reading images from the clipboard is not available yet"
                           : "The clipboard has no image or text");
        return;
    }
    // Making a PDF from the clipboard's content needs the converter, which comes later.
    show_not_available(app, run.command);
}

void redact_apply(App& app, const CommandRun& run, const DelegatedOperations& d) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || doc->redaction_mark_count() == 0) return app.show_toast("There are no redaction marks to apply");
    open_dialog(app, run, d, Dialog::RedactApply);
}

void remove_security(App& app, const CommandRun& run, const DelegatedOperations& d) {
    if (asked_for_permissions(app, run, d)) return;
    if (app.apply_edit(edits::RemoveSecurity{})) app.show_toast("Security will be removed when you save");
}

void dock_reset(App& app) {
    auto done = app::apply_dock_command(app, true, tavrin::ui::Json(nullptr));
    if (!done) app.show_toast_text(done.error());
}

// A branch whose operation belongs to a part of the program that is not built yet.
void later(App& app, const CommandRun& run, const DelegatedOperations&) { show_not_available(app, run.command); }

// --- the table of exact ids -----------------------------------------------------------------------

using R = const CommandRun&;
using D = const DelegatedOperations&;

const std::unordered_map<std::string_view, Handler>& exact_branches() {
    static const std::unordered_map<std::string_view, Handler> table{
        // File and document
        {"ui.dock.reset", [](App& a, R, D) { dock_reset(a); }},
        {"file.open", [](App& a, R, D) { a.show_open_dialog(); }},
        {"file.open_recent",
         [](App& a, R r, D d) { a.recent.empty() ? a.show_toast("No recent files") : delegate(a, r, d.open_recent); }},
        {"file.clear_recent", [](App& a, R, D) { a.recent.empty() ? a.show_toast("No recent files") : a.recent.clear(); }},
        {"file.pin_folder", [](App& a, R r, D d) { delegate(a, r, d.pin_folder); }},
        {"page.combine",
         [](App& a, R, D) {
             a.combine_session = true;
             a.combine_in_front = true;
             a.active_tab.reset();
         }},
        {"file.save", [](App& a, R, D d) { a.active_tab && save_tab(a, *a.active_tab, false, d); }},
        {"file.save_as", [](App& a, R, D d) { a.active_tab && save_tab(a, *a.active_tab, true, d); }},
        {"file.close", [](App& a, R r, D d) { if (a.active_tab) delegate(a, r, d.close_tab_or_ask); }},
        {"file.close_all", [](App& a, R r, D d) { delegate(a, r, d.close_all_tabs); }},
        {"file.revert", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Revert); }},
        {"file.properties", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Properties, 0); }},
        {"protect.properties", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Properties, 2); }},
        {"protect.password",
         [](App& a, R r, D d) { if (!asked_for_permissions(a, r, d)) open_dialog(a, r, d, Dialog::Protect); }},
        {"protect.remove", [](App& a, R r, D d) { remove_security(a, r, d); }},
        {"protect.unlock",
         [](App& a, R r, D d) {
             d.request_permissions_password ? d.request_permissions_password(a, std::nullopt)
                                            : show_not_available(a, r.command);
         }},
        {"protect.remove_hidden", later},
        {"print.dialog", later},
        {"page.number", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::NumberPages); }},
        {"bookmark.add", [](App& a, R r, D d) { delegate(a, r, d.add_bookmark); }},
        {"bookmark.from_structure", [](App& a, R r, D d) { delegate(a, r, d.bookmarks_from_structure); }},
        // History, find and view
        {"edit.undo", [](App& a, R r, D d) { delegate(a, r, d.undo); }},
        {"edit.redo", [](App& a, R r, D d) { delegate(a, r, d.redo); }},
        {"edit.find", [](App& a, R, D) { open_find(a, false); }},
        {"edit.advanced_search", [](App& a, R, D) { open_find(a, true); }},
        {"view.focus_page_input", later},
        {"view.palette", [](App& a, R, D) { a.palette_open = !a.palette_open; }},
        {"view.layout.single", [](App& a, R, D) { set_layout(a, canvas::PageLayout::Single); }},
        {"view.layout.two_up", [](App& a, R, D) { set_layout(a, canvas::PageLayout::TwoUp); }},
        {"view.continuous",
         [](App& a, R, D) {
             if (canvas::DocumentTab* tab = active_tab(a)) {
                 tab->continuous = !tab->continuous;
                 scroll_to_current(*tab);
             }
         }},
        {"view.layout.cover",
         [](App& a, R, D) {
             if (canvas::DocumentTab* tab = active_tab(a)) {
                 tab->cover = !tab->cover;
                 scroll_to_current(*tab);
             }
         }},
        {"view.fit_width_scrolling", [](App& a, R, D) { fit(a, false); }},
        {"view.fit_one_page", [](App& a, R, D) { fit(a, true); }},
        {"view.fit_visible", later},
        {"view.marquee_zoom", [](App& a, R, D) { choose_tool(a, CanvasTool::Kind::MarqueeZoom); }},
        {"view.full_screen",
         [](App& a, R, D) {
             a.full_screen = !a.full_screen;
             if (a.context) a.context->send_window_command({WindowCommandKind::FullScreen, a.full_screen, {}, {}});
         }},
        {"view.read_mode", [](App& a, R, D) { set_mode(a, a.dock.settings.workspace_mode == Mode::Read ? Mode::All : Mode::Read, false); }},
        {"view.next_tab", [](App& a, R, D) { cycle_tab(a, true); }},
        {"view.previous_tab", [](App& a, R, D) { cycle_tab(a, false); }},
        {"view.theme", [](App& a, R, D) { a.set_theme(a.dark_applied ? ThemePreference::Light : ThemePreference::Dark); }},
        {"view.theme.system", [](App& a, R, D) { a.set_theme(ThemePreference::System); }},
        {"view.theme.light", [](App& a, R, D) { a.set_theme(ThemePreference::Light); }},
        {"view.theme.dark", [](App& a, R, D) { a.set_theme(ThemePreference::Dark); }},
        {"app.preferences", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Preferences); }},
        {"tools.js_console", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::JsConsole); }},
        {"tools.document_js", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::DocumentJs); }},
        // Comments
        {"comment.list", [](App& a, R, D) { set_side_panel(a, RightPanel::Comments); }},
        {"comment.flatten", [](App& a, R, D) { a.apply_edit(edits::Flatten{true, false}); }},
        {"comment.import", later},
        {"comment.export", later},
        {"comment.summarize", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::SummarizeComments); }},
        {"comment.stamp", [](App& a, R, D) { a.open_tool_page("stamp"); }},
        {"comment.hide_all", [](App& a, R, D) { toggle_comments_hidden(a); }},
        // Forms
        {"form.fields", [](App& a, R, D) { set_side_panel(a, RightPanel::Fields); }},
        {"form.flatten",
         [](App& a, R, D d) {
             if (a.active_tab && d.finish_pending_edits && !d.finish_pending_edits(a, *a.active_tab)) return;
             a.apply_edit(edits::Flatten{false, true});
         }},
        {"form.clear", [](App& a, R, D) { a.apply_edit(edits::ClearForm{}); }},
        {"form.tab_order.row", [](App& a, R, D) { tab_order(a, 0); }},
        {"form.tab_order.column", [](App& a, R, D) { tab_order(a, 1); }},
        {"form.tab_order.structure", [](App& a, R, D) { tab_order(a, 2); }},
        {"form.import_data", later},
        {"form.export_data", later},
        {"form.merge_data", [](App& a, R, D) { a.pick_data_files_to_merge(); }},
        {"form.prepare",
         [](App& a, R, D) {
             a.open_tool_page("form");
             set_side_panel(a, RightPanel::Fields);
         }},
        {"form.detect", later},
        {"form.field.properties", later},
        // Pages
        {"page.organize",
         [](App& a, R, D) {
             if (canvas::DocumentTab* tab = active_tab(a)) tab->organize = !tab->organize;
         }},
        {"page.rotate", [](App& a, R r, D) { apply_to_pages(a, r, edits::RotatePages{page_list(r), 90}); }},
        {"page.rotate_ccw", [](App& a, R r, D) { apply_to_pages(a, r, edits::RotatePages{page_list(r), -90}); }},
        {"page.delete", [](App& a, R r, D) { apply_to_pages(a, r, edits::DeletePages{page_list(r)}); }},
        {"page.duplicate", [](App& a, R r, D) { apply_to_pages(a, r, edits::DuplicatePages{page_list(r)}); }},
        {"page.insert_blank", [](App& a, R r, D) { insert_blank_page(a, r); }},
        {"page.insert", [](App& a, R r, D d) { pick_for_document(a, r, d, pickers::PickPurpose::InsertFiles); }},
        {"page.replace", [](App& a, R r, D d) { pick_for_document(a, r, d, pickers::PickPurpose::ReplacementPdf); }},
        {"page.extract", [](App& a, R r, D d) { delegate(a, r, d.extract_pages); }},
        {"page.split", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Split); }},
        {"page.rotate_dialog", [](App& a, R r, D d) { if (a.active_tab) open_dialog(a, r, d, Dialog::RotatePages); }},
        {"page.boxes", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::PageBoxes); }},
        {"page.crop",
         [](App& a, R, D) {
             choose_tool_with_hint(a, CanvasTool::Kind::Crop,
                                   "Drag a rectangle on a page to crop it; double-click a page for Set Page Boxes");
         }},
        {"page.copy", [](App& a, R r, D d) { delegate(a, r, d.copy_pages); }},
        {"page.cut", [](App& a, R r, D d) { delegate(a, r, d.cut_pages); }},
        {"page.paste", [](App& a, R r, D d) { delegate(a, r, d.paste_pages); }},
        // Content editing
        {"edit.header_footer", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 0); }},
        {"edit.watermark", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 1); }},
        {"edit.background", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 2); }},
        {"edit.header_footer.update", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 0); }},
        {"edit.watermark.update", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 1); }},
        {"edit.background.update", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 2); }},
        {"edit.header_footer.remove", [](App& a, R, D) { remove_mark(a, engine::DecorationKind::HeaderFooter); }},
        {"edit.watermark.remove", [](App& a, R, D) { remove_mark(a, engine::DecorationKind::Watermark); }},
        {"edit.background.remove", [](App& a, R, D) { remove_mark(a, engine::DecorationKind::Background); }},
        {"edit.bates", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Marks, 0); }},
        {"edit.text",
         [](App& a, R, D) {
             choose_tool(a, CanvasTool::Kind::AddText);
             a.open_tool_page("edit");
         }},
        {"edit.edit_text",
         [](App& a, R, D) {
             choose_tool(a, CanvasTool::Kind::EditText);
             a.open_tool_page("edit");
             a.show_toast("Click text or an image to edit it");
         }},
        {"edit.image", later},
        {"edit.link",
         [](App& a, R, D) {
             choose_tool_with_hint(a, CanvasTool::Kind::Link,
                                   "Drag a rectangle to create a link; double-click a link to edit it");
         }},
        {"edit.links_from_urls", later},
        {"edit.remove_links", later},
        {"edit.snapshot",
         [](App& a, R, D) { choose_tool_with_hint(a, CanvasTool::Kind::Snapshot, "Drag a rectangle around the area to copy"); }},
        {"edit.column_select", [](App& a, R, D) { choose_tool(a, CanvasTool::Kind::ColumnSelect); }},
        // Export, optimisation, accessibility and recognition
        {"export.image", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Export, 0); }},
        {"export.text", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Export, 1); }},
        {"export.all_images", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Export, 2); }},
        {"export.docx", later},
        {"export.pptx", later},
        {"export.html", later},
        {"export.rtf", later},
        {"optimize.reduce", later},
        {"optimize.advanced", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Optimize); }},
        {"a11y.check", later},
        {"a11y.report", later},
        {"a11y.autotag",
         [](App& a, R, D) {
             if (a.apply_edit(edits::AutoTag{})) set_side_panel(a, RightPanel::Tags);
         }},
        {"a11y.alt_text", later},
        {"a11y.tags", [](App& a, R, D) { set_side_panel(a, RightPanel::Tags); }},
        {"a11y.reading_options", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Properties, 4); }},
        {"ocr.recognize", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::RecognizeText); }},
        {"ocr.recognize_batch", [](App& a, R r, D d) { pick_for(a, r, d, pickers::PickPurpose::RecognizeFiles); }},
        {"ocr.enhance_camera",
         [](App& a, R, D) {
             choose_tool_with_hint(a, CanvasTool::Kind::EnhanceCamera,
                                   "Drag the corners onto the document's edges, then choose Enhance page.");
         }},
        {"standards.pdfa", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::PdfA); }},
        {"doc.compare", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::CompareFiles); }},
        {"actions.wizard", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::ActionWizard); }},
        {"actions.distribution", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::ActionWizard); }},
        {"actions.optimize_scans", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::ActionWizard); }},
        // Redaction
        {"redact.mark",
         [](App& a, R, D) {
             choose_tool(a, CanvasTool::Kind::Redact);
             a.open_tool_page("redact");
         }},
        {"redact.pages", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::RedactPages); }},
        {"redact.search", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::RedactSearch); }},
        {"redact.properties", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::RedactProps); }},
        {"redact.apply", [](App& a, R r, D d) { redact_apply(a, r, d); }},
        {"redact.sanitize", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Sanitize); }},
        {"redact.clear", [](App& a, R, D) { a.apply_edit(edits::RemoveRedactionMarks{}); }},
        // Signing
        {"sign.digital", [](App& a, R, D) { sign_area_tool(a, false); }},
        {"sign.certify", [](App& a, R, D) { sign_area_tool(a, true); }},
        {"sign.certify_invisible", later},
        {"sign.validate", [](App& a, R, D) { revalidate_signatures(a); }},
        {"sign.panel", [](App& a, R, D) { set_side_panel(a, RightPanel::Signatures); }},
        {"sign.fill.signature.remove", [](App& a, R, D) { a.saved_signature.reset(); }},
        {"sign.fill.initials.remove", [](App& a, R, D) { a.initials.reset(); }},
        {"sign.fill.signature.change", later},
        {"sign.fill.initials.change", later},
        // Creation
        {"create.blank", [](App& a, R, D) { create_blank_document(a); }},
        {"create.file", [](App& a, R, D) { a.show_open_dialog(); }},
        {"create.multiple", [](App& a, R r, D d) { pick_for(a, r, d, pickers::PickPurpose::CreateOne); }},
        {"create.multiple_separate", [](App& a, R r, D d) { pick_for(a, r, d, pickers::PickPurpose::CreateSeparate); }},
        {"create.images", later},
        {"create.clipboard", [](App& a, R r, D) { create_from_clipboard(a, r); }},
        // Help
        {"help.shortcuts", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::Shortcuts); }},
        {"help.about", [](App& a, R r, D d) { open_dialog(a, r, d, Dialog::About); }},
        {"help.check_updates", [](App& a, R, D) { start_update_check(a); }},
        {"help.download_update", later},
        {"help.install_update", later},
    };
    return table;
}

// The families decided by a lookup rather than one id each.
bool run_family(App& app, const CommandRun& run, const DelegatedOperations& d) {
    const std::string_view id = run.command.id;
    if (id.starts_with("measure.")) {
        show_not_available(app, run.command);
        return true;
    }
    if (engine::help_link(id)) {
        help_link(app, run);
        return true;
    }
    if (auto tool = app::comment_tool_from_command(id)) {
        comment_tool(app, *tool);
        return true;
    }
    if (auto tool = app::field_tool_from_command(id)) {
        field_tool(app, *tool);
        return true;
    }
    if (auto tool = app::fill_sign_tool_from_command(id)) {
        fill_sign_tool(app, run, d, *tool);
        return true;
    }
    return false;
}

bool family_id(std::string_view id) {
    return id.starts_with("measure.") || engine::help_link(id) || app::comment_tool_from_command(id) ||
           app::field_tool_from_command(id) || app::fill_sign_tool_from_command(id);
}

std::vector<std::size_t> page_snapshot(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return {};
    return app.tabs[*app.active_tab].selected_or_current_pages();
}

}  // namespace

commands::CommandContext command_context(const App& app, const DelegatedOperations& delegated) {
    commands::CommandContext context;
    context.engine = &app.engine;
    context.active_document = app.active_document();
    context.combine_showing = !app.active_tab && app.combine_session && app.combine_in_front;
    context.combine_can_undo = delegated.combine_can_undo && delegated.combine_can_undo(app);
    context.combine_can_redo = delegated.combine_can_redo && delegated.combine_can_redo(app);
    if (app.active_tab && *app.active_tab < app.tabs.size())
        context.two_up = app.tabs[*app.active_tab].layout == canvas::PageLayout::TwoUp;
    return context;
}

bool command_enabled_now(const App& app, const Command& command, const DelegatedOperations& delegated) {
    return commands::command_available(command_context(app, delegated), command);
}

bool has_branch(std::string_view id) { return exact_branches().contains(id) || family_id(id); }

void show_not_available(App& app, const Command& command) {
    std::string label = i18n::tr_command(command.id, command.label);
    constexpr std::string_view ellipsis = "\u2026";
    if (label.ends_with(ellipsis)) label.resize(label.size() - ellipsis.size());
    app.show_toast_fmt("{label} is not available yet", {{"label", std::move(label)}});
}

bool dispatch_command(App& app, std::string_view id, const DelegatedOperations& delegated) {
    const Command* command = engine::find_command(id);
    if (!command) return false;
    const commands::CommandContext context = command_context(app, delegated);
    if (!commands::command_available(context, *command)) {
        app.show_toast_text(commands::refusal_message(context, *command));
        return false;
    }
    const CommandRun run{*command, page_snapshot(app)};
    const auto& table = exact_branches();
    if (auto it = table.find(id); it != table.end()) {
        it->second(app, run, delegated);
        return true;
    }
    return run_family(app, run, delegated);
}

void install_commands(App& app, DelegatedOperations delegated) {
    auto shared = std::make_shared<const DelegatedOperations>(std::move(delegated));
    app.hooks.run_command = [shared](App& a, std::string_view id) { return dispatch_command(a, id, *shared); };
    app.hooks.command_enabled = [shared](const App& a, const Command& command) {
        return command_enabled_now(a, command, *shared);
    };
    app.hooks.open_immediately = [](App& a, const std::string& name, const base::SharedBytes& bytes) {
        return open_immediately(a, name, bytes);
    };
}

}  // namespace zantorel::gui::app
