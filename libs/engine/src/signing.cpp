// Signing an open document: the signed bytes of its object tree, or a job that signs
// a copy of the tree, writes the signed file and reads it back. The open document is
// never edited; it goes on from the signed file once the job is done.
#include <filesystem>

#include "save_checks.hpp"
#include "services.hpp"
#include "tree_reading.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::engine {

namespace {

// The object tree signing works on, refused as the engine's outputs refuse it.
std::expected<const DocumentState*, EngineError> signing_source(const OpenDocument* found) {
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (doc.pending_edit) return std::unexpected(EngineError::message_text(still_running_text(doc.pending_edit->operation)));
    if (!doc.editor) return std::unexpected(EngineError::not_editable(doc.not_editable_reason.value_or("")));
    return &doc;
}

sign::SignOptions dated(const Engine& engine, sign::SignOptions options) {
    if (options.signing_time.empty()) options.signing_time = engine.signing_date();
    return options;
}

std::expected<base::SharedBytes, EngineError> signed_bytes(const cos::Document& tree, const sign::SigningIdentity& identity,
                                                           const sign::SignOptions& options) {
    auto signed_file = run_guarded([&] { return sign::sign_pdf(tree, identity, options); });
    if (signed_file.crashed()) return std::unexpected(EngineError(EngineError::Kind::Sign, signed_file.crash_message()));
    if (!signed_file.result()) return std::unexpected(EngineError(EngineError::Kind::Sign, signed_file.result().error().message()));
    return base::SharedBytes(std::move(*signed_file.result()));
}

// What a signing job takes from the document when it starts.
struct SigningSnapshot {
    cos::Document tree;
    sign::SigningIdentity identity;
    sign::SignOptions options;
    std::uint64_t shown_pages = 0;
    std::optional<std::string> reopen_password;
    TreeReadingInputs reading;  // what reading the signed file again takes of the document
};

// The signed file read again as the document will show it (its page layout, fields,
// comments and signatures), so that the frame that takes the job only swaps it in.
std::shared_ptr<TreeReading> signed_reading(const SigningSnapshot& snapshot, const SavedFile& saved) {
    TreeReadingInputs inputs = snapshot.reading;
    inputs.tree = *saved.reread;
    if (!inputs.reads_rewrite) inputs.layout = saved.layout;
    auto reading = read_tree(std::move(inputs));
    if (!reading) return nullptr;
    return std::make_shared<TreeReading>(std::move(*reading));
}

std::expected<JobOutput, EngineError> sign_write_and_reread(const SigningSnapshot& snapshot, const std::string& path,
                                                            JobControl& control) {
    auto pages = check_pages_before_save(snapshot.shown_pages, snapshot.tree);
    if (!pages) return std::unexpected(pages.error());
    auto bytes = signed_bytes(snapshot.tree, snapshot.identity, snapshot.options);
    if (!bytes) return std::unexpected(bytes.error());
    const bool full_rewrite = snapshot.tree.saves_in_full();
    if (full_rewrite)
        if (auto reread = check_full_save(snapshot.reopen_password, *pages, *bytes); !reread)
            return std::unexpected(reread.error());
    if (!control.enter_final_step()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
    if (auto written = base::write_file_atomically(path, bytes->view()); !written)
        return std::unexpected(EngineError::write_failed(written.error().message()));
    SavedFile saved{path, *bytes, full_rewrite, std::nullopt, std::nullopt};
    auto reread = cos::Document::open(*bytes, snapshot.reopen_password);
    if (!reread) return std::unexpected(EngineError::reopen_failed(reread.error().message()));
    saved.reread = std::move(*reread);
    if (full_rewrite)
        if (auto layout = services::load_page_layout(*bytes, snapshot.reopen_password)) saved.layout = std::move(*layout);
    saved.reading = signed_reading(snapshot, saved);
    return saved;
}

}  // namespace

std::expected<base::SharedBytes, EngineError> Engine::sign_document(DocId id, const sign::SigningIdentity& identity,
                                                                    sign::SignOptions options) const {
    auto source = signing_source(document(id));
    if (!source) return std::unexpected(source.error());
    return signed_bytes((*source)->editor->document, identity, dated(*this, std::move(options)));
}

std::expected<JobOrder, EngineError> Engine::sign_job(DocId id, sign::SigningIdentity identity, sign::SignOptions options,
                                                      std::string path) const {
    auto source = signing_source(document(id));
    if (!source) return std::unexpected(source.error());
    const DocumentState& doc = **source;
    auto snapshot = std::make_shared<const SigningSnapshot>(
        SigningSnapshot{doc.editor->document, std::move(identity), dated(*this, std::move(options)),
                        doc.summary.page_count(), reopen_password(doc), tree_reading_inputs(doc)});
    const std::string name = std::filesystem::path(path).filename().string();
    JobOrder order{id, doc.revision, JobKind::Sign, job_operation_text("Signing", name.empty() ? doc.name : name), true, {}};
    order.work = [snapshot, path = std::move(path)](JobControl& control) {
        return sign_write_and_reread(*snapshot, path, control);
    };
    return order;
}

std::expected<void, EngineError> Engine::finish_sign(JobResult result) {
    if (!result.outcome) return std::unexpected(result.outcome.error());
    auto* saved = std::get_if<SavedFile>(&*result.outcome);
    if (!saved || !saved->reread) return std::unexpected(EngineError::failed("the job did not sign a file"));
    DocumentState* doc = document_state_of(result.doc);
    // The signed file is written either way; a document that closed or changed
    // meanwhile keeps what it has.
    if (!doc || doc->revision != result.revision || !doc->editor) return {};
    replace_editor_tree(*doc->editor, std::move(*saved->reread), EditorHistory::Cleared);
    doc->show_layers_to_editor();
    const std::filesystem::path p(saved->path);
    const std::string file = p.filename().string();
    doc->name = file.empty() ? saved->path : file;
    doc->path = saved->path;
    doc->modified = false;
    doc->revision = checked_increment(doc->revision);
    // The page that took the widget shows it now: everything was read again on the job
    // (or, should that have failed, is read here).
    if (saved->reading) {
        take_tree_reading(*doc, std::move(*saved->reading));
        return {};
    }
    if (auto refreshed = doc->refresh(std::move(saved->layout)); !refreshed) {
        doc->restart_workers();
        return refreshed;
    }
    return {};
}

std::expected<JobOrder, EngineError> Engine::validation_job(DocId id) const {
    const OpenDocument* found = document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (!doc.editor) return std::unexpected(EngineError::failed("the document's signatures can't be read"));
    JobOrder order{id, doc.revision, JobKind::Validate, job_operation_text("Checking signatures of", doc.name), true, {}};
    order.work = [tree = doc.editor->document, trusted = doc.trusted_certificates, cache = doc.validation_cache,
                  password = doc.password](JobControl&) -> std::expected<JobOutput, EngineError> {
        // The bytes the tree stands for: after an edit, with its pending update.
        base::SharedBytes bytes = tree.file_bytes();
        if (tree.is_modified() || tree.needs_full_rewrite()) {
            auto saved = services::save_document(tree, cos::SaveOptions{});
            if (!saved) return std::unexpected(EngineError::write_failed(saved.error().message()));
            bytes = base::SharedBytes(std::move(*saved));
        }
        return ValidatedSignatures{services::validate_signatures(tree, bytes, trusted, *cache, password), trusted};
    };
    return order;
}

std::expected<void, EngineError> Engine::finish_validation(JobResult result) {
    if (!result.outcome) return std::unexpected(result.outcome.error());
    auto* validated = std::get_if<ValidatedSignatures>(&*result.outcome);
    if (!validated) return std::unexpected(EngineError::failed("the job did not check signatures"));
    DocumentState* doc = document_state_of(result.doc);
    if (!doc || doc->revision != result.revision || doc->trusted_certificates != validated->trusted) return {};
    doc->signature_reports = std::make_shared<const std::vector<SignatureReport>>(std::move(validated->reports));
    return {};
}

}  // namespace zantorel::engine
