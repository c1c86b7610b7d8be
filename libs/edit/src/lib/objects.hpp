// Object-layer steps the edit library's operations share.
#pragma once

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"

namespace zantorel::edit::detail {

// Stores a new object; fails only when the document has no object number left.
inline EditResult<cos::ObjectId> add_new_object(cos::Document& document, cos::Object object) {
    if (auto id = document.add_object(std::move(object))) return *id;
    return edit_failure("the document has no free object number left");
}

// A copy of the dictionary the value is or refers to (a stream's dictionary
// included); an empty dictionary for a missing value or any other kind.
inline cos::Dictionary dictionary_copy(const cos::Document& document, const cos::Object* value) {
    if (!value) return {};
    std::optional<cos::Dictionary> dict = document.resolved_dictionary(*value);
    return dict ? std::move(*dict) : cos::Dictionary();
}

// The page's effective Resources (its own or inherited), copied.
inline cos::Dictionary page_resources_copy(const cos::Document& document, const cos::Dictionary& page) {
    return dictionary_copy(document, page.get("Resources"));
}

// A real number object; a value that is not finite is written as 0.
inline cos::Object finite_real(double x) { return cos::Object::real(std::isfinite(x) ? x : 0.0); }

}  // namespace zantorel::edit::detail
