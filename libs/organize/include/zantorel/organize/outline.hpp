// The document outline (bookmarks): finding the root, listing an item's children and
// every item of the tree.
#pragma once

#include <initializer_list>
#include <optional>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"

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

// The catalog's Outlines entry when it is a reference.
std::optional<cos::ObjectId> outline_root(const cos::Document& doc);
// The item's children in order: its First reference and the chain of Next references
// after it; the list ends at an id already in `seen` or at a non-dictionary.
std::vector<cos::ObjectId> outline_children(const cos::Document& doc, cos::ObjectId item, VisitedIds& seen);
// Every item below the root, each once (top-level items first); empty without outline.
std::vector<cos::ObjectId> outline_item_ids(const cos::Document& doc);

}  // namespace zantorel::organize
