#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/hosts/document_scripts.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/document_fields.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/app/documents/exporting.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/app/hosts/optimizer_host.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"
#include "zantorel/gui/app/hosts/pdfa.hpp"
#include "zantorel/gui/app/hosts/action_wizard_host.hpp"
#include "zantorel/gui/app/documents/batch_actions.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/edits/page_subsets.hpp"
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/hosts/preferences_host.hpp"
#include "zantorel/gui/app/hosts/redaction.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/tool_dialog_view.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

const canvas::DocumentTab* active_tab_of(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::OpenDocument* active_document_of(const App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    return tab ? app.engine.document(tab->doc_id) : nullptr;
}

SplitRequest split_request_of(const SplitChoice& choice) {
    struct Convert {
        SplitRequest operator()(const SplitEveryN& c) const { return SplitEvery{c.pages}; }
        SplitRequest operator()(const SplitBeforePages& c) const { return SplitBefore{c.pages}; }
        SplitRequest operator()(const SplitMaxBytes& c) const { return SplitMaxSize{c.bytes}; }
        SplitRequest operator()(const SplitAtTopBookmarks&) const { return SplitAtBookmarks{}; }
    };
    return std::visit(Convert{}, choice);
}

edits::RotateChoice rotate_choice_of(const RotateOptions& o) {
    edits::RotateChoice choice;
    choice.angle = o.angle;
    if (o.scope == RotateScope::Selection)
        choice.pages = edits::SelectedPages{};
    else if (o.scope == RotateScope::Range)
        choice.pages = edits::PagesFromTo{o.from, o.to};
    choice.parity = o.parity;
    choice.orientation = o.orientation;
    return choice;
}

bool closes_dialog(const DialogRequests& r) {
    return r.dismissed || r.close || (r.command && r.command->starts_with("protect.")) || r.open_revision.has_value();
}

void close_tool_dialog(App& app) {
    app.dialog.reset();
    app.dialog_state = {};
    app.tool_dialogs.description.reset();
    app.tool_dialogs.initial_view.reset();
    app.tool_dialogs.field_properties.reset();
    app.tool_dialogs.shared_fields.reset();
    // Typed passwords never outlive the card: Cancel, Escape and Apply all wipe them.
    app.tool_dialogs.protect.password.clear();
    app.tool_dialogs.protect.confirm_password.clear();
}

// The document facts the dialogs read this frame; bookmarks only for the split dialog,
// which counts them.
std::optional<DialogDocument> dialog_document(App& app, Dialog kind) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return std::nullopt;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return std::nullopt;
    DialogDocument d;
    d.name = doc->name();
    d.page_count = doc->summary().pages.size();
    d.selected.assign(tab->selected_pages.begin(), tab->selected_pages.end());
    d.current_page = tab->current_page;
    if (kind == Dialog::Split)
        if (const auto* starts = bookmark_starts_if_read(app, tab->doc_id))
            for (const auto& [title, page] : *starts) d.bookmark_pages.push_back(page);
    return d;
}

// The document properties' working copies are read when absent or of another document.
void prepare_properties(App& app) {
    const engine::OpenDocument* doc = active_document_of(app);
    if (!doc) return;
    ToolDialogStates& s = app.tool_dialogs;
    if (s.description && s.description->document == doc->id()) return;
    s.description = DescriptionFields{doc->id(), read_description_fields(*doc)};
    s.initial_view = InitialViewCopy{doc->id(), engine::organizer_initial_view(doc->initial_view())};
}

// The page count, the current page and its displayed size for the marks dialog.
std::optional<marks::MarksDocument> marks_document(const App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = active_document_of(app);
    if (!tab || !doc) return std::nullopt;
    const auto& pages = doc->summary().pages;
    marks::MarksDocument d;
    d.page_count = pages.size();
    d.current_page = tab->current_page;
    std::vector<std::array<double, 2>> sizes;
    sizes.reserve(pages.size());
    for (const engine::PageRecord& page : pages) sizes.push_back({page.width, page.height});
    d.page_size = marks::preview_page_size(tab->current_page, sizes);
    return d;
}

