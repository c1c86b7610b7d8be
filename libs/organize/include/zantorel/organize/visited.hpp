// The set of object ids a walk has met.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <unordered_set>

#include "zantorel/cos/object.hpp"

namespace zantorel::organize {

// Object ids already met in one walk, so that reference loops and shared items are
// followed once.
class VisitedIds {
public:
    VisitedIds() = default;
    static VisitedIds with_id(cos::ObjectId id) {
        VisitedIds v;
        v.insert(id);
        return v;
    }
    // Whether the id is new (it is added either way).
    bool insert(cos::ObjectId id) { return ids_.insert(id).second; }
    void extend(std::initializer_list<cos::ObjectId> ids) { ids_.insert(ids.begin(), ids.end()); }
    bool contains(cos::ObjectId id) const { return ids_.contains(id); }
    std::size_t size() const noexcept { return ids_.size(); }

private:
    std::unordered_set<cos::ObjectId> ids_;
};

}  // namespace zantorel::organize
