// The transaction around every change: checks, the working copy, the dispatcher
// under the crash guard, the rule that protects signed documents, the history and
// the refresh with roll-back.
#include <algorithm>
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

#include "dispatch.hpp"
#include "field_script_budget.hpp"
#include "redaction_check.hpp"
#include "registered_document.hpp"
#include "undrawn_notices.hpp"
#include "services.hpp"
#include "text_util.hpp"
#include "tree_reading.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/javascript.hpp"
#include "zantorel/engine/measured_cover.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/engine/script_permission.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

namespace {

std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t id_seed(DocId id, std::optional<std::int64_t> seconds, std::uint64_t revision) {
    std::uint64_t seed = (id.value << 48) ^ (seconds ? rotl(static_cast<std::uint64_t>(*seconds), 17) : 0) ^ revision ^
                         0x9E3779B97F4A7C15ULL;
    if (seconds) {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        if (since.count() > 0) {
            const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1000000000LL;
            seed ^= static_cast<std::uint64_t>(nanos) << 32;
        }
    }
    return seed;
}

std::string renamed_fields_warning(const std::vector<std::pair<std::string, std::string>>& renamed) {
    const std::size_t n = renamed.size();
    std::string pairs;
    for (std::size_t i = 0; i < n && i < 5; ++i) {
        if (i) pairs += ", ";
        pairs += renamed[i].first + " \u2192 " + renamed[i].second;
    }
    std::string more = n > 5 ? ", and " + std::to_string(n - 5) + " more" : std::string();
    return "inserted pages renamed " + std::to_string(n) + " form field" + (n == 1 ? "" : "s") +
           " to keep their names separate (" + pairs + more + "); scripts that refer to the old names were not rewritten";
}

// The engine clock for an edit: none before 1970.
std::optional<std::int64_t> edit_seconds(const Engine& engine) {
    auto s = engine.clock_seconds();
    if (s && *s < 0) return std::nullopt;
    return s;
}

EditContext make_edit_context(const Engine& engine, const DocumentState& doc, DocId id) {
    const std::optional<std::int64_t> seconds = edit_seconds(engine);
    EditContext context;
    context.now_text = pdf_date_text(seconds);
    context.page_count = doc.summary.page_count();
    context.today = engine.now();
    context.id_seed = id_seed(id, seconds, doc.revision);
    context.form_fields = doc.form_fields;
    if (script_may_run(engine) && !doc.scripts_stopped) context.form_runtime = doc.form_runtime;
    context.form_datasets_stream = doc.form_datasets_stream;
    return context;
}

std::expected<void, EngineError> check_editable_and_permitted(const DocumentState& doc, const Edit& edit) {
    if (!doc.editor) return std::unexpected(EngineError::not_editable(doc.not_editable_reason.value_or("")));
    if (auto permissions = doc.editor->document.permissions())
        if (auto refusal = check_permissions(edit, *permissions)) return std::unexpected(*refusal);
    return {};
}

// What carrying out an edit reads of the document. An edit carried out at once reads
// the document's own tree and pages; one carried out on a job, away from the document,
// reads copies of them.
struct EditSource {
    std::shared_ptr<const cos::Document> tree;             // the object tree before the edit
    std::shared_ptr<const std::vector<PageRecord>> pages;  // the pages as shown, which applied redactions are checked against
    std::optional<std::string> password;
    XfaKind xfa_kind = XfaKind::None;
    bool is_signed = false;
};

enum class SourceUse : bool { AtOnce, OnAJob };

EditSource edit_source(const DocumentState& doc, SourceUse use) {
    const auto borrowed = [](const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        return std::shared_ptr<const T>(std::shared_ptr<const void>(), &value);
    };
    if (use == SourceUse::AtOnce)
        return EditSource{borrowed(doc.editor->document), borrowed(doc.summary.pages), doc.password,
                          doc.summary.xfa_kind, doc.is_signed()};
    return EditSource{std::make_shared<const cos::Document>(doc.editor->document),
                      std::make_shared<const std::vector<PageRecord>>(doc.summary.pages), doc.password,
                      doc.summary.xfa_kind, doc.is_signed()};
}

// The redaction marks as they were before applying them; nothing for other edits.
std::optional<std::expected<std::vector<RedactionMark>, EngineError>> marks_before(const cos::Document& tree,
                                                                                   const Edit& edit) {
    const auto* apply = edit.get_if<edits::ApplyRedactions>();
    if (!apply) return std::nullopt;
    auto collected = run_guarded([&] { return services::collect_redaction_marks(tree); });
    if (collected.crashed()) return std::unexpected(EngineError::failed(collected.crash_message()));
    std::vector<RedactionMark> marks = std::move(collected.result());
    // Only the chosen pages' marks are applied, so only theirs are checked.
    if (apply->pages)
        std::erase_if(marks, [&](const RedactionMark& m) { return !redact::page_is_chosen(*apply->pages, m.page_index); });
    return marks;
}

// Applied redactions are kept only once the written result shows no text under the marks.
std::expected<void, EngineError> check_redactions(const EditSource& source, const cos::Document& working,
                                                  const std::vector<RedactionMark>& marks) {
    auto checked = run_guarded([&] { return verify_redactions(working, marks, *source.pages, source.password); });
    if (checked.crashed()) {
        const std::string& text = checked.crash_message();
        return std::unexpected(EngineError::failed("Apply redactions failed unexpectedly (" + text +
                                                   "); the document was not changed"));
    }
    return checked.result();
}

// The dispatcher on the working copy, a crash of it caught; applied redactions are
// checked against the marks collected before.
std::expected<void, EngineError> dispatch_guarded(const EditSource& source, cos::Document& working, const Edit& edit,
                                                  EditContext& context, const UndoLabel& label) {
    auto marks = marks_before(*source.tree, edit);
    auto dispatched = run_guarded([&] { return dispatch_edit(working, edit, context); });
    if (dispatched.crashed())
        return std::unexpected(EngineError::failed(label.text + " failed unexpectedly (" + dispatched.crash_message() +
                                                   "); the document was not changed"));
    if (!dispatched.result()) return std::unexpected(dispatched.result().error());
    if (!marks) return {};
    if (!*marks) return std::unexpected(marks->error());
    return check_redactions(source, working, **marks);
}

// Field names an insertion changed: a warning on the document and a label that says so.
void note_renamed_fields(cos::Document& working, const Edit& edit, const EditContext& context, UndoLabel& label) {
    if (context.renamed_fields.empty()) return;
    working.add_warning(renamed_fields_warning(context.renamed_fields));
    if (const auto* insert = edit.get_if<edits::InsertPagesFrom>())
        label = UndoLabel::with_argument(context.renamed_fields.size() == 1
                                             ? "Insert pages from {name} \u2014 1 field renamed"
                                             : "Insert pages from {name} \u2014 fields renamed",
                                         insert->source_name);
}

// Field values go back into the XFA data of XFA forms; the lines to report.
std::expected<std::vector<std::string>, EngineError> write_back_xfa(cos::Document& working, XfaKind xfa_kind,
                                                                     ChangeKind kind, EditContext& context) {
    if (xfa_kind == XfaKind::None || kind == ChangeKind::Info || kind == ChangeKind::Comments)
        return std::vector<std::string>{};
    auto written = run_guarded([&] { return services::write_back_xfa_data(working, context.form_datasets_stream); });
    if (written.crashed())
        return std::unexpected(
            EngineError::write_failed("writing the XFA data failed unexpectedly (" + written.crash_message() + ")"));
    if (!written.result()) return std::unexpected(EngineError::write_failed(written.result().error()));
    return std::move(*written.result());
}

// An edit of an XFA form's fields: their values go into the form's data first, so that
// the form's scripts see them, then the scripts of the changed fields and the form's
// calculations run. A failed script run is reported with the edit, which goes on.
std::expected<void, EngineError> react_with_form_scripts(cos::Document& working, XfaKind xfa_kind, ChangeKind kind,
                                                         const Edit& edit, EditContext& context) {
    auto written = write_back_xfa(working, xfa_kind, kind, context);
    if (!written) return std::unexpected(written.error());
    for (std::string& line : *written) context.effects.errors.push_back(std::move(line));
    ChangedFields changed = changed_field_names(edit);
    if (changed.names.empty() && !changed.reset) return {};
    context.ran_form_scripts = true;
    XfaScriptContext scripts;
    scripts.session_setting = context.page_count;
    scripts.datasets_stream = context.form_datasets_stream;
    auto ran = run_guarded([&] { return run_field_change_events(working, *context.form_runtime, changed.names, scripts); });
    context.form_datasets_stream = scripts.datasets_stream;
    context.scripts_stopped = context.scripts_stopped || scripts.stopped;
    context.effects.append(std::move(scripts.effects));
    if (ran.crashed())
        context.effects.errors.push_back("the form's scripts failed unexpectedly (" + ran.crash_message() + ")");
    else if (!ran.result())
        context.effects.errors.push_back(ran.result().error());
    return {};
}

// A signed document refuses the first edit that would rewrite the whole file.
std::expected<void, EngineError> keep_signatures(const EditSource& source, const cos::Document& working,
                                                 const UndoLabel& label) {
    if (!source.is_signed) return {};
    const cos::Document& current = *source.tree;
    const bool rewrites = working.needs_full_rewrite() || working.security_changed();
    const bool rewrote_before = current.needs_full_rewrite() || current.security_changed();
    if (rewrites && !rewrote_before) return std::unexpected(EngineError::signed_document(label.text));
    return {};
}

// Comments and fields the edit left with a character their font can't draw. Only
// changes that can redraw appearances are looked at; a crash leaves no notices.
std::vector<UndrawnNotice> notices_after(const cos::Document& before, const cos::Document& after, ChangeKind kind) {
    if (kind != ChangeKind::Anything && kind != ChangeKind::Comments && kind != ChangeKind::FieldValues) return {};
    auto notices = run_guarded([&] { return undrawn_notices(before, after); });
    if (notices.crashed()) return {};
    return std::move(notices.result());
}

// The working copy becomes the document and the step goes on the history. The
// oldest entry is dropped only once the edit has gone through, so a rolled-back
// edit leaves the history whole.
void commit_step(Editor& editor, CarriedOutEdit& done) {
    cos::Document before = std::exchange(editor.document, std::move(done.working));
    PasswordPair after = done.passwords.value_or(editor.passwords);
    PasswordPair old_passwords = std::exchange(editor.passwords, std::move(after));
    editor.undo.push_back(UndoEntry{done.label, std::move(before), std::move(old_passwords), done.kind,
                                    changed_pages_of(done.edit)});
    editor.redo.clear();
}

// The history kept to its limit, once an edit has gone through.
void trim_history(Editor& editor) {
    std::vector<UndoEntry>& undo = editor.undo;
    if (undo.size() > kUndoLimit) undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(undo.size() - kUndoLimit));
}

