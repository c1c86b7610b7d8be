// Saving, replacing, reverting and unlocking open documents. The engine produces
// bytes; the interface writes them.
#include <filesystem>

#include "save_checks.hpp"
#include "registered_document.hpp"
#include "services.hpp"
#include "tree_reading.hpp"
#include "text_util.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {

cos::SaveOptions dated_options(const Engine& engine) {
    cos::SaveOptions options;
    auto seconds = engine.clock_seconds();
    if (seconds && *seconds >= 0) options.mod_date = cos::format_pdf_date(*seconds);
    return options;
}

namespace {

bool has_full_access(const cos::Document& document) {
    auto p = document.permissions();
    return !p || p->owner;
}

SavePlan plan_of(const DocumentState& doc) {
    if (!doc.editor) return {};
    const cos::Document& tree = doc.editor->document;
    // Removed or added security changes no object yet still has to be written.
    if (!tree.is_modified() && !tree.needs_full_rewrite()) return {};
    if (!tree.saves_in_full()) return {SaveKind::Update};
    SavePlan plan{SaveKind::FullRewrite};
    if (tree.needs_full_rewrite())
        plan.reason = FullRewriteReason::Edits;
    else if (tree.file_bytes().empty())
        plan.reason = FullRewriteReason::NewDocument;
    else
        plan.reason = FullRewriteReason::DamagedFile;
    plan.breaks_signatures = doc.is_signed();
    return plan;
}

}  // namespace

std::expected<SavePlan, EngineError> Engine::save_plan(DocId id) const {
    const OpenDocument* found = document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    return plan_of(document_state(*found));
}

