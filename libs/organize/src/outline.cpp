#include "zantorel/organize/outline.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

std::optional<ObjectId> outline_root(const Document& doc) {
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return std::nullopt;
    const cos::ObjectRef object = doc.get_object(catalog->number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return std::nullopt;
    return dict->get_reference("Outlines");
}

std::vector<ObjectId> outline_children(const Document& doc, ObjectId item, VisitedIds& seen) {
    std::vector<ObjectId> children;
    const cos::ObjectRef object = doc.get_object(item.number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return children;
    std::optional<ObjectId> next = dict->get_reference("First");
    while (next) {
        if (!seen.insert(*next)) break;
        const cos::ObjectRef child = doc.get_object(next->number);
        const Dictionary* child_dict = child->as_dictionary();
        if (!child_dict) break;
        children.push_back(*next);
        next = child_dict->get_reference("Next");
    }
    return children;
}

std::vector<ObjectId> outline_item_ids(const Document& doc) {
    std::vector<ObjectId> items;
    const std::optional<ObjectId> root = outline_root(doc);
    if (!root) return items;
    VisitedIds seen = VisitedIds::with_id(*root);
    std::vector<ObjectId> stack{*root};
    while (!stack.empty()) {
        const ObjectId id = stack.back();
        stack.pop_back();
        for (ObjectId child : outline_children(doc, id, seen)) {
            items.push_back(child);
            stack.push_back(child);
        }
    }
    return items;
}

}  // namespace zantorel::organize