// Takes the `steps` newest steps back and refreshes the document as it was.
std::expected<void, EngineError> roll_back(DocumentState& doc, EngineError failure, std::size_t steps = 1) {
    Editor& editor = *doc.editor;
    steps = std::min(steps, editor.undo.size());
    if (steps == 0) return std::unexpected(std::move(failure));
    UndoEntry entry = std::move(editor.undo[editor.undo.size() - steps]);
    editor.undo.erase(editor.undo.end() - static_cast<std::ptrdiff_t>(steps), editor.undo.end());
    editor.document = std::move(entry.document);
    editor.passwords = std::move(entry.passwords);
    doc.show_layers_to_editor();
    doc.sync_password();
    auto restored = run_guarded([&] { return doc.refresh(); });
    if (restored.crashed() || !restored.result()) doc.restart_workers();
    return std::unexpected(std::move(failure));
}

// The refresh's outcome settles the `steps` newest steps: kept (the history trimmed
// to its limit) or taken back.
std::expected<void, EngineError> settle(DocumentState& doc, GuardOutcome<std::expected<void, EngineError>>& refreshed,
                                        std::size_t steps = 1) {
    if (refreshed.crashed()) return roll_back(doc, EngineError::reopen_failed(refreshed.crash_message()), steps);
    if (!refreshed.result()) return roll_back(doc, refreshed.result().error(), steps);
    trim_history(*doc.editor);
    return {};
}

