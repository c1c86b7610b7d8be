// The error of the redaction library, and the counters of one application of
// redaction marks.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::redact {

// Shorter runs of removed glyphs are not looked for in the written file: a letter or
// two stands in too many streams to tell anything.
inline constexpr std::size_t kShortestRemovedString = 3;

// What one application of redaction marks did. The content interpreter raises the
// counters from glyphs_removed to forms_removed.
struct RedactionSummary {
    std::uint64_t marks_applied = 0;
    std::uint64_t pages = 0;
    std::uint64_t glyphs_removed = 0;
    std::uint64_t images_removed = 0;
    std::uint64_t images_redacted = 0;
    std::uint64_t paths_removed = 0;
    std::uint64_t paths_clipped = 0;
    std::uint64_t forms_rewritten = 0;
    std::uint64_t forms_removed = 0;
    std::uint64_t annotations_removed = 0;
    std::uint64_t fields_removed = 0;
    std::uint64_t structure_elements_changed = 0;
    bool xfa_removed = false;
    // The bytes each run of removed glyphs was shown with (a text-showing operation's
    // strings joined), at least kShortestRemovedString long, each once: what the check
    // of the written file looks for.
    std::vector<std::string> removed_strings;

    friend bool operator==(const RedactionSummary&, const RedactionSummary&) = default;
};

class RedactError {
public:
    enum class Kind : std::uint8_t { NoMarks, UnreadableContent, Unverified, Message, VerticalText, Edit, Form, Cos };

    static RedactError no_marks() { return RedactError(Kind::NoMarks, 0); }
    // Page numbers count from 1.
    static RedactError unreadable_content(std::uint64_t page_number) {
        return RedactError(Kind::UnreadableContent, page_number);
    }
    // `where` names the page and the object that still draws the first item.
    static RedactError unverified(std::uint64_t items, std::string where = {}) {
        RedactError out(Kind::Unverified, items);
        out.where_ = std::move(where);
        return out;
    }
    static RedactError message_text(std::string text) { return RedactError(std::move(text)); }
    static RedactError vertical_text(std::uint64_t page_number) { return RedactError(Kind::VerticalText, page_number); }
    RedactError(edit::EditError error) : kind_(Kind::Edit), value_(std::move(error)) {}    // NOLINT: wraps
    RedactError(forms::FormError error) : kind_(Kind::Form), value_(std::move(error)) {}   // NOLINT: wraps
    RedactError(cos::CosError error) : kind_(Kind::Cos), value_(std::move(error)) {}       // NOLINT: wraps

    Kind kind() const noexcept { return kind_; }
    // The page number (UnreadableContent, VerticalText) or the item count (Unverified); 0 otherwise.
    std::uint64_t number() const noexcept;
    const cos::CosError* cos_error() const noexcept { return std::get_if<cos::CosError>(&value_); }
    const edit::EditError* edit_error() const noexcept { return std::get_if<edit::EditError>(&value_); }
    const forms::FormError* form_error() const noexcept { return std::get_if<forms::FormError>(&value_); }

    // The text shown to the user; wrapped errors show their own message.
    std::string message() const;

    friend bool operator==(const RedactError&, const RedactError&) = default;

private:
    RedactError(Kind kind, std::uint64_t number) : kind_(kind), value_(number) {}
    explicit RedactError(std::string text) : kind_(Kind::Message), value_(std::move(text)) {}

    Kind kind_;
    std::string where_;
    std::variant<std::uint64_t, std::string, edit::EditError, forms::FormError, cos::CosError> value_;
};

std::ostream& operator<<(std::ostream& os, const RedactError& error);

template <class T>
using RedactResult = std::expected<T, RedactError>;

}  // namespace zantorel::redact