// The picked artwork file (up to 1 GiB) is read on a thread of its own, never in the
// frame; the frame puts it into the dialog when its token is still the current one. A
// thread that can't start leaves "No file chosen".
void read_mark_file_off_frame(App& app, std::uint64_t token, std::string path) {
    std::shared_ptr<SharedQueue<marks::ReadMarkFile>> reads = app.marks_file_reads;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    const bool started = pickers::start_detached_thread("zantorel-artwork", [reads, repainter, token, path] {
        reads->push({token, marks::read_mark_file(path)});
        if (repainter) repainter->request_repaint();
    });
    if (!started) marks::take_picked_file(app.marks_dialog, token, std::nullopt);
}

// "Set Page Boxes" in the tool dialog card; without an active document it shows nothing
// and has no buttons.
void draw_page_boxes_card(App& app, Context& ctx, const DialogRef& open) {
    DialogRequests requests(open);
    const canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = active_document_of(app);
    const std::vector<organize::PageBoxes> boxes = doc ? doc->page_boxes() : std::vector<organize::PageBoxes>{};
    pagetools::PageBoxesAnswer answer;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        if (!tab || !doc) return;
        answer = pagetools::page_boxes_dialog(ctx, app.page_boxes, {boxes, tab->current_page, app.units});
    });
    store_card_rect(ctx, response);
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    requests.page_boxes = answer.ok;
    requests.close = answer.ok || answer.cancel;
    app.dialog_requests = std::move(requests);
}

}  // namespace

void take_read_mark_files(App& app) {
    for (marks::ReadMarkFile& read : app.marks_file_reads->take_all())
        marks::take_picked_file(app.marks_dialog, read.token, std::move(read.file));
}

std::variant<engine::Edit, std::string> replace_pages_edit(const App& app, const ReplacePagesRequest& request) {
    // A request is carried out only for the document it was made for, unchanged since:
    // also one made while no tab was active, which would otherwise reach whatever
    // document is active now.
    const canvas::DocumentTab* tab = active_tab_of(app);
    const bool same = tab && tab->doc_id == request.document &&
                      app.document_revision(request.document) == request.revision && request.revision.has_value();
    if (!same) return std::string("The document changed while you were choosing a file, so nothing was changed.");
    const std::uint64_t first = std::max<std::uint64_t>(request.first, 1);
    const std::uint64_t last = std::max(request.last, first);
    const std::uint64_t start = std::max<std::uint64_t>(request.replacement_start, 1);
    engine::PageList pages, source;
    for (std::uint64_t p = first; p <= last; ++p) {
        pages.push_back(p - 1);
        source.push_back(start - 1 + (p - first));
    }
    return engine::Edit(engine::edits::ReplacePages{std::move(pages), request.source_name, std::move(source),
                                                    request.source_bytes});
}

void run_console_input(App& app, const ConsoleRun& run) { run_console_script(app, run); }

