// The engine's error, the error of page sources, and the guard that turns a crash
// inside a document library into a message instead of ending the program.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace zantorel::engine {

// Why another document (a source of pages) can't be used.
struct SourceError {
    enum class Kind : std::uint8_t { PasswordProtected, WrongPassword, CopyingNotAllowed, Other };
    Kind kind = Kind::Other;
    std::string text;  // Other only

    static SourceError other(std::string t) { return {Kind::Other, std::move(t)}; }
    std::string message() const;
    friend bool operator==(const SourceError&, const SourceError&) = default;
};

// Every engine operation that can fail reports one of these; the interface shows
// message() and never looks further. Errors of document libraries keep their own
// message text in `text`.
class EngineError {
public:
    enum class Kind : std::uint8_t {
        NoSuchDocument,
        NotEditable,
        NotPermitted,
        Organize,
        Bookmarks,
        Annot,
        Measure,
        Message,
        PasswordIncorrect,
        Form,
        Redact,
        Image,
        Accessibility,
        DataExchange,
        PageEdit,
        Create,
        WriteFailed,
        ReopenFailed,
        CouldNotUse,
        NothingToUndo,
        NothingToRedo,
        Sign,
        Optimize,
        Cancelled,
        SignedDocument,
        SignedNeedsIncremental,
        Failed,
        // Opening: the file needs a password, or is not a PDF that can be read.
        PasswordRequired,
        Unreadable,
        // Saving in place: the file's cross-reference data can't take an update.
        UpdateNotPossible,
    };

    EngineError() = default;
    EngineError(Kind kind, std::string text = {}, std::optional<std::string> context = std::nullopt)
        : kind_(kind), text_(std::move(text)), context_(std::move(context)) {}

    Kind kind() const noexcept { return kind_; }
    // The payload: the library's message, the reason, the label, the operation ...
    const std::string& text() const noexcept { return text_; }
    // Create only: the optional context text.
    const std::optional<std::string>& context() const noexcept { return context_; }

    // The user-facing text.
    std::string message() const;

    static EngineError no_such_document() { return EngineError(Kind::NoSuchDocument); }
    static EngineError not_editable(std::string reason) { return {Kind::NotEditable, std::move(reason)}; }
    static EngineError not_permitted(std::string operation) { return {Kind::NotPermitted, std::move(operation)}; }
    static EngineError from_organize(std::string message) { return {Kind::Organize, std::move(message)}; }
    static EngineError message_text(std::string text) { return {Kind::Message, std::move(text)}; }
    static EngineError failed(std::string text) { return {Kind::Failed, std::move(text)}; }
    static EngineError write_failed(std::string text) { return {Kind::WriteFailed, std::move(text)}; }
    static EngineError reopen_failed(std::string text) { return {Kind::ReopenFailed, std::move(text)}; }
    static EngineError create(std::optional<std::string> context, std::string message) {
        return {Kind::Create, std::move(message), std::move(context)};
    }
    // "couldn't use {name}: {reason}"
    static EngineError could_not_use(std::string_view name, const SourceError& error);
    static EngineError signed_document(std::string label) { return {Kind::SignedDocument, std::move(label)}; }
    // "the file is not a readable PDF: {reason}"
    static EngineError unreadable(std::string reason) { return {Kind::Unreadable, std::move(reason)}; }
    // A save in place of a file whose cross-reference data is damaged: the changes
    // can't be appended, and writing the file in full is the user's choice (which
    // would invalidate the signatures of a signed one).
    static EngineError update_not_possible(bool breaks_signatures) {
        return {Kind::UpdateNotPossible, breaks_signatures ? std::string(kSignaturesWouldBreak) : std::string()};
    }
    static constexpr std::string_view kSignaturesWouldBreak =
        ", and writing it in full would invalidate its signatures";
    // The answer of an operation whose subsystem is not part of this build yet.
    static EngineError not_available(std::string_view what);

    friend bool operator==(const EngineError&, const EngineError&) = default;

private:
    Kind kind_ = Kind::Failed;
    std::string text_;
    std::optional<std::string> context_;
};

// The text of an operation that is not available yet: "{what} is not available yet".
std::string not_available_text(std::string_view what);

// A failed internal check inside engine or library code. The guard turns it into
// a message like any other crash.
class InternalFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Counters (document ids, revisions, identifier counters) treat overflow as fatal:
// the program ends; the guard never sees it.
[[noreturn]] void fatal_error(std::string_view message) noexcept;
std::uint64_t checked_add(std::uint64_t a, std::uint64_t b) noexcept;
inline std::uint64_t checked_increment(std::uint64_t v) noexcept { return checked_add(v, 1); }

// What the guard returns: the operation's own result, or the crash's message.
template <class T>
struct GuardOutcome {
    std::variant<T, std::string> value;

    bool crashed() const noexcept { return value.index() == 1; }
    T& result() { return std::get<0>(value); }
    const std::string& crash_message() const { return std::get<1>(value); }
};

// The message of the exception being handled: a text payload (a string literal, a
// std::string, or the what() of a standard exception), else "unknown error".
std::string current_crash_message() noexcept;

// Runs the operation on the calling thread and catches a crash of it.
template <class F>
auto run_guarded(F&& operation) -> GuardOutcome<std::conditional_t<std::is_void_v<std::invoke_result_t<F&>>,
                                                                   std::monostate, std::invoke_result_t<F&>>> {
    using R = std::invoke_result_t<F&>;
    using T = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    try {
        if constexpr (std::is_void_v<R>) {
            operation();
            return GuardOutcome<T>{std::variant<T, std::string>(std::in_place_index<0>)};
        } else {
            return GuardOutcome<T>{std::variant<T, std::string>(std::in_place_index<0>, operation())};
        }
    } catch (...) {
        return GuardOutcome<T>{std::variant<T, std::string>(std::in_place_index<1>, current_crash_message())};
    }
}

}  // namespace zantorel::engine
