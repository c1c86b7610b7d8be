#include <ostream>

#include "zantorel/xfa/error.hpp"

namespace zantorel::xfa {

std::string XfaError::message() const {
    switch (kind_) {
        case Kind::NotXfa: return "the document is not an XFA form";
        case Kind::Template: return "the XFA template could not be read: " + text_;
        case Kind::Pdf: return cos_.message();
        case Kind::Message: return text_;
    }
    return text_;
}

std::ostream& operator<<(std::ostream& os, const XfaError& error) { return os << error.message(); }

}  // namespace zantorel::xfa