namespace {

// What a save needs of the document, taken at once: a save on a job works on it
// while the engine's document may go on.
struct SaveSnapshot {
    std::optional<cos::Document> tree;  // a job's copy of the object tree
    base::SharedBytes bytes;            // the bytes of a document that can't be edited
    SavePlan plan;
    SaveMode mode = SaveMode::Incremental;
    std::uint64_t shown_pages = 0;
    std::optional<std::string> reopen_password;
    cos::SaveOptions options;
};

SaveSnapshot take_save_snapshot(const Engine& engine, const DocumentState& doc, SaveMode mode, bool copy_tree) {
    SaveSnapshot snapshot;
    if (doc.editor && copy_tree) snapshot.tree = doc.editor->document;
    snapshot.bytes = doc.bytes;
    snapshot.plan = plan_of(doc);
    snapshot.mode = mode;
    snapshot.shown_pages = doc.summary.page_count();
    snapshot.reopen_password = reopen_password(doc);
    snapshot.options = dated_options(engine);
    return snapshot;
}

// A form that asks readers to build its appearances (NeedAppearances) is saved with
// ours for every field and without the request, when each could be drawn whole:
// readers that build fields themselves may draw them differently or not at all (a
// check box in a font they lack), so the file would not show what was filled here.
std::optional<cos::Document> with_current_appearances(const cos::Document& tree) {
    if (!forms::need_appearances(tree)) return std::nullopt;
    cos::Document settled = tree;
    const forms::FormResult<bool> written = forms::write_current_appearances(settled);
    if (!written || !*written) return std::nullopt;
    return settled;
}

// The saved document as pieces (the loaded bytes and the update after them, or one
// rewritten file): `tree` is the document's object tree, none when it can't be edited.
std::expected<base::BytePieces, EngineError> saved_pieces(const SaveSnapshot& snapshot, const cos::Document* found) {
    if (!found) return base::BytePieces(snapshot.bytes);
    if (snapshot.plan.kind == SaveKind::Unchanged) return base::BytePieces(found->file_bytes());
    const std::optional<cos::Document> settled = with_current_appearances(*found);
    const cos::Document& tree = settled ? *settled : *found;
    if (snapshot.mode == SaveMode::Incremental && snapshot.plan.reason == FullRewriteReason::DamagedFile)
        return std::unexpected(EngineError::update_not_possible(snapshot.plan.breaks_signatures));
    auto pages = check_pages_before_save(snapshot.shown_pages, tree);
    if (!pages) return std::unexpected(pages.error());
    auto saved = run_guarded([&] { return services::save_document_pieces(tree, snapshot.options); });
    if (saved.crashed()) return std::unexpected(EngineError::write_failed(saved.crash_message()));
    if (!saved.result()) return std::unexpected(EngineError::write_failed(saved.result().error().message()));
    base::BytePieces pieces = std::move(*saved.result());
    if (tree.saves_in_full())
        if (auto reread = check_full_save(snapshot.reopen_password, *pages, pieces.joined()); !reread)
            return std::unexpected(reread.error());
    return pieces;
}

// The saved document's bytes in one buffer.
std::expected<base::SharedBytes, EngineError> saved_bytes(const SaveSnapshot& snapshot, const cos::Document* found) {
    auto pieces = saved_pieces(snapshot, found);
    if (!pieces) return std::unexpected(pieces.error());
    return pieces->joined();
}

// The file written with the saved bytes and read back: the tree an editable
// document continues with, and for a full rewrite the page layout of the new file.
std::expected<JobOutput, EngineError> write_and_reread(const SaveSnapshot& snapshot, const std::string& path,
                                                       JobControl& control) {
    auto bytes = saved_bytes(snapshot, snapshot.tree ? &*snapshot.tree : nullptr);
    if (!bytes) return std::unexpected(bytes.error());
    if (!control.enter_final_step()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
    if (auto written = base::write_file_atomically(path, bytes->view()); !written)
        return std::unexpected(EngineError::write_failed(written.error().message()));
    SavedFile saved{path, *bytes};
    saved.full_rewrite = snapshot.tree && snapshot.tree->saves_in_full();
    if (snapshot.tree) {
        auto reread = cos::Document::open(*bytes, snapshot.reopen_password);
        if (!reread) return std::unexpected(EngineError::reopen_failed(reread.error().message()));
        saved.reread = std::move(*reread);
    }
    if (saved.full_rewrite)
        if (auto layout = services::load_page_layout(*bytes, snapshot.reopen_password)) saved.layout = std::move(*layout);
    return saved;
}

}  // namespace

std::vector<RecoveryPieces> recovery_pieces_due(Engine& engine) {
    std::vector<RecoveryPieces> due;
    for (const OpenDocument& listed : engine.documents()) {
        DocumentState& doc = document_state(*registered_document(engine, listed.id()));
        if (!doc.modified || doc.revision == doc.snapshot_revision) continue;
        doc.snapshot_revision = doc.revision;
        const bool encrypted =
            doc.summary.encrypted || (doc.editor && doc.editor->document.security_handler() != nullptr);
        auto snapshot = std::make_shared<const SaveSnapshot>(take_save_snapshot(engine, doc, SaveMode::FullIfNeeded, true));
        CurrentPieces pieces = [snapshot] {
            return saved_pieces(*snapshot, snapshot->tree ? &*snapshot->tree : nullptr);
        };
        auto joined = [pieces]() -> std::expected<base::SharedBytes, EngineError> {
            auto made = pieces();
            if (!made) return std::unexpected(made.error());
            return made->joined();
        };
        due.push_back({RecoverySnapshot{doc.id, doc.name, doc.path, doc.bytes, encrypted, std::move(joined)},
                       std::move(pieces)});
    }
    return due;
}

std::vector<RecoverySnapshot> Engine::recovery_snapshots_due() {
    std::vector<RecoverySnapshot> due;
    for (RecoveryPieces& listed : recovery_pieces_due(*this)) due.push_back(std::move(listed.snapshot));
    return due;
}

std::expected<base::SharedBytes, EngineError> Engine::save_bytes(DocId id, SaveMode mode) {
    const OpenDocument* found = document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (doc.pending_edit) return std::unexpected(EngineError::message_text(still_running_text(doc.pending_edit->operation)));
    return saved_bytes(take_save_snapshot(*this, doc, mode, false), doc.editor ? &doc.editor->document : nullptr);
}

std::expected<CurrentBytes, EngineError> current_bytes_work(const Engine& engine, DocId id) {
    const OpenDocument* found = engine.document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (doc.pending_edit) return std::unexpected(EngineError::message_text(still_running_text(doc.pending_edit->operation)));
    auto snapshot = std::make_shared<const SaveSnapshot>(take_save_snapshot(engine, doc, SaveMode::FullIfNeeded, true));
    return CurrentBytes([snapshot] { return saved_bytes(*snapshot, snapshot->tree ? &*snapshot->tree : nullptr); });
}

std::expected<JobOrder, EngineError> Engine::save_job(DocId id, SaveMode mode, std::string path) const {
    const OpenDocument* found = document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (doc.pending_edit) return std::unexpected(EngineError::message_text(still_running_text(doc.pending_edit->operation)));
    auto snapshot = std::make_shared<const SaveSnapshot>(take_save_snapshot(*this, doc, mode, true));
    const std::string name = std::filesystem::path(path).filename().string();
    JobOrder order{id, doc.revision, JobKind::Save, job_operation_text("Saving", name.empty() ? doc.name : name), true, {}};
    order.work = [snapshot, path = std::move(path)](JobControl& control) {
        return write_and_reread(*snapshot, path, control);
    };
    return order;
}

std::expected<void, EngineError> Engine::finish_save(JobResult result) {
    DocumentState* doc = document_state_of(result.doc);
    if (!result.outcome) return std::unexpected(result.outcome.error());
    auto* saved = std::get_if<SavedFile>(&*result.outcome);
    if (!saved) return std::unexpected(EngineError::failed("the job did not save a file"));
    // The file is written either way; a document that closed or changed meanwhile
    // keeps what it has (and stays modified).
    if (!doc || doc->revision != result.revision) return {};
    if (doc->editor && saved->reread) {
        doc->form_datasets_stream = services::kept_datasets_stream_after_save(
            doc->form_datasets_stream, doc->editor->document, *saved->reread, saved->full_rewrite);
        replace_editor_tree(*doc->editor, std::move(*saved->reread), EditorHistory::Kept);
        doc->show_layers_to_editor();
    } else {
        doc->bytes = saved->bytes;
        doc->render_bytes = saved->bytes;
    }
    const std::filesystem::path p(saved->path);
    std::string file = p.filename().string();
    doc->name = file.empty() ? saved->path : file;
    doc->path = saved->path;
    doc->modified = false;
    doc->revision = checked_increment(doc->revision);
    auto refreshed = saved->full_rewrite ? doc->refresh(std::move(saved->layout)) : doc->refresh_after_update(saved->bytes);
    if (!refreshed) {
        doc->restart_workers();
        return refreshed;
    }
    return {};
}

std::expected<base::SharedBytes, EngineError> Engine::write_document(const cos::Document& document) const {
    auto written = services::write_full_document(document, dated_options(*this));
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

std::expected<base::SharedBytes, EngineError> Engine::full_save_bytes(DocId id) {
    const OpenDocument* found = document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState* doc = &document_state(*found);
    if (doc->is_signed()) return std::unexpected(EngineError(EngineError::Kind::SignedNeedsIncremental));
    if (!doc->editor) return std::unexpected(EngineError::not_editable(doc->not_editable_reason.value_or("")));
    auto pages = check_pages_before_save(*doc, doc->editor->document);
    if (!pages) return std::unexpected(pages.error());
    const cos::SaveOptions options = dated_options(*this);
    auto written = run_guarded([&] { return services::write_full_document(doc->editor->document, options); });
    if (written.crashed()) return std::unexpected(EngineError::write_failed(written.crash_message()));
    if (!written.result()) return std::unexpected(EngineError::write_failed(written.result().error().message()));
    base::SharedBytes bytes(std::move(*written.result()));
    if (auto reread = check_full_save(*doc, *pages, bytes); !reread) return std::unexpected(reread.error());
    return bytes;
}

std::expected<void, EngineError> Engine::replace_document_bytes(DocId id, std::optional<std::string> new_path,
                                                                base::SharedBytes bytes) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->editor) {
        auto reopened = cos::Document::open(bytes, doc->editor->passwords.reopen_password);
        if (!reopened) return std::unexpected(EngineError::reopen_failed(reopened.error().message()));
        // Bytes from elsewhere may number their objects otherwise: the next data write
        // stores a stream of its own.
        doc->form_datasets_stream.reset();
        doc->editor->document = std::move(*reopened);
        doc->show_layers_to_editor();
    } else {
        doc->bytes = bytes;
        doc->render_bytes = bytes;
    }
    if (new_path) {
        const std::filesystem::path p(*new_path);
        std::string file = p.filename().string();
        doc->name = file.empty() ? *new_path : file;
        doc->path = std::move(new_path);
    }
    doc->modified = false;
    doc->revision = checked_increment(doc->revision);
    if (auto refreshed = doc->refresh(); !refreshed) {
        doc->restart_workers();
        return refreshed;
    }
    return {};
}