void carry_out_dialog_requests(App& app, DialogRequests r, DialogSteps& steps) {
    const Dialog kind = r.dialog.kind;
    const bool tab_active = active_tab_of(app) != nullptr;
    answer_recovery(app, r.recovery_answer);
    if (r.replace_pages) {
        if (std::optional<ReplacePagesRequest> request = std::exchange(app.replace_pages_request, std::nullopt)) {
            auto edit = replace_pages_edit(app, *request);
            if (auto* refused = std::get_if<std::string>(&edit))
                steps.show_notice(*refused);
            else
                steps.replace_pages(std::move(std::get<engine::Edit>(edit)));
        }
    }
    if (r.print && !steps.start_print()) r.close = false;
    if (r.revert) steps.revert_to_saved();
    if (r.summarize_comments) steps.summarize_comments();
    if (r.start_batch) steps.start_batch();
    if (r.duplicate_field_edit) {
        app.tool_dialogs.duplicate_field.reset();
        steps.apply_edit(std::move(*r.duplicate_field_edit));
    }
    if (r.extract_pages) steps.extract_pages();
    if (r.link_edit) steps.apply_edit(std::move(*r.link_edit));
    if (r.rotate_pages) steps.rotate_pages();
    if (r.pick_word_list) steps.pick_word_list();
    if (r.redaction_action) switch (*r.redaction_action) {
            case Dialog::RedactPages:
            case Dialog::RedactSearch:
            case Dialog::RedactApply:
            case Dialog::RemoveHidden:
            case Dialog::Sanitize: steps.redaction_action(*r.redaction_action); break;
            default: break;
        }
    if (r.shared_field_properties) r.close = steps.apply_shared_field_properties();
    if (r.field_properties) r.close = steps.field_properties();
    if (r.comment_properties) steps.comment_properties();
    if (r.export_pages && kind == Dialog::Export)
        steps.export_from_dialog(r.dialog.sub);
    else if (r.page_marks && kind == Dialog::Marks && tab_active)
        steps.page_marks(r.dialog.sub);
    if (r.browse_mark_file && kind == Dialog::Marks) steps.browse_mark_file();
    if (r.page_boxes && tab_active) steps.page_boxes();
    if (r.protect) steps.protect();
    if (r.console_clear)
        app.tool_dialogs.scripts.console_output.clear();
    else if (r.console_run)
        run_console_input(app, *r.console_run);
    if (r.script_edit) steps.apply_edit(std::move(*r.script_edit));
    if (r.page_label_edit && r.page_label_ok) steps.apply_edit(std::move(*r.page_label_edit));
    if (r.split) steps.split_document(*r.split);
    if (r.properties_ok) {
        const engine::OpenDocument* doc =
            app.tool_dialogs.description ? app.engine.document(app.tool_dialogs.description->document) : nullptr;
        if (auto list = document_properties_edits(doc, app.tool_dialogs.description, app.tool_dialogs.initial_view);
            list && !list->empty())
            steps.apply_edit(engine::edits::Batch{"Change document properties", std::move(*list)});
    }
    if (closes_dialog(r)) {
        close_tool_dialog(app);
    } else {
        app.dialog = r.next_dialog.kind;
        app.dialog_state = r.next_dialog.sub;
    }
    if (r.command) steps.run_command(*r.command);
    if (r.open_revision) steps.open_revision(*r.open_revision);
    if (r.alt_text) steps.set_alternate_text();
    if (r.custom_stamp) steps.apply_stamp_dialog();
    if (r.create_from_images) steps.create_from_images();
    if (r.recognize_text) steps.start_text_recognition();
    if (r.compare) steps.run_compare();
    if (r.accessibility_check) steps.run_accessibility_check();
}

// --- the one place the dialogs' file and page operations run ----------------------------------

void run_document_operation(App& app, DocumentOperation operation) {
    struct Run {
        App& app;
        void operator()(SplitOperation& o) const { app::split_document(app, split_request_of(o.choice)); }
        void operator()(ExtractOperation& o) const { app::extract_pages(app, o.options); }
        void operator()(ReplaceOperation& o) const { app::start_edit(app, std::move(o.edit)); }
        void operator()(RevertOperation&) const { app::revert_to_saved(app); }
    };
    std::visit(Run{app}, operation);
}

// --- the App's steps ------------------------------------------------------------------------------

void AppDialogSteps::not_available(std::string_view what) { app_.show_toast_text(engine::not_available_text(what)); }

