#include "zantorel/annot/error.hpp"

#include <limits>
#include <ostream>

namespace zantorel::annot {

namespace {

std::string page_number(std::uint64_t index) {
    return std::to_string(index == std::numeric_limits<std::uint64_t>::max() ? index : index + 1);
}

}  // namespace

AnnotError AnnotError::page_missing(std::uint64_t page) {
    AnnotError e(Kind::PageMissing);
    e.page_ = page;
    return e;
}

AnnotError AnnotError::no_comment(std::uint64_t page, std::uint64_t position) {
    AnnotError e(Kind::NoComment);
    e.page_ = page;
    e.position_ = position;
    return e;
}

AnnotError AnnotError::message_text(std::string text) {
    AnnotError e(Kind::Message);
    e.text_ = std::move(text);
    return e;
}

AnnotError AnnotError::cant_restyle(std::string subtype) {
    AnnotError e(Kind::CantRestyle);
    e.text_ = std::move(subtype);
    return e;
}

AnnotError AnnotError::undrawable(std::string text) {
    AnnotError e(Kind::Undrawable);
    e.text_ = std::move(text);
    return e;
}

std::string AnnotError::message() const {
    switch (kind_) {
        case Kind::Cos: return cos_.message();
        case Kind::NoPageTree: return "the document has no page tree";
        case Kind::PageMissing: return "page " + page_number(page_) + " does not exist";
        case Kind::NoComment:
            return "there is no comment " + std::to_string(position_) + " on page " + page_number(page_);
        case Kind::CantRestyle:
            return text_ + " comments can't be restyled yet (their appearance can't be regenerated)";
        case Kind::Message:
        case Kind::Undrawable: return text_;
    }
    return {};
}

std::ostream& operator<<(std::ostream& os, const AnnotError& error) { return os << error.message(); }

}  // namespace zantorel::annot
