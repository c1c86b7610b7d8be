// The one error of the form library.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>

#include "zantorel/cos/object.hpp"

namespace zantorel::forms {

class FormError {
public:
    enum class Kind : std::uint8_t { NoFields, NoSuchField, ReadOnly, Message, Pdf };

    // Object-layer failures pass through unchanged.
    FormError(cos::CosError error) : kind_(Kind::Pdf), cos_(std::move(error)) {}  // NOLINT: implicit on purpose

    static FormError no_fields() { return FormError(Kind::NoFields, {}); }
    // The field's full name.
    static FormError no_such_field(std::string name) { return FormError(Kind::NoSuchField, std::move(name)); }
    static FormError read_only(std::string name) { return FormError(Kind::ReadOnly, std::move(name)); }
    static FormError message_text(std::string text) { return FormError(Kind::Message, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    // The field name (NoSuchField, ReadOnly) or the message (Message).
    const std::string& text() const noexcept { return text_; }
    const cos::CosError& cos_error() const noexcept { return cos_; }

    // "the document has no form fields", "there is no field named \"a\"",
    // "\"a\" is read-only", the text itself, or the object layer's message.
    std::string message() const;

    friend bool operator==(const FormError&, const FormError&) = default;

private:
    FormError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
    cos::CosError cos_;
};

std::ostream& operator<<(std::ostream& os, const FormError& error);

template <class T>
using FormResult = std::expected<T, FormError>;

// A field name as a quoted string literal: double quotes around it; a quote and a
// backslash preceded by a backslash; tab, line feed, carriage return and NUL as \t,
// \n, \r and \0; every other control character as \u{hex}.
std::string quoted_field_name(std::string_view name);

}  // namespace zantorel::forms