bool AppDialogSteps::apply_edit(engine::Edit edit) { return app::start_edit(app_, std::move(edit)); }
void AppDialogSteps::show_notice(std::string_view message) { app_.show_toast(message); }
bool AppDialogSteps::start_print() {
    not_available("Printing");
    return true;
}
void AppDialogSteps::revert_to_saved() { run_document_operation(app_, RevertOperation{}); }
void AppDialogSteps::summarize_comments() { app::summarize_comments(app_, app_.tool_dialogs.summary_sort); }
void AppDialogSteps::start_batch() { start_optimize_with_dialog_options(app_); }
void AppDialogSteps::extract_pages() { run_document_operation(app_, ExtractOperation{app_.extract_dialog}); }
void AppDialogSteps::rotate_pages() { rotate_page_subset(app_, rotate_choice_of(app_.tool_dialogs.rotate)); }
void AppDialogSteps::pick_word_list() { app::pick_word_list(app_); }
void AppDialogSteps::redaction_action(Dialog kind) { run_redaction_action(app_, kind); }
bool AppDialogSteps::apply_shared_field_properties() { return app::apply_shared_field_properties(app_); }
bool AppDialogSteps::field_properties() { return app::apply_field_properties(app_); }
void AppDialogSteps::comment_properties() {
    const std::optional<CommentPropertiesState> state = std::exchange(app_.tool_dialogs.comment_properties, std::nullopt);
    if (!state) return;
    if (std::optional<engine::Edit> step = comment_properties_step(*state)) app::start_edit(app_, std::move(*step));
}
void AppDialogSteps::export_from_dialog(const settings::DialogPage& sub) {
    if (const auto* mode = std::get_if<settings::ExportKind>(&sub)) start_image_export(app_, *mode);
}
void AppDialogSteps::page_marks(const settings::DialogPage& sub) {
    if (std::optional<engine::Edit> edit = page_marks_edit(app_, sub)) app::start_edit(app_, std::move(*edit));
}
void AppDialogSteps::browse_mark_file() {
    // The answer is for this dialog as it is now: closed, replaced or turned to another
    // page meanwhile, or browsed again, it is dropped without a word.
    const std::uint64_t token = ++app_.marks_dialog.browse_token;
    update_dialog_generation(app_);
    const std::uint64_t generation = app_.dialog_generation;
    show_file_dialog(app_, pickers::mark_artwork_request(), std::nullopt,
                          [token, generation](App& a, std::vector<std::filesystem::path> paths) {
                              update_dialog_generation(a);
                              if (paths.empty() || a.dialog_generation != generation) return;
                              read_mark_file_off_frame(a, token, paths.front().string());
                          });
}
void AppDialogSteps::page_boxes() {
    const canvas::DocumentTab* tab = active_tab_of(app_);
    const engine::OpenDocument* doc = active_document_of(app_);
    if (!tab || !doc) return;
    pagetools::PageBoxesState& state = app_.page_boxes;
    const PageScope& scope = state.pages;
    std::vector<std::uint64_t> pages =
        page_box_indices(static_cast<PageBoxChoice>(scope.kind), scope.from, scope.to, tab->current_page,
                         doc->summary().pages.size());
    // The margins are read again from the document when the dialog is next drawn.
    state.loaded_box = pagetools::kNothingLoaded;
    if (std::optional<engine::Edit> edit = pagetools::page_boxes_edit(state, std::move(pages)))
        app::start_edit(app_, std::move(*edit));
}
void AppDialogSteps::protect() {
    ProtectDialogState& state = app_.tool_dialogs.protect;
    if (!active_tab_of(app_) || !protect_input_valid(state)) return;
    app::start_edit(app_, protect_edit(state), [](App& a) {
        reset_protect_dialog(a.tool_dialogs.protect);
        a.show_toast("Password protection will be applied when you save");
    });
}
void AppDialogSteps::replace_pages(engine::Edit edit) { run_document_operation(app_, ReplaceOperation{std::move(edit)}); }
void AppDialogSteps::split_document(const SplitChoice& choice) { run_document_operation(app_, SplitOperation{choice}); }
void AppDialogSteps::run_command(std::string_view id) { app_.run_command(id); }
void AppDialogSteps::open_revision(std::uint64_t revision) { open_saved_revision(app_, revision); }
void AppDialogSteps::set_alternate_text() { save_alt_texts(app_); }
void AppDialogSteps::apply_stamp_dialog() { not_available("Custom stamps"); }
void AppDialogSteps::create_from_images() { not_available("Creating a PDF from images"); }
void AppDialogSteps::start_text_recognition() { start_document_recognition(app_); }
void AppDialogSteps::run_compare() { app::run_compare(app_); }
void AppDialogSteps::run_accessibility_check() { start_checking(app_); }

// --- the frame's card --------------------------------------------------------------------------