std::expected<void, EngineError> Engine::reload_document(DocId id, std::optional<std::string> new_path,
                                                         base::SharedBytes bytes) {
    auto replaced = replace_document_bytes(id, std::move(new_path), std::move(bytes));
    if (!replaced) return replaced;
    if (DocumentState* doc = document_state_of(id); doc && doc->editor) {
        doc->editor->undo.clear();
        doc->editor->redo.clear();
    }
    return {};
}

namespace {

// What opening new bytes of a registered document in its place asks of the reader.
OpenRequest reopen_request_of(const DocumentState& old, std::optional<base::SharedBytes> bytes) {
    std::optional<std::string> password =
        old.editor && old.editor->passwords.reopen_password ? old.editor->passwords.reopen_password : old.password;
    OpenRequest request = OpenRequest::file_bytes(old.name, old.path, {}, std::move(password));
    request.bytes = std::move(bytes);
    return request;
}

// The new version takes the old one's place and id; caches keyed on the revision see
// a change.
void put_in_place(DocumentState& old, OpenDocument& place, OpenDocument opened) {
    const DocId id = old.id;
    const std::uint64_t revision = checked_increment(old.revision);
    DocumentState& fresh = document_state(opened);
    fresh.id = id;
    fresh.revision = revision;
    fresh.snapshot_revision = revision;
    // The document as it was, its history, form and caches, is freed beside the frame:
    // on a large form that takes tens of milliseconds.
    OpenDocument before = std::move(place);
    place = std::move(opened);
    base::release_beside(std::move(before));
}

}  // namespace

