// Saving, replacing, reverting and unlocking open documents. The engine produces
// bytes; the interface writes them.
#include <filesystem>

#include "save_checks.hpp"
#include "services.hpp"
#include "text_util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

namespace {

cos::SaveOptions dated_options(const Engine& engine) {
    cos::SaveOptions options;
    auto seconds = engine.clock_seconds();
    if (seconds && *seconds >= 0) options.mod_date = cos::format_pdf_date(*seconds);
    return options;
}

bool has_full_access(const cos::Document& document) {
    auto p = document.permissions();
    return !p || p->owner;
}

}  // namespace

std::expected<base::SharedBytes, EngineError> Engine::save_bytes(DocId id) {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (!doc->editor) return doc->bytes;
    const cos::Document& tree = doc->editor->document;
    // Removed or added security changes no object yet still has to be written.
    if (!tree.is_modified() && !tree.needs_full_rewrite()) return tree.file_bytes();
    auto pages = check_pages_before_save(*doc, tree);
    if (!pages) return std::unexpected(pages.error());
    const cos::SaveOptions options = dated_options(*this);
    auto saved = run_guarded([&] { return services::save_document(tree, options); });
    if (saved.panicked()) return std::unexpected(EngineError::write_failed(saved.panic_message()));
    if (!saved.result()) return std::unexpected(EngineError::write_failed(saved.result().error().message()));
    base::SharedBytes bytes(std::move(*saved.result()));
    if (tree.saves_in_full())
        if (auto reread = check_full_save(*doc, *pages, bytes); !reread) return std::unexpected(reread.error());
    return bytes;
}

std::expected<base::SharedBytes, EngineError> Engine::write_document(const cos::Document& document) const {
    auto written = services::write_full_document(document, dated_options(*this));
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

std::expected<base::SharedBytes, EngineError> Engine::full_save_bytes(DocId id) {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->is_signed()) return std::unexpected(EngineError(EngineError::Kind::SignedNeedsIncremental));
    if (!doc->editor) return std::unexpected(EngineError::not_editable(doc->not_editable_reason.value_or("")));
    auto pages = check_pages_before_save(*doc, doc->editor->document);
    if (!pages) return std::unexpected(pages.error());
    const cos::SaveOptions options = dated_options(*this);
    auto written = run_guarded([&] { return services::write_full_document(doc->editor->document, options); });
    if (written.panicked()) return std::unexpected(EngineError::write_failed(written.panic_message()));
    if (!written.result()) return std::unexpected(EngineError::write_failed(written.result().error().message()));
    base::SharedBytes bytes(std::move(*written.result()));
    if (auto reread = check_full_save(*doc, *pages, bytes); !reread) return std::unexpected(reread.error());
    return bytes;
}

std::expected<void, EngineError> Engine::replace_document_bytes(DocId id, std::optional<std::string> new_path,
                                                                base::SharedBytes bytes) {
    OpenDocument* doc = document_mut(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->editor) {
        auto reopened = cos::Document::open(bytes, doc->editor->passwords.reopen_password);
        if (!reopened) return std::unexpected(EngineError::reopen_failed(reopened.error().message()));
        doc->editor->document = std::move(*reopened);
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
    if (OpenDocument* doc = document_mut(id); doc && doc->editor) {
        doc->editor->undo.clear();
        doc->editor->redo.clear();
    }
    return {};
}

std::expected<void, RenderError> Engine::reopen_document(DocId id, base::SharedBytes bytes) {
    // These two answers are about the registry, not the file, so they are shown as
    // they are rather than as an unreadable file.
    const RenderError not_open{RenderError::Kind::Other, "the document is not open"};
    const OpenDocument* old = document(id);
    if (!old) return std::unexpected(not_open);
    std::string name = old->name;
    std::optional<std::string> path = old->path;
    const std::uint64_t revision = old->revision;
    std::optional<std::string> password =
        old->editor && old->editor->passwords.reopen_password ? old->editor->passwords.reopen_password : old->password;
    auto opened = open_and_add(std::move(name), std::move(path), std::move(bytes), std::move(password));
    if (!opened) return std::unexpected(opened.error());
    auto fresh_it = std::find_if(documents_.begin(), documents_.end(), [&](const OpenDocument& d) { return d.id == *opened; });
    if (fresh_it == documents_.end()) return std::unexpected(RenderError{RenderError::Kind::Other, "the new version was not kept"});
    OpenDocument fresh = std::move(*fresh_it);
    documents_.erase(fresh_it);
    auto old_it = std::find_if(documents_.begin(), documents_.end(), [&](const OpenDocument& d) { return d.id == id; });
    if (old_it == documents_.end()) return std::unexpected(not_open);
    fresh.id = id;
    fresh.revision = checked_increment(revision);
    fresh.snapshot_revision = fresh.revision;
    *old_it = std::move(fresh);
    return {};
}

std::expected<void, EngineError> Engine::revert_to_saved(DocId id) {
    OpenDocument* doc = document_mut(id);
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
    OpenDocument* doc = document_mut(id);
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
