#include "zantorel/cos/changes.hpp"

namespace zantorel::cos {

ChangeMark change_mark(const Document& document) {
    return ChangeMark{document.identity_token(), document.overlay(), document.next_object_number()};
}

namespace {

bool same_entry(const OverlayEntry& a, const OverlayEntry& b) {
    return a.kind == b.kind && a.generation == b.generation && a.object == b.object;
}

}  // namespace

std::optional<ObjectChanges> changes_since(const ChangeMark& mark, const Document& document) {
    if (!mark.identity || mark.identity != document.identity_token()) return std::nullopt;
    ObjectChanges changes;
    const Overlay& now = document.overlay();
    auto put = [&](std::uint32_t number) {
        (number >= mark.next_object_number ? changes.added : changes.earlier).push_back(number);
    };
    // Both overlays are ordered by number: one merge finds entries added, removed or
    // replaced.
    auto a = mark.overlay.begin();
    auto b = now.begin();
    while (a != mark.overlay.end() || b != now.end()) {
        if (b == now.end() || (a != mark.overlay.end() && a->first < b->first)) {
            put(a->first);
            ++a;
        } else if (a == mark.overlay.end() || b->first < a->first) {
            put(b->first);
            ++b;
        } else {
            if (!same_entry(a->second, b->second)) put(a->first);
            ++a;
            ++b;
        }
    }
    return changes;
}

}  // namespace zantorel::cos
