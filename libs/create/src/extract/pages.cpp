// The images drawn on a set of pages, found through their resources and the
// resources of the Form XObjects they draw, each image exported once.
#include "zantorel/content/page.hpp"
#include "zantorel/create/extract.hpp"

namespace zantorel::create {

void collect_image_xobjects(const cos::Document& doc, const cos::Dictionary& resources, int depth,
                            VisitedForms& visited, std::vector<cos::ObjectId>& out) {
    if (depth > kMaxFormDepth) return;
    const auto* entry = resources.get("XObject");
    const auto xobjects = entry ? doc.resolve(*entry) : nullptr;
    const auto* dict = xobjects && xobjects->kind() == cos::ObjectKind::Dictionary ? xobjects->as_dictionary() : nullptr;
    if (!dict) return;
    for (const auto& [key, value] : *dict) {
        const auto id = value.as_reference();
        if (!id) continue;
        const auto object = doc.get_object(id->number);
        const auto* stream = object ? object->as_stream() : nullptr;
        if (!stream) continue;
        const auto subtype = stream->dict.get_name("Subtype");
        if (subtype == std::optional<std::string_view>("Image")) {
            out.push_back(*id);
        } else if (subtype == std::optional<std::string_view>("Form")) {
            if (!visited.insert(*id).second) continue;
            const auto* form_resources = stream->dict.get("Resources");
            const auto resolved = form_resources ? doc.resolve(*form_resources) : nullptr;
            if (resolved && resolved->kind() == cos::ObjectKind::Dictionary) {
                const cos::Dictionary copy = *resolved->as_dictionary();
                collect_image_xobjects(doc, copy, depth + 1, visited, out);
            }
        }
    }
}

PageImages extract_page_images(const cos::Document& doc, const std::vector<std::uint32_t>& pages,
                               std::uint32_t min_side) {
    PageImages result;
    const auto listed = content::list_pages(doc);
    VisitedForms seen;
    for (const std::uint32_t index : pages) {
        if (index >= listed.size()) continue;
        const auto* entry = listed[index].dict.get("Resources");
        const auto resources = entry ? doc.resolve(*entry) : nullptr;
        if (!resources || resources->kind() != cos::ObjectKind::Dictionary) continue;
        const cos::Dictionary copy = *resources->as_dictionary();
        VisitedForms forms;
        std::vector<cos::ObjectId> ids;
        collect_image_xobjects(doc, copy, 0, forms, ids);
        for (const auto& id : ids) {
            if (!seen.insert(id).second) continue;
            const auto object = doc.get_object(id.number);
            const auto* stream = object ? object->as_stream() : nullptr;
            if (!stream) continue;
            const std::int64_t w = stream->dict.get_integer("Width").value_or(0);
            const std::int64_t h = stream->dict.get_integer("Height").value_or(0);
            if (w <= 0 || h <= 0 || std::min(w, h) < min_side) continue;
            auto image = decode_image_xobject(doc, *stream);
            const auto width = static_cast<std::uint32_t>(std::min<std::int64_t>(w, UINT32_MAX));
            const auto height = static_cast<std::uint32_t>(std::min<std::int64_t>(h, UINT32_MAX));
            if (image) result.images.push_back({index, id, width, height, std::move(*image)});
            else result.failures.push_back({index, id, std::move(image.error())});
        }
    }
    return result;
}

}  // namespace zantorel::create