// Refreshes what depends on the change; on failure the step is taken back and the
// document refreshed as it was.
std::expected<void, EngineError> refresh_or_roll_back(DocumentState& doc, const CarriedOutEdit& done) {
    Editor& editor = *doc.editor;
    const Edit& edit = done.edit;
    const ChangeKind kind = done.kind;
    doc.sync_password();
    auto refreshed = run_guarded([&] {
        if (done.ran_form_scripts) return doc.refresh();
        if (done.values_only) return refresh_after_fill(doc, done.form_fields);
        if (kind == ChangeKind::PageContent) return doc.refresh_content(&edit);
        if (kind == ChangeKind::PageGeometry) return doc.refresh_pages(editor.undo.back().changed_pages);
        return doc.refresh_after_change(kind);
    });
    return settle(doc, refreshed);
}

void record_success(DocumentState& doc, const std::vector<std::string>& xfa_lines, std::vector<UndrawnNotice> notices,
                    ScriptEffects effects) {
    doc.modified = true;
    doc.revision = checked_increment(doc.revision);
    doc.last_changes = std::move(notices);
    append_notices(doc.xfa_warnings, xfa_lines);
    append_notices(doc.summary.xfa_warnings, doc.xfa_warnings);
    doc.script_effects.append(std::move(effects));
}

// What the edit's form scripts leave with the document: the data stream they stored,
// and, when one ran too long, the form's scripts off for good with a notice.
void record_form_scripts(DocumentState& doc, std::optional<cos::ObjectId> datasets_stream, bool stopped) {
    if (datasets_stream) doc.form_datasets_stream = datasets_stream;
    if (!stopped) return;
    doc.form_runtime.reset();
    doc.scripts_stopped = true;
    doc.script_effects.errors.push_back(std::string(kXfaScriptsStopped));
}

// An edit that applied redaction marks leaves what it removed with the document.
void record_redaction(DocumentState& doc, const std::optional<redact::RedactionSummary>& summary) {
    if (summary) doc.last_redaction = summary;
}

}  // namespace

