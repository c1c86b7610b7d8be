#include "zantorel/engine/error.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zantorel::engine {

std::string SourceError::message() const {
    switch (kind) {
        case Kind::PasswordProtected: return "it is password-protected";
        case Kind::WrongPassword: return "the password is wrong";
        case Kind::CopyingNotAllowed: return "its security settings don't allow copying pages";
        case Kind::Other: break;
    }
    return text;
}

EngineError EngineError::could_not_use(std::string_view name, const SourceError& error) {
    std::string t(name);
    t += ": ";
    t += error.message();
    return {Kind::CouldNotUse, std::move(t)};
}

std::string not_available_text(std::string_view what) {
    std::string t(what);
    t += " is not available yet";
    return t;
}

EngineError EngineError::not_available(std::string_view what) { return failed(not_available_text(what)); }

std::string EngineError::message() const {
    switch (kind_) {
        case Kind::NoSuchDocument: return "no such document";
        case Kind::NotEditable: return "this document can't be edited: " + text_;
        case Kind::NotPermitted:
            return "the document's security settings don't allow " + text_ +
                   "; open it with the owner password to make this change";
        case Kind::PasswordIncorrect: return "the password is incorrect";
        case Kind::PasswordRequired: return "the document is protected by a password";
        case Kind::Unreadable: return "the file is not a readable PDF: " + text_;
        case Kind::Create: return context_ ? *context_ + ": " + text_ : text_;
        case Kind::WriteFailed: return "the edited document could not be written: " + text_;
        case Kind::ReopenFailed: return "the edited document could not be reopened: " + text_;
        case Kind::CouldNotUse: return "couldn't use " + text_;
        case Kind::NothingToUndo: return "nothing to undo";
        case Kind::NothingToRedo: return "nothing to redo";
        case Kind::Cancelled: return "cancelled";
        case Kind::SignedDocument:
            return text_ + " isn't possible in a signed document: it would rewrite the file and invalidate the signatures";
        case Kind::SignedNeedsIncremental:
            return "this document is signed: rewriting it would invalidate its signatures (save it incrementally instead)";
        case Kind::UpdateNotPossible:
            return "this file's cross-reference data is damaged, so the changes can't be added to it as an update" +
                   text_ + ": save it as a new file";
        case Kind::Organize:
        case Kind::Bookmarks:
        case Kind::Annot:
        case Kind::Measure:
        case Kind::Message:
        case Kind::Form:
        case Kind::Redact:
        case Kind::Image:
        case Kind::Accessibility:
        case Kind::DataExchange:
        case Kind::PageEdit:
        case Kind::Sign:
        case Kind::Optimize:
        case Kind::Failed: break;
    }
    return text_;
}

void fatal_error(std::string_view message) noexcept {
    std::fprintf(stderr, "zantorel engine: fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

std::uint64_t checked_add(std::uint64_t a, std::uint64_t b) noexcept {
    if (a > std::numeric_limits<std::uint64_t>::max() - b) fatal_error("attempt to add with overflow");
    return a + b;
}

std::string current_crash_message() noexcept {
    try {
        try {
            throw;
        } catch (const char* text) {
            return text ? std::string(text) : std::string("unknown error");
        } catch (const std::string& text) {
            return text;
        } catch (const std::string_view& text) {
            return std::string(text);
        } catch (const std::exception& e) {
            return std::string(e.what());
        } catch (...) {
            return "unknown error";
        }
    } catch (...) {
        // A crash while the payload itself is handled is not caught.
        std::abort();
    }
}

}  // namespace zantorel::engine
