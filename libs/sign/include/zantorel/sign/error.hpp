// The one error of the signing library.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>

#include "zantorel/cos/object.hpp"

namespace zantorel::sign {

class SignError {
public:
    enum class Kind : std::uint8_t {
        Malformed,      // "malformed data: " and the text
        NotSupported,   // "not supported: " and the text
        WrongPassword,  // "the password is incorrect"
        Signing,        // keys, signing and the certificate store: the text alone
        Document,       // the PDF document met while signing: the text alone
        Pdf,            // an object-layer error, shown with its own message
    };

    // Object-layer failures pass through unchanged.
    SignError(cos::CosError error) : kind_(Kind::Pdf), cos_(std::move(error)) {}  // NOLINT: implicit on purpose

    static SignError malformed(std::string text) { return SignError(Kind::Malformed, std::move(text)); }
    static SignError not_supported(std::string text) { return SignError(Kind::NotSupported, std::move(text)); }
    static SignError wrong_password() { return SignError(Kind::WrongPassword, {}); }
    static SignError signing(std::string text) { return SignError(Kind::Signing, std::move(text)); }
    static SignError document(std::string text) { return SignError(Kind::Document, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    // The text of the first five kinds (empty for a wrong password).
    const std::string& text() const noexcept { return text_; }
    const cos::CosError& cos_error() const noexcept { return cos_; }

    std::string message() const;

    friend bool operator==(const SignError&, const SignError&) = default;

private:
    SignError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
    cos::CosError cos_;
};

std::ostream& operator<<(std::ostream& os, const SignError& error);

template <class T>
using SignResult = std::expected<T, SignError>;

}  // namespace zantorel::sign