void draw_tool_dialog_card(App& app, Context& ctx) {
    if (!app.dialog) return;
    const DialogRef open{*app.dialog, app.dialog_state};
    if (open.kind == Dialog::Preferences) return draw_preferences_card(app, ctx);
    if (draws_comment_dialog(open.kind)) return draw_comment_dialog_card(app, ctx);
    if (open.kind == Dialog::PageBoxes) return draw_page_boxes_card(app, ctx, open);
    if (draws_accessibility_dialog(open.kind)) return draw_accessibility_dialog_card(app, ctx, open);
    if (draws_optimize_dialog(open.kind)) return draw_optimize_card(app, ctx, open);
    if (draws_pdfa_dialog(open.kind)) return draw_pdfa_dialog_card(app, ctx, open);
    if (open.kind == Dialog::ActionWizard) return draw_action_wizard_card(app, ctx);
    if (open.kind == Dialog::Sign) return draw_sign_dialog_card(app, ctx);
    if (open.kind == Dialog::CertificateViewer) return draw_certificate_viewer_card(app, ctx);
    if (open.kind == Dialog::CompareFiles) return draw_compare_dialog_card(app, ctx, open);
    if (draws_redaction_dialog(open.kind)) return draw_redaction_dialog_card(app, ctx, open);
    if (open.kind == Dialog::Signature) return draw_signature_creator_card(app, ctx);
    if (open.kind == Dialog::Properties) prepare_properties(app);
    std::optional<DialogDocument> document = dialog_document(app, open.kind);
    ToolDialogInput input{app.tool_dialogs, app.extract_dialog};
    input.tab_active = active_tab_of(app) != nullptr;
    input.document = document ? &*document : nullptr;
    input.version = app.edition_version;
    input.javascript_off = app.engine.javascript_off;
    input.text_recognition = &app.text_recognition.runs;
    if (open.kind == Dialog::DocumentJs)
        if (const engine::OpenDocument* doc = active_document_of(app)) input.document_scripts = doc->document_scripts();
    if (open.kind == Dialog::Recovery) {
        input.recovery = recovery_rows_of(app);
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        input.now = static_cast<std::uint64_t>(std::max<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(since).count(), 0));
    }
    if (app.replace_pages_request) {
        ReplacePagesRequest& request = *app.replace_pages_request;
        input.replace.emplace(ReplaceFields{request.source_name, request.source_pages, request.first, request.last,
                                            request.replacement_start});
    }
    if (open.kind == Dialog::Marks) {
        input.marks = &app.marks_dialog;
        input.units = app.units;
        input.marks_document = marks_document(app);
    }
    if (open.kind == Dialog::Properties) {
        const auto edits = document_properties_edits(active_document_of(app), app.tool_dialogs.description,
                                                     app.tool_dialogs.initial_view);
        input.properties_changed = edits && !edits->empty();
        input.open_document = active_document_of(app);
        input.units = app.units;
    }
    DialogRequests requests(open);
    show_tool_dialog(ctx, input, requests);
    app.dialog_requests = std::move(requests);
}

void apply_tool_dialog_requests(App& app) {
    if (!app.dialog) {
        app.tool_dialogs.description.reset();
        app.tool_dialogs.initial_view.reset();
    }
    if (auto frame = std::exchange(app.preferences_frame, std::nullopt)) apply_preferences_frame(app, std::move(*frame));
    apply_comment_dialog_frame(app);
    apply_optimize_dialog_answer(app);
    apply_pdfa_dialog_answer(app);
    apply_action_wizard_requests(app);
    apply_redaction_dialog_answer(app);
    std::optional<DialogRequests> requests = std::exchange(app.dialog_requests, std::nullopt);
    if (!requests) return;
    AppDialogSteps steps(app);
    carry_out_dialog_requests(app, std::move(*requests), steps);
}

// --- openings ----------------------------------------------------------------------------------

void open_saved_revision(App& app, std::uint64_t n) {
    const engine::OpenDocument* doc = active_document_of(app);
    if (!doc) return;
    const auto fail = [&](const std::string& e) {
        app.show_toast_fmt("Couldn't open revision {n}: {e}", {{"n", std::to_string(n)}, {"e", e}});
    };
    const std::vector<std::uint64_t> ends = doc->revision_ends();
    if (n < 1 || n > ends.size()) return fail("the document has " + std::to_string(ends.size()) + " revision(s)");
    // The file as it was then: its bytes up to that revision's end, read by the open
    // worker like any other file, with the document's password.
    const base::SharedBytes& bytes = doc->bytes();
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), ends[n - 1]);
    std::string stem = doc->name();
    while (stem.ends_with(".pdf")) stem.resize(stem.size() - 4);
    OpenSource source{std::nullopt, base::SharedBytes::copy_of(bytes.view().subspan(0, end))};
    if (auto queued = queue_open(app, stem + " (revision " + std::to_string(n) + ").pdf", std::move(source),
                                 doc->password(), std::nullopt);
        !queued)
        fail(queued.error());
}