namespace {

std::optional<EngineError> refused_while_pending(const DocumentState& doc) {
    if (!doc.pending_edit) return std::nullopt;
    return EngineError::message_text(still_running_text(doc.pending_edit->operation));
}

// A paragraph edit of invisible text without a cover colour takes the colours measured
// on the page (style_with_measured_cover), plain or styled; an edit of visible text keeps
// each run's own colour. Failures leave the request as it was.
template <class ParagraphEdit>
std::optional<Edit> with_measured_cover(const EditSource& source, const ParagraphEdit& request) {
    if (request.style.cover_colour || request.page >= source.pages->size()) return std::nullopt;
    auto measured = run_guarded([&] {
        return style_with_measured_cover(*source.tree, (*source.pages)[request.page], request.page, request.paragraph,
                                         request.style);
    });
    if (measured.crashed() || !measured.result()) return std::nullopt;
    ParagraphEdit completed = request;
    completed.style = std::move(*measured.result());
    return Edit(std::move(completed));
}

std::optional<Edit> with_measured_cover(const EditSource& source, const Edit& edit) {
    if (const auto* styled = edit.get_if<edits::EditStyledText>()) return with_measured_cover(source, *styled);
    if (const auto* plain = edit.get_if<edits::EditParagraph>()) return with_measured_cover(source, *plain);
    return std::nullopt;
}

// The edit carried out on a copy of the source's tree; nothing when there was nothing
// to do. It reads only the source, so it may run on any thread.
std::expected<std::optional<CarriedOutEdit>, EngineError> carry_out(const EditSource& source, const Edit& requested,
                                                                   EditContext context) {
    const std::optional<Edit> completed = with_measured_cover(source, requested);
    const Edit& edit = completed ? *completed : requested;
    // Nothing to flatten: done, without a step in the history.
    if (edit.get_if<edits::FlattenFillSign>() && !services::has_fill_sign_marks(*source.tree)) return std::nullopt;
    cos::Document working = *source.tree;
    UndoLabel label = edit.label();
    std::optional<ScriptContext> scripts;
    std::optional<FieldScriptBudget> budget;
    if (context.run_field_scripts) {
        scripts.emplace(working, context.file_name);
        budget.emplace(*scripts);
        context.text_measurer = &*budget;
    }
    if (auto dispatched = dispatch_guarded(source, working, edit, context, label); !dispatched)
        return std::unexpected(dispatched.error());
    note_renamed_fields(working, edit, context, label);
    const ChangeKind kind = change_kind_of(edit);
    if (context.form_runtime) {
        auto reacted = react_with_form_scripts(working, source.xfa_kind, kind, edit, context);
        if (!reacted) return std::unexpected(reacted.error());
    }
    auto xfa_lines = write_back_xfa(working, source.xfa_kind, kind, context);
    if (!xfa_lines) return std::unexpected(xfa_lines.error());
    if (auto kept = keep_signatures(source, working, label); !kept) return std::unexpected(kept.error());
    std::vector<UndrawnNotice> notices = notices_after(*source.tree, working, kind);
    // The field scripts' effects come first, then the edit's own.
    ScriptEffects effects = budget ? budget->take_effects() : ScriptEffects{};
    effects.append(std::move(context.effects));
    const bool values_only = edit.get_if<edits::FillField>() && !context.text_measurer && !context.form_runtime;
    return CarriedOutEdit{edit,
                          std::move(working),
                          std::move(label),
                          kind,
                          std::move(*xfa_lines),
                          std::move(notices),
                          std::move(effects),
                          values_only,
                          std::move(context.form_fields_after),
                          context.form_datasets_stream,
                          context.scripts_stopped,
                          context.ran_form_scripts,
                          context.redaction_summary,
                          passwords_after(edit)};
}

// Whether a form has scripts of its own for the field-script host to run.
bool has_custom_field_scripts(const DocumentState& doc) {
    return doc.form_fields && std::ranges::any_of(*doc.form_fields, [](const FormField& f) {
        return !f.scripts.custom_kinds.empty();
    });
}

bool only_fills(const Edit& edit) {
    if (const auto* batch = edit.get_if<edits::Batch>())
        return std::ranges::all_of(batch->edits, [](const Edit& e) { return only_fills(e); });
    return edit.get_if<edits::FillField>() != nullptr;
}

// An edit runs field scripts with a script host while JavaScript is on. Fills of a form
// without scripts of its own leave nothing for the host, so they go without one.
bool wants_script_host(const Engine& engine, const DocumentState& doc, const Edit& edit) {
    if (!script_may_run(engine) || !runs_field_scripts(edit)) return false;
    return !only_fills(edit) || has_custom_field_scripts(doc);
}

// The checks before an edit: none waits for its refresh (unless `chain` is the open
// chain the edit joins), the document can be edited and allows the edit.
std::expected<EditContext, EngineError> prepare_edit(const Engine& engine, DocumentState& doc, DocId id,
                                                     const Edit& edit, const PendingEdit* chain) {
    if (!chain)
        if (auto refused = refused_while_pending(doc)) return std::unexpected(*refused);
    if (!chain || chain->steps == 0) doc.last_changes.clear();
    EditContext context = make_edit_context(engine, doc, id);
    // The chain's steps count the pages its earlier steps left, not the ones shown.
    if (chain) context.page_count = chain->page_count;
    if (chain) context.form_fields.reset();
    if (auto checked = check_editable_and_permitted(doc, edit); !checked) return std::unexpected(checked.error());
    context.run_field_scripts = wants_script_host(engine, doc, edit);
    context.file_name = doc.name;
    return context;
}

// The edit carried out here and committed to the history, with what it reports once
// its refresh is done; nothing when there was nothing to do.
std::expected<std::optional<CarriedOutEdit>, EngineError> stage_edit(const Engine& engine, DocumentState& doc,
                                                                     DocId id, const Edit& edit,
                                                                     const PendingEdit* chain = nullptr) {
    auto context = prepare_edit(engine, doc, id, edit, chain);
    if (!context) return std::unexpected(context.error());
    auto done = carry_out(edit_source(doc, SourceUse::AtOnce), edit, std::move(*context));
    if (!done || !*done) return done;
    commit_step(*doc.editor, **done);
    doc.show_layers_to_editor();
    return done;
}

// Page trees longer than this are walked on a job: turning or cropping a page walks
// the whole tree (to check that it holds the pages shown, and to find the page).
constexpr std::uint64_t kPagesWalkedInTheFrame = 200;

// Forms with more fields than this are filled in on a job: the fill, its recalculation
// and the refresh after it (the whole file written again, the values read again) grow
// with the form.
constexpr std::size_t kFieldsFilledInTheFrame = 200;

// Whether the refresh after a comment edit walks more pages than the frame may: it lists
// the comments and links of every page again.
bool lists_many_pages_of_comments(const DocumentState& doc, ChangeKind kind) {
    return kind == ChangeKind::Comments && doc.summary.page_count() > kPagesWalkedInTheFrame;
}

bool fills_large_form(const DocumentState& doc, const Edit& edit) {
    return edit.get_if<edits::FillField>() && doc.form_fields && doc.form_fields->size() > kFieldsFilledInTheFrame;
}

// Whether the edit decodes a picture file: a large one takes seconds to decode and
// write again, so adding or replacing an image is carried out beside the frame.
bool decodes_a_picture(const Edit& edit) {
    if (edit.get_if<edits::AddImageItem>() || edit.get_if<edits::ReplaceAddedImage>()) return true;
    const auto* image = edit.get_if<edits::EditImage>();
    return image && image->operation.kind == ImageOperation::Kind::Replace;
}

// Whether the edit rewrites a paragraph: laying out its text in its fonts, measuring the
// colour it covers and reading the page's text again take tens of milliseconds on a
// page of a long manual.
bool rewrites_a_paragraph(const Edit& edit) {
    return edit.get_if<edits::EditParagraph>() || edit.get_if<edits::EditStyledText>();
}

// Whether a laid-out XFA form's scripts react to the edit's fields.
bool runs_form_scripts(const Engine& engine, const DocumentState& doc, const Edit& edit) {
    if (!doc.form_runtime || doc.scripts_stopped || !script_may_run(engine)) return false;
    const ChangedFields changed = changed_field_names(edit);
    return !changed.names.empty() || changed.reset;
}

// Whether the edit is worth a job: its refresh reads the whole page layout again, it
// changes pages of a long page tree, it fills in a field of a large form, it decodes a
// picture file, it rewrites a paragraph, or it runs the form's scripts, which may take as
// long as their limits allow.
bool worth_a_job(const Engine& engine, const DocumentState& doc, const Edit& edit) {
    if (!doc.editor || doc.reads_rewrite) return false;
    const ChangeKind kind = change_kind_of(edit);
    return kind == ChangeKind::Anything || wants_script_host(engine, doc, edit) || runs_form_scripts(engine, doc, edit) ||
           (kind == ChangeKind::PageGeometry && doc.summary.page_count() > kPagesWalkedInTheFrame) ||
           lists_many_pages_of_comments(doc, kind) || fills_large_form(doc, edit) || decodes_a_picture(edit) ||
           rewrites_a_paragraph(edit);
}

// Whether the job reads the whole edited tree again: a page edit reads only its pages, a
// comment edit (which adds to the lists of every page) and anything else the whole tree.
bool read_whole_after(const CarriedOutEdit& done) {
    return done.kind == ChangeKind::Anything || done.kind == ChangeKind::Comments || done.ran_form_scripts;
}

// A fill carried out on the job and what its refresh reads, or why either failed.
std::expected<JobOutput, EngineError> filled_reading(CarriedOutEdit done, FillReadingInputs inputs) {
    inputs.tree = done.working;
    inputs.values_only = done.values_only;
    inputs.given_fields = done.form_fields;
    auto read = read_after_fill(std::move(inputs));
    if (!read) return std::unexpected(read.error());
    TreeReading reading;
    reading.filled = std::move(*read);
    reading.edit = std::move(done);
    return ReadLayout{std::make_shared<TreeReading>(std::move(reading))};
}

// The job that reads the committed object tree again (its bytes, page layout and
// lists) from a copy of it; the pending steps wait for it.
JobOrder layout_job(DocumentState& doc, DocId id, PendingEdit pending) {
    doc.sync_password();
    JobOrder order{id, doc.revision, JobKind::Refresh, pending.operation, false, {}};
    pending.open = false;
    doc.pending_edit = std::move(pending);
    order.work = [inputs = tree_reading_inputs(doc)](JobControl&) mutable -> std::expected<JobOutput, EngineError> {
        auto reading = read_tree(std::move(inputs));
        if (!reading) return std::unexpected(reading.error());
        return ReadLayout{std::make_shared<TreeReading>(std::move(*reading))};
    };
    return order;
}

// The job that carries out an edit whose refresh reads the whole document, on a copy
// of the object tree, and reads the edited tree again; the frame that takes its result
// commits the step with the reading (finish_edit). Meanwhile the document shows what
// it showed and takes no other change.
JobOrder edit_job(DocumentState& doc, DocId id, Edit edit, EditContext context) {
    const PasswordPair after = passwords_after(edit).value_or(doc.editor->passwords);
    TreeReadingInputs reading = tree_reading_inputs(doc);
    reading.password = after.reader_password;
    const std::string operation = edit.label().text;
    JobOrder order{id, doc.revision, JobKind::Refresh, operation, false, {}};
    doc.pending_edit = PendingEdit{operation, {}, {}, {}, 0, false, doc.summary.page_count()};
    std::optional<FillReadingInputs> fill;
    if (change_kind_of(edit) == ChangeKind::FieldValues && !context.form_runtime)
        fill = fill_reading_inputs(doc, cos::Document::create(), false);
    std::optional<ContentReadingInputs> content;
    if (change_kind_of(edit) == ChangeKind::PageContent) content = content_reading_inputs(doc);
    order.work = [source = edit_source(doc, SourceUse::OnAJob), edit = std::move(edit), context = std::move(context), reading = std::move(reading),
                  fill = std::move(fill), content = std::move(content),
                  page_count = doc.summary.page_count()](JobControl& control) mutable -> std::expected<JobOutput, EngineError> {
        context.progress = &control;
        auto done = carry_out(source, edit, std::move(context));
        if (!done) return std::unexpected(done.error());
        // Nothing to do: no step, no reading.
        if (!*done) return ReadLayout{};
        if (fill) return filled_reading(std::move(**done), std::move(*fill));
        // A page edit: only its pages are read again (or, should that fail, in the
        // frame that takes the edit, which then takes it back).
        if (!read_whole_after(**done)) {
            TreeReading pages;
            if ((*done)->kind == ChangeKind::PageContent) {
                if (content)
                    if (auto read = read_changed_content((*done)->working, &(*done)->edit, std::move(*content)))
                        pages.content = std::move(*read);
            } else if (auto read = read_changed_pages((*done)->working, reading.password, page_count,
                                                      changed_pages_of((*done)->edit))) {
                pages.changed_pages = std::move(*read);
            }
            pages.edit = std::move(**done);
            return ReadLayout{std::make_shared<TreeReading>(std::move(pages))};
        }
        reading.tree = (*done)->working;
        auto read = read_tree(std::move(reading));
        if (!read) return std::unexpected(read.error());
        read->edit = std::move(**done);
        return ReadLayout{std::make_shared<TreeReading>(std::move(*read))};
    };
    return order;
}

// The frame's part of edit_job: the step goes on the history and the document
// continues with the reading.
std::expected<void, EngineError> commit_carried_out(DocumentState& doc, JobResult& result) {
    if (!result.outcome) return std::unexpected(result.outcome.error());
    auto* read = std::get_if<ReadLayout>(&*result.outcome);
    if (!read || !read->reading || !read->reading->edit) return {};
    CarriedOutEdit done = std::move(*read->reading->edit);
    read->reading->edit.reset();
    commit_step(*doc.editor, done);
    doc.show_layers_to_editor();
    TreeReading& reading = *read->reading;
    if (!read_whole_after(done)) {
        doc.sync_password();
        if (reading.filled) {
            take_fill_reading(doc, std::move(*reading.filled));
            trim_history(*doc.editor);
        } else if (reading.content) {
            take_content_reading(doc, std::move(*reading.content));
            trim_history(*doc.editor);
        } else if (reading.changed_pages && take_page_reading(doc, std::move(*reading.changed_pages)))
            trim_history(*doc.editor);
        else if (auto refreshed = refresh_or_roll_back(doc, done); !refreshed)
            return refreshed;
    } else {
        doc.sync_password();
        take_tree_reading(doc, std::move(reading));
        trim_history(*doc.editor);
    }
    record_success(doc, done.xfa_lines, std::move(done.notices), std::move(done.effects));
    record_form_scripts(doc, done.form_datasets_stream, done.scripts_stopped);
    record_redaction(doc, done.redaction_summary);
    // Freed beside the frame: a batch of thousands of steps, or a picture file's bytes,
    // take milliseconds to free.
    base::release_beside(std::move(done.edit));
    return {};
}

void join_chain(PendingEdit& chain, CarriedOutEdit staged, const cos::Document& document) {
    if (chain.steps == 0) chain.operation = staged.label.text;
    ++chain.steps;
    append_notices(chain.xfa_lines, staged.xfa_lines);
    chain.notices.insert(chain.notices.end(), std::make_move_iterator(staged.notices.begin()),
                         std::make_move_iterator(staged.notices.end()));
    chain.effects.append(std::move(staged.effects));
    if (auto pages = organize::collect_pages(document)) chain.page_count = *pages;
}

}  // namespace

