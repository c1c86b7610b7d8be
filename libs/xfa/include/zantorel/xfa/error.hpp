// The one error of the XFA form model and of the XFA layout and writer.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>

#include "zantorel/cos/object.hpp"

namespace zantorel::xfa {

class XfaError {
public:
    enum class Kind : std::uint8_t { NotXfa = 0, Template = 1, Pdf = 2, Message = 3 };

    // Object-layer failures pass through unchanged.
    XfaError(cos::CosError error) : kind_(Kind::Pdf), cos_(std::move(error)) {}  // NOLINT: implicit on purpose

    static XfaError not_xfa() { return XfaError(Kind::NotXfa, {}); }
    // A template that could not be read, with what was wrong with it.
    static XfaError template_error(std::string detail) { return XfaError(Kind::Template, std::move(detail)); }
    static XfaError message_text(std::string text) { return XfaError(Kind::Message, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    // The detail (Template) or the text (Message).
    const std::string& text() const noexcept { return text_; }
    const cos::CosError& cos_error() const noexcept { return cos_; }

    // "the document is not an XFA form", "the XFA template could not be read: " and the
    // detail, the object layer's own message, or the text itself.
    std::string message() const;

    friend bool operator==(const XfaError&, const XfaError&) = default;

private:
    XfaError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
    cos::CosError cos_;
};

std::ostream& operator<<(std::ostream& os, const XfaError& error);

template <class T>
using XfaResult = std::expected<T, XfaError>;

}  // namespace zantorel::xfa