void open_number_pages(App& app) {
    NumberPagesOptions& o = app.tool_dialogs.number_pages;
    if (const canvas::DocumentTab* tab = active_tab_of(app)) {
        if (tab->selected_pages.empty()) {
            o.from = o.to = tab->current_page + 1;
        } else {
            o.from = *tab->selected_pages.begin() + 1;
            o.to = *tab->selected_pages.rbegin() + 1;
        }
    }
    app.dialog = Dialog::NumberPages;
    app.dialog_state = {};
}

void open_rotate_pages(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    RotateOptions& o = app.tool_dialogs.rotate;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    o.to = doc ? std::max<std::uint64_t>(doc->summary().pages.size(), 1) : 1;
    o.scope = tab->selected_pages.empty() ? RotateScope::AllPages : RotateScope::Selection;
    app.dialog = Dialog::RotatePages;
    app.dialog_state = {};
}

void open_duplicate_field(App& app, std::string field_name) {
    const engine::OpenDocument* doc = active_document_of(app);
    const std::uint64_t pages = doc ? std::max<std::uint64_t>(doc->summary().pages.size(), 1) : 1;
    app.tool_dialogs.duplicate_field = DuplicateFieldRequest{std::move(field_name), 1, pages, true};
    app.dialog = Dialog::DuplicateField;
    app.dialog_state = {};
}

void open_marks_dialog(App& app, std::string_view command_id) {
    const marks::MarksDialog before = app.marks_dialog;
    const std::optional<marks::MarkKind> kind = marks::open_marks_command(app.marks_dialog, command_id);
    if (!kind || !show_dialog(app, command_id, Dialog::Marks, *kind)) app.marks_dialog = before;
}

std::optional<engine::Edit> page_marks_edit(const App& app, const settings::DialogPage& sub) {
    const auto* kind = std::get_if<settings::MarksKind>(&sub);
    const engine::OpenDocument* doc = active_document_of(app);
    if (!kind || !doc) return std::nullopt;
    const std::uint64_t count = doc->summary().pages.size();
    // No page chosen: nothing to mark, and no empty step on the undo list.
    if (marks::mark_pages(app.marks_dialog, count).empty()) return std::nullopt;
    return marks::marks_edit(app.marks_dialog, *kind, count);
}

void mark_drawn_dialogs(App& app) {
    for (Dialog kind : {Dialog::Properties, Dialog::About, Dialog::Shortcuts, Dialog::Split, Dialog::NumberPages, Dialog::ReplacePages,
                        Dialog::Revert, Dialog::Extract, Dialog::RotatePages, Dialog::SummarizeComments,
                        Dialog::DuplicateField, Dialog::CreateImages, Dialog::Recovery, Dialog::Protect, Dialog::JsConsole, Dialog::Preferences,
                        Dialog::DocumentJs,
                        Dialog::Marks, Dialog::FieldProps, Dialog::BulkFieldProps, Dialog::Print,
                        Dialog::CommentProps, Dialog::LinkProps, Dialog::CreateStamp, Dialog::PageBoxes,
                        Dialog::RecognizeText,
                        Dialog::AccessibilityOptions, Dialog::AltText,
                        Dialog::Optimize, Dialog::AuditSpace, Dialog::Export, Dialog::Sign, Dialog::PdfA,
                        Dialog::CertificateViewer, Dialog::ActionWizard, Dialog::CompareFiles,
                        Dialog::RedactPages, Dialog::RedactSearch, Dialog::RedactProps, Dialog::RedactApply,
                        Dialog::RemoveHidden, Dialog::Sanitize, Dialog::Signature})
        app.drawn_dialogs.set(static_cast<std::size_t>(kind));
}

void update_dialog_generation(App& app) {
    bool changed = false;
    if (!app.dialog) {
        changed = app.dialog_seen.has_value();
    } else if (app.dialog_seen != app.dialog) {
        changed = true;
    } else {
        const bool carries_state = *app.dialog == Dialog::Properties || *app.dialog == Dialog::Marks || *app.dialog == Dialog::Export;
        changed = carries_state && app.dialog_state != app.dialog_state_seen;
    }
    if (!changed) return;
    app.dialog_seen = app.dialog;
    app.dialog_state_seen = app.dialog_state;
    ++app.dialog_generation;
    // However it was opened (a command, a start option), the dialog looks at the models now.
    if (app.dialog == Dialog::RecognizeText) open_recognize_text_dialog(app);
}

}  // namespace zantorel::gui::app
