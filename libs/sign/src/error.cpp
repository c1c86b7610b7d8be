#include "zantorel/sign/error.hpp"

#include <ostream>

namespace zantorel::sign {

std::string SignError::message() const {
    switch (kind_) {
        case Kind::Malformed: return "malformed data: " + text_;
        case Kind::NotSupported: return "not supported: " + text_;
        case Kind::WrongPassword: return "the password is incorrect";
        case Kind::Signing:
        case Kind::Document: return text_;
        case Kind::Pdf: return cos_.message();
    }
    return text_;
}

std::ostream& operator<<(std::ostream& os, const SignError& error) { return os << error.message(); }

}  // namespace zantorel::sign
