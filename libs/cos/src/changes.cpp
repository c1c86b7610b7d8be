#include "zantorel/cos/changes.hpp"

namespace zantorel::cos {

ChangeMark change_mark(const Document& document) {
    return ChangeMark{document.identity_token(), document.overlay(), document.next_object_number()};
}

std::optional<ObjectChanges> changes_since(const ChangeMark& mark, const Document& document) {
    if (!mark.identity || mark.identity != document.identity_token()) return std::nullopt;
    ObjectChanges changes;
    // Both overlays are ordered by number and share the blocks neither changed: one
    // walk over the blocks that differ finds entries added, removed or replaced.
    Overlay::for_each_difference(mark.overlay, document.overlay(), [&](std::uint32_t number) {
        (number >= mark.next_object_number ? changes.added : changes.earlier).push_back(number);
    });
    return changes;
}

}  // namespace zantorel::cos