std::expected<void, EngineError> Engine::apply_edit(DocId id, Edit edit) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    auto staged = stage_edit(*this, *doc, id, edit);
    if (!staged) return std::unexpected(staged.error());
    if (!*staged) return {};
    if (auto refreshed = refresh_or_roll_back(*doc, **staged); !refreshed) return refreshed;
    record_success(*doc, (*staged)->xfa_lines, std::move((*staged)->notices), std::move((*staged)->effects));
    record_form_scripts(*doc, (*staged)->form_datasets_stream, (*staged)->scripts_stopped);
    record_redaction(*doc, (*staged)->redaction_summary);
    return {};
}

std::expected<std::optional<JobOrder>, EngineError> Engine::apply_edit_job(DocId id, Edit edit) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (!worth_a_job(*this, *doc, edit)) {
        if (auto applied = apply_edit(id, std::move(edit)); !applied) return std::unexpected(applied.error());
        return std::nullopt;
    }
    auto context = prepare_edit(*this, *doc, id, edit, nullptr);
    if (!context) return std::unexpected(context.error());
    return edit_job(*doc, id, std::move(edit), std::move(*context));
}

std::expected<void, EngineError> Engine::chain_edit(DocId id, Edit edit) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->pending_edit && !doc->pending_edit->open)
        return std::unexpected(EngineError::message_text(still_running_text(doc->pending_edit->operation)));
    if (!doc->pending_edit)
        doc->pending_edit = PendingEdit{edit.label().text, {}, {}, {}, 0, true, doc->summary.page_count()};
    PendingEdit& chain = *doc->pending_edit;
    auto staged = stage_edit(*this, *doc, id, edit, &chain);
    if (!staged) return std::unexpected(staged.error());
    if (*staged) {
        record_form_scripts(*doc, (*staged)->form_datasets_stream, (*staged)->scripts_stopped);
        join_chain(chain, std::move(**staged), doc->editor->document);
    }
    return {};
}

