#include "zantorel/engine/image_hits.hpp"

#include <limits>
#include <unordered_set>

namespace zantorel::engine {

namespace {

constexpr int kMaxArtworkDepth = 12;

struct PictureSearch {
    const cos::Document& document;
    std::unordered_set<cos::ObjectId> visited;
    std::optional<cos::ObjectId> best;
    std::uint64_t best_size = 0;

    // The Resources dictionary of a form stream, copied; none for anything else.
    std::optional<cos::Dictionary> form_resources(cos::ObjectId id) const {
        const cos::ObjectRef object = document.get_object(id.number);
        const cos::Stream* stream = object->as_stream();
        if (!stream) return std::nullopt;
        const cos::Object* entry = stream->dict.get("Resources");
        if (!entry) return std::nullopt;
        const cos::ObjectRef resources = document.resolve(*entry);
        if (const cos::Dictionary* dict = resources->as_dictionary()) return *dict;
        return std::nullopt;
    }

    static std::uint64_t side(std::optional<std::int64_t> value) {
        return value && *value >= 1 ? static_cast<std::uint64_t>(*value) : 0;
    }

    void consider_image(cos::ObjectId id, const cos::Dictionary& dict) {
        const auto width = dict.get_integer("Width"), height = dict.get_integer("Height");
        if (!width || !height) return;
        const std::uint64_t w = side(width), h = side(height);
        std::uint64_t size = 0;
        if (w != 0 && h > std::numeric_limits<std::uint64_t>::max() / w)
            size = std::numeric_limits<std::uint64_t>::max();
        else
            size = w * h;
        if (size == 0) return;
        if (!best || size > best_size) {
            best = id;
            best_size = size;
        }
    }

    void search(const cos::Dictionary& resources, int depth) {
        if (depth > kMaxArtworkDepth) return;
        const cos::Object* entry = resources.get("XObject");
        if (!entry) return;
        const cos::ObjectRef xobjects_ref = document.resolve(*entry);
        const cos::Dictionary* xobjects = xobjects_ref->as_dictionary();
        if (!xobjects) return;
        for (const auto& [name, value] : *xobjects) {
            const auto id = value.as_reference();
            if (!id || !visited.insert(*id).second) continue;
            const cos::ObjectRef object = document.get_object(id->number);
            const cos::Stream* stream = object->as_stream();
            if (!stream) continue;
            const auto subtype = stream->dict.get_name("Subtype");
            if (subtype == "Form") {
                if (auto inner = form_resources(*id)) search(*inner, depth + 1);
            } else if (subtype == "Image") {
                consider_image(*id, stream->dict);
            }
        }
    }
};

bool can_give_picture(const cos::Document& document, const edit::ImagePlacement& placement) {
    if (!placement.object) return false;
    return !placement.form_artwork || find_artwork_picture(document, *placement.object).has_value();
}

}  // namespace

std::optional<cos::ObjectId> find_artwork_picture(const cos::Document& document, cos::ObjectId form) {
    PictureSearch search{document, {form}, std::nullopt, 0};
    const auto resources = search.form_resources(form);
    if (!resources) return std::nullopt;
    search.search(*resources, 0);
    return search.best;
}

std::optional<std::size_t> image_at(const OpenDocument& document, std::uint64_t page, double x, double y) {
    if (!document.editor()) return std::nullopt;
    const cos::Document& objects = document.editor()->document;
    const std::vector<edit::ImagePlacement> images = document.page_images(page);
    for (std::size_t i = images.size(); i-- > 0;) {
        if (images[i].hit_test({x, y}) && can_give_picture(objects, images[i])) return i;
    }
    return std::nullopt;
}

}  // namespace zantorel::engine
