// Which objects of a document changed since an earlier state of it: edits go into
// the overlay, so two states that share their file differ only there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// A document's state to compare a later state of it with.
struct ChangeMark {
    std::shared_ptr<const IdentityToken> identity;  // shared by copies of one opened file
    Overlay overlay;
    std::uint64_t next_object_number = 1;
};

ChangeMark change_mark(const Document& document);

// The objects `document` holds otherwise than at `mark`, in number order: `earlier`
// existed then (changed, replaced or deleted since), `added` have numbers given out
// since. None when `document` is no later state of the marked one (another file).
struct ObjectChanges {
    std::vector<std::uint32_t> earlier;
    std::vector<std::uint32_t> added;

    bool empty() const noexcept { return earlier.empty() && added.empty(); }
};

std::optional<ObjectChanges> changes_since(const ChangeMark& mark, const Document& document);

}  // namespace zantorel::cos