std::expected<std::optional<JobOrder>, EngineError> Engine::end_chain(DocId id) {
    DocumentState* doc = document_state_of(id);
    if (!doc || !doc->pending_edit || !doc->pending_edit->open) return std::nullopt;
    PendingEdit chain = std::move(*doc->pending_edit);
    doc->pending_edit.reset();
    if (chain.steps == 0) return std::nullopt;
    if (doc->editor && !doc->reads_rewrite) return layout_job(*doc, id, std::move(chain));
    doc->sync_password();
    auto refreshed = run_guarded([&] { return doc->refresh(); });
    if (auto settled = settle(*doc, refreshed, chain.steps); !settled) return std::unexpected(settled.error());
    record_success(*doc, chain.xfa_lines, std::move(chain.notices), std::move(chain.effects));
    return std::nullopt;
}

namespace {
bool is_step_reading(const JobResult& result);
std::expected<void, EngineError> take_step_reading(DocumentState& doc, JobResult& result);
}  // namespace

std::expected<void, EngineError> Engine::finish_edit(JobResult result) {
    DocumentState* doc = document_state_of(result.doc);
    if (!doc || !doc->pending_edit || doc->revision != result.revision) return {};
    PendingEdit pending = std::move(*doc->pending_edit);
    doc->pending_edit.reset();
    if (pending.steps == 0 && is_step_reading(result)) return take_step_reading(*doc, result);
    // An edit carried out on the job: nothing was committed before, so nothing is taken back.
    if (pending.steps == 0) return commit_carried_out(*doc, result);
    auto refreshed = run_guarded([&]() -> std::expected<void, EngineError> {
        if (!result.outcome) return std::unexpected(result.outcome.error());
        auto* read = std::get_if<ReadLayout>(&*result.outcome);
        if (!read || !read->reading) return doc->refresh();
        take_tree_reading(*doc, std::move(*read->reading));
        return {};
    });
    if (auto settled = settle(*doc, refreshed, pending.steps); !settled) return settled;
    record_success(*doc, pending.xfa_lines, std::move(pending.notices), std::move(pending.effects));
    return {};
}