std::expected<void, EngineError> Engine::reopen_document(DocId id, base::SharedBytes bytes) {
    // An id that is not registered is about the registry, not the file, so it is
    // not reported as an unreadable file.
    DocumentState* old = document_state_of(id);
    if (!old) return std::unexpected(EngineError::failed("the document is not open"));
    auto opened = prepare_open(open_context(), reopen_request_of(*old, std::move(bytes)));
    if (!opened) return std::unexpected(opened.error());
    for (OpenDocument& d : documents_)
        if (d.id() == id) put_in_place(*old, d, std::move(*opened));
    return {};
}

OpeningJob opening_job(OpenContext context, OpenRequest request, std::uint64_t max_bytes) {
    OpeningJob job{JobOrder{{}, 0, JobKind::Read, request.name, true, {}},
                   std::make_shared<std::optional<OpenDocument>>()};
    job.order.work = [context = std::move(context), request = std::move(request), max_bytes,
                      opened = job.opened](JobControl& control) mutable -> std::expected<JobOutput, EngineError> {
        if (!request.bytes) {
            if (!request.path) return std::unexpected(EngineError::failed("the document has no file"));
            auto read = base::read_regular_file(*request.path, max_bytes);
            // The file's own failure is a message; the reader's failures keep their kinds.
            if (!read) return std::unexpected(EngineError::message_text(read.error().message()));
            request.bytes = base::SharedBytes(std::move(*read));
        }
        if (!control.enter_final_step()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
        ReadFile file{request.name, *request.bytes, {}, {}};
        auto document = prepare_open(context, std::move(request));
        if (!document) {
            if (document.error().kind() == EngineError::Kind::Message)
                return std::unexpected(EngineError::failed(document.error().message()));
            return std::unexpected(document.error());
        }
        *opened = std::move(*document);
        return ReadFiles{{std::move(file)}};
    };
    return job;
}

std::expected<OpenRequest, EngineError> reopen_request(const Engine& engine, DocId id,
                                                       std::optional<base::SharedBytes> bytes) {
    const OpenDocument* found = engine.document(id);
    if (!found) return std::unexpected(EngineError::failed("the document is not open"));
    const DocumentState& old = document_state(*found);
    if (!bytes && !old.path) return std::unexpected(EngineError::failed("the document has no file"));
    return reopen_request_of(old, std::move(bytes));
}

bool put_reopened(Engine& engine, DocId id, std::uint64_t revision, OpenDocument opened) {
    OpenDocument* place = registered_document(engine, id);
    if (!place || place->revision() != revision) return false;
    put_in_place(document_state(*place), *place, std::move(opened));
    return true;
}

namespace {

bool password_refused(const EngineError& error) {
    return error.kind() == EngineError::Kind::PasswordRequired || error.kind() == EngineError::Kind::PasswordIncorrect;
}

}  // namespace

std::expected<OpeningJob, EngineError> revert_job(const Engine& engine, DocId id) {
    const OpenDocument* found = engine.document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (!doc.editor) return std::unexpected(EngineError::not_editable(doc.not_editable_reason.value_or("")));
    OpenRequest request = reopen_request_of(doc, doc.editor->document.file_bytes());
    std::vector<std::optional<std::string>> passwords{request.password};
    for (const UndoEntry& e : doc.editor->undo) passwords.push_back(e.passwords.reopen_password);
    passwords.push_back(std::nullopt);
    OpeningJob job{JobOrder{id, doc.revision, JobKind::Read, request.name, true, {}},
                   std::make_shared<std::optional<OpenDocument>>()};
    job.order.work = [context = engine.open_context(), request = std::move(request), passwords = std::move(passwords),
                      opened = job.opened](JobControl& control) mutable -> std::expected<JobOutput, EngineError> {
        if (!control.enter_final_step()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
        ReadFile file{request.name, *request.bytes, {}, {}};
        for (std::optional<std::string>& password : passwords) {
            OpenRequest attempt = request;
            attempt.password = std::move(password);
            auto document = prepare_open(context, std::move(attempt));
            if (document) {
                *opened = std::move(*document);
                return ReadFiles{{std::move(file)}};
            }
            if (!password_refused(document.error())) return std::unexpected(document.error());
        }
        return std::unexpected(EngineError::reopen_failed("the saved file can't be opened"));
    };
    return job;
}

std::expected<void, EngineError> Engine::revert_to_saved(DocId id) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (!doc->editor) return std::unexpected(EngineError::not_editable(doc->not_editable_reason.value_or("")));
    Editor& editor = *doc->editor;
    const base::SharedBytes saved = editor.document.file_bytes();
    std::vector<PasswordPair> candidates{editor.passwords};
    for (const UndoEntry& e : editor.undo) candidates.push_back(e.passwords);
    candidates.push_back(PasswordPair{});
    std::optional<cos::Document> reopened;
    PasswordPair winner;
    for (const PasswordPair& pair : candidates) {
        auto attempt = cos::Document::open(saved, pair.reopen_password);
        if (attempt) {
            reopened = std::move(*attempt);
            winner = pair;
            break;
        }
    }
    if (!reopened) return std::unexpected(EngineError::reopen_failed("the saved file can't be opened"));
    editor.document = std::move(*reopened);
    editor.passwords = std::move(winner);
    doc->show_layers_to_editor();
    editor.undo.clear();
    editor.redo.clear();
    doc->sync_password();
    doc->modified = false;
    doc->revision = checked_increment(doc->revision);
    if (auto refreshed = doc->refresh(); !refreshed) {
        doc->restart_workers();
        return refreshed;
    }
    return {};
}

std::expected<void, EngineError> Engine::unlock(DocId id, std::string_view owner_password) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (!doc->editor) return std::unexpected(EngineError::not_editable(doc->not_editable_reason.value_or("")));
    Editor& editor = *doc->editor;
    if (has_full_access(editor.document)) return {};
    cos::Document upgraded = editor.document;
    if (auto r = services::authenticate_owner(upgraded, owner_password); !r) {
        if (r.error().kind == cos::CosError::Kind::WrongPassword)
            return std::unexpected(EngineError(EngineError::Kind::PasswordIncorrect));
        return std::unexpected(EngineError::message_text(r.error().message()));
    }
    editor.document = std::move(upgraded);
    doc->show_layers_to_editor();
    const std::string password(owner_password);
    if (!editor.document.security_changed()) editor.passwords.reopen_password = password;
    auto upgrade_entries = [&](std::vector<UndoEntry>& entries) {
        for (UndoEntry& e : entries) {
            if (has_full_access(e.document)) continue;
            cos::Document copy = e.document;
            if (!services::authenticate_owner(copy, owner_password)) continue;
            e.document = std::move(copy);
            if (!e.document.security_changed()) e.passwords.reopen_password = password;
        }
    };
    upgrade_entries(editor.undo);
    upgrade_entries(editor.redo);
    return {};
}

}  // namespace zantorel::engine
