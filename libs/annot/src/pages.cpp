#include "zantorel/annot/pages.hpp"

#include <cmath>
#include <ranges>
#include <unordered_set>

namespace zantorel::annot {

AnnotResult<std::vector<cos::ObjectId>> annot_page_ids(const cos::Document& doc) {
    const auto catalog_id = doc.catalog_id();
    if (!catalog_id) return std::unexpected(AnnotError::no_page_tree());
    const cos::ObjectRef catalog = doc.get_object(catalog_id->number);
    const cos::Dictionary* catalog_dict = catalog->as_dictionary();
    const auto root = catalog_dict ? catalog_dict->get_reference("Pages") : std::nullopt;
    if (!root) return std::unexpected(AnnotError::no_page_tree());

    std::vector<cos::ObjectId> pages;
    std::vector<cos::ObjectId> stack{*root};
    std::unordered_set<cos::ObjectId> visited;
    while (!stack.empty()) {
        const cos::ObjectId id = stack.back();
        stack.pop_back();
        if (!visited.insert(id).second || visited.size() > kMaxPageTreeVisits) continue;
        const cos::ObjectRef node = doc.get_object(id.number);
        const cos::Dictionary* dict = node->as_dictionary();
        if (!dict) continue;
        const cos::Object* kids = dict->get("Kids");
        if (!kids || dict->get_name("Type") == "Page") {
            pages.push_back(id);
            continue;
        }
        const cos::ObjectRef resolved = doc.resolve(*kids);
        if (const cos::Array* array = resolved->as_array())
            for (const cos::Object& kid : std::views::reverse(*array))
                if (const auto kid_id = kid.as_reference()) stack.push_back(*kid_id);
    }
    return pages;
}

Quad rect_to_quad_points(const Rect& rect) {
    const double left = std::fmin(rect.x0, rect.x1), right = std::fmax(rect.x0, rect.x1);
    const double bottom = std::fmin(rect.y0, rect.y1), top = std::fmax(rect.y0, rect.y1);
    return {left, top, right, top, left, bottom, right, bottom};
}

}  // namespace zantorel::annot
