#include "zantorel/redact/error.hpp"

#include <ostream>

namespace zantorel::redact {

std::uint64_t RedactError::number() const noexcept {
    const auto* n = std::get_if<std::uint64_t>(&value_);
    return n ? *n : 0;
}

std::string RedactError::message() const {
    const std::string n = std::to_string(number());
    switch (kind_) {
        case Kind::NoMarks:
            return "there are no redaction marks to apply";
        case Kind::UnreadableContent:
            return "page " + n + " has content that can't be read, so it can't be redacted safely";
        case Kind::Unverified:
            return "redaction could not be verified: " + n + " item(s) were still found under the marks" +
                   (where_.empty() ? std::string() : " (" + where_ + ")") + ", so nothing was changed";
        case Kind::Message:
            return std::get<std::string>(value_);
        case Kind::VerticalText:
            return "page " + n +
                   " has vertical-writing text while a redaction mark is pending, and Zantorel cannot tell whether "
                   "that text lies under the mark yet, so nothing was changed";
        case Kind::Edit:
            return std::get<edit::EditError>(value_).message();
        case Kind::Form:
            return std::get<forms::FormError>(value_).message();
        case Kind::Cos:
            return std::get<cos::CosError>(value_).message();
    }
    return {};
}

std::ostream& operator<<(std::ostream& os, const RedactError& error) { return os << error.message(); }

}  // namespace zantorel::redact
