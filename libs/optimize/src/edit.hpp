// The one shape of every object edit of the clean-ups: copy the stored object, edit
// its dictionary, store the copy under the same number and generation.
#pragma once

#include <functional>

#include "zantorel/cos/document.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::optimize {

inline OptimizeResult<void> edit_object(cos::Document& doc, cos::ObjectId id,
                                        const std::function<void(cos::Dictionary&)>& edit) {
    cos::Object copy = *doc.get_object(id.number);
    cos::Dictionary* dict = copy.as_dictionary_mut();
    if (!dict) return std::unexpected(OptimizeError::from_pdf(cos::CosError::not_dictionary(id)));
    edit(*dict);
    doc.set_object(id.number, id.generation, std::move(copy));
    return {};
}

inline std::uint64_t id_key(cos::ObjectId id) { return (std::uint64_t{id.number} << 16) | id.generation; }

}  // namespace zantorel::optimize