namespace {

// Moves the newest entry of `from` across to `to`, swapping states with the editor;
// the entry as `to` now holds it.
const UndoEntry& swap_step(DocumentState& doc, bool undoing) {
    Editor& editor = *doc.editor;
    std::vector<UndoEntry>& from = undoing ? editor.undo : editor.redo;
    std::vector<UndoEntry>& to = undoing ? editor.redo : editor.undo;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    std::swap(entry.document, editor.document);
    std::swap(entry.passwords, editor.passwords);
    to.push_back(std::move(entry));
    doc.show_layers_to_editor();
    doc.sync_password();
    return to.back();
}

// The step is done either way; the revision rises even when the refresh fails, so
// caches keyed on it never show the state before the step.
std::expected<void, EngineError> settle_step(DocumentState& doc,
                                             GuardOutcome<std::expected<void, EngineError>>& refreshed) {
    doc.modified = true;
    doc.revision = checked_increment(doc.revision);
    if (refreshed.crashed()) {
        doc.restart_workers();
        return std::unexpected(EngineError::reopen_failed(refreshed.crash_message()));
    }
    if (!refreshed.result()) {
        doc.restart_workers();
        return std::unexpected(refreshed.result().error());
    }
    return {};
}

std::expected<UndoLabel, EngineError> step(DocumentState& doc, bool undoing) {
    const UndoEntry& entry = swap_step(doc, undoing);
    UndoLabel label = entry.label;
    const ChangeKind kind = entry.change_kind;
    const PageList pages = entry.changed_pages;
    auto refreshed = run_guarded([&] {
        if (kind == ChangeKind::FieldValues) return refresh_after_value_step(doc, entry.document);
        return kind == ChangeKind::PageGeometry ? doc.refresh_pages(pages) : doc.refresh_after_change(kind);
    });
    if (auto settled = settle_step(doc, refreshed); !settled) return std::unexpected(settled.error());
    return label;
}

// Whether the refresh of the step on top of the stack is worth a job, as an edit's is.
bool step_worth_a_job(const DocumentState& doc, bool undoing) {
    if (!doc.editor || doc.reads_rewrite) return false;
    const std::vector<UndoEntry>& from = undoing ? doc.editor->undo : doc.editor->redo;
    if (from.empty()) return false;
    const ChangeKind kind = from.back().change_kind;
    return kind == ChangeKind::Anything || lists_many_pages_of_comments(doc, kind) ||
           (kind == ChangeKind::PageGeometry && doc.summary.page_count() > kPagesWalkedInTheFrame);
}

// A history step's reading; its failure travels in the reading, so that the frame
// knows the step is taken either way.
std::expected<JobOutput, EngineError> step_reading(std::expected<TreeReading, EngineError> read) {
    TreeReading reading;
    if (read) reading = std::move(*read);
    else reading.failure = std::move(read.error());
    reading.history_step = true;
    return ReadLayout{std::make_shared<TreeReading>(std::move(reading))};
}

// The step taken, with the job that reads the tree it left: only the changed pages
// after a page edit, else everything. finish_edit takes the reading.
JobOrder step_job(DocumentState& doc, DocId id, bool undoing) {
    const UndoEntry& entry = swap_step(doc, undoing);
    const std::string operation = fill_placeholder(undoing ? "Undo {}" : "Redo {}", entry.label.text);
    JobOrder order{id, doc.revision, JobKind::Refresh, operation, false, {}};
    const bool pages_only = entry.change_kind == ChangeKind::PageGeometry;
    order.work = [inputs = tree_reading_inputs(doc), page_count = doc.summary.page_count(), pages = entry.changed_pages,
                  pages_only](JobControl&) mutable -> std::expected<JobOutput, EngineError> {
        auto read = run_guarded([&]() -> std::expected<TreeReading, EngineError> {
            if (!pages_only) return read_tree(std::move(inputs));
            auto changed = read_changed_pages(inputs.tree, inputs.password, page_count, pages);
            if (!changed) return std::unexpected(changed.error());
            TreeReading reading;
            reading.changed_pages = std::move(*changed);
            return reading;
        });
        if (read.crashed()) return step_reading(std::unexpected(EngineError::reopen_failed(read.crash_message())));
        return step_reading(std::move(read.result()));
    };
    doc.pending_edit = PendingEdit{operation, {}, {}, {}, 0, false, doc.summary.page_count()};
    return order;
}

bool is_step_reading(const JobResult& result) {
    if (!result.outcome) return false;
    const auto* read = std::get_if<ReadLayout>(&*result.outcome);
    return read && read->reading && read->reading->history_step;
}

// The frame's part of step_job: the document continues with the reading (a page
// reading it can't take is read again here). As with a step refreshed in the frame,
// the step stays taken when the reading failed.
std::expected<void, EngineError> take_step_reading(DocumentState& doc, JobResult& result) {
    TreeReading& reading = *std::get<ReadLayout>(*result.outcome).reading;
    auto taken = run_guarded([&]() -> std::expected<void, EngineError> {
        if (reading.failure) return std::unexpected(*reading.failure);
        if (!reading.changed_pages) {
            take_tree_reading(doc, std::move(reading));
            return {};
        }
        if (take_page_reading(doc, std::move(*reading.changed_pages))) return {};
        return doc.refresh();
    });
    return settle_step(doc, taken);
}

// The checks before a step of the history: none waits for its refresh, and there is
// a step to take.
std::expected<void, EngineError> prepare_step(DocumentState& doc, bool undoing) {
    if (auto refused = refused_while_pending(doc)) return std::unexpected(*refused);
    doc.last_changes.clear();
    const std::vector<UndoEntry>* from = doc.editor ? (undoing ? &doc.editor->undo : &doc.editor->redo) : nullptr;
    if (!from || from->empty())
        return std::unexpected(EngineError(undoing ? EngineError::Kind::NothingToUndo : EngineError::Kind::NothingToRedo));
    return {};
}

std::expected<HistoryStep, EngineError> step_or_job(Engine& engine, DocId id, bool undoing) {
    OpenDocument* found = registered_document(engine, id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    DocumentState& doc = document_state(*found);
    if (auto prepared = prepare_step(doc, undoing); !prepared) return std::unexpected(prepared.error());
    if (!step_worth_a_job(doc, undoing)) {
        auto label = step(doc, undoing);
        if (!label) return std::unexpected(label.error());
        return HistoryStep{std::move(*label), std::nullopt};
    }
    const UndoLabel label = (undoing ? doc.editor->undo : doc.editor->redo).back().label;
    return HistoryStep{label, step_job(doc, id, undoing)};
}

}  // namespace

std::expected<UndoLabel, EngineError> Engine::undo(DocId id) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (auto prepared = prepare_step(*doc, true); !prepared) return std::unexpected(prepared.error());
    return step(*doc, true);
}

std::expected<UndoLabel, EngineError> Engine::redo(DocId id) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (auto prepared = prepare_step(*doc, false); !prepared) return std::unexpected(prepared.error());
    return step(*doc, false);
}

std::expected<HistoryStep, EngineError> undo_job(Engine& engine, DocId id) { return step_or_job(engine, id, true); }
std::expected<HistoryStep, EngineError> redo_job(Engine& engine, DocId id) { return step_or_job(engine, id, false); }

}  // namespace zantorel::engine
