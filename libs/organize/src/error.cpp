#include "zantorel/organize/error.hpp"

#include <limits>
#include <ostream>

namespace zantorel::organize {

OrganizeError OrganizeError::page_missing(std::uint64_t index) {
    OrganizeError e(Kind::PageMissing);
    e.index_ = index;
    return e;
}

OrganizeError OrganizeError::invalid_box(std::string text) {
    OrganizeError e(Kind::InvalidBox);
    e.text_ = std::move(text);
    return e;
}

OrganizeError OrganizeError::message_text(std::string text) {
    OrganizeError e(Kind::Message);
    e.text_ = std::move(text);
    return e;
}

std::string OrganizeError::message() const {
    switch (kind_) {
        case Kind::NoPageTree: return "the document has no page tree";
        case Kind::PageMissing: {
            const std::uint64_t n = index_ == std::numeric_limits<std::uint64_t>::max() ? index_ : index_ + 1;
            return "page " + std::to_string(n) + " does not exist";
        }
        case Kind::LastPage: return "a document must keep at least one page";
        case Kind::InvalidBox:
        case Kind::Message: return text_;
        case Kind::Pdf: return cos_.message();
    }
    return {};
}

std::ostream& operator<<(std::ostream& os, const OrganizeError& error) { return os << error.message(); }

}  // namespace zantorel::organize
