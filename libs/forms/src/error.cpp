#include "zantorel/forms/error.hpp"

#include <ostream>

#include "zantorel/base/text.hpp"

namespace zantorel::forms {

FormError FormError::no_object_number_left() {
    return message_text("the document has no free object number left");
}

std::string FormError::message() const {
    switch (kind_) {
        case Kind::NoFields: return "the document has no form fields";
        case Kind::NoSuchField: return "there is no field named " + base::debug_string(text_);
        case Kind::ReadOnly: return base::debug_string(text_) + " is read-only";
        case Kind::Message: return text_;
        case Kind::Pdf: return cos_.message();
    }
    return text_;
}

std::ostream& operator<<(std::ostream& os, const FormError& error) { return os << error.message(); }

}  // namespace zantorel::forms
