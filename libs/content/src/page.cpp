#include "zantorel/content/page.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace zantorel::content {

using cos::Dictionary;
using cos::Document;
using cos::Object;
using cos::ObjectId;

namespace {

constexpr const char* kInheritable[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

struct Pending {
    ObjectId id;
    std::shared_ptr<const Dictionary> inherited;
};

}  // namespace

namespace {

// Walks the page tree in document order and hands each page's id, its own
// dictionary and the attributes it inherits to `visit`, until it returns false.
template <class Visit>
void walk_pages(const Document& doc, Visit&& visit) {
    const auto catalog_id = doc.catalog_id();
    if (!catalog_id) return;
    const cos::ObjectRef catalog = doc.get_object(catalog_id->number);
    const Dictionary* catalog_dict = catalog ? catalog->as_dictionary() : nullptr;
    if (!catalog_dict) return;
    const auto root = catalog_dict->get_reference("Pages");
    if (!root) return;

    std::vector<Pending> stack{{*root, std::make_shared<const Dictionary>()}};
    std::unordered_set<ObjectId> visited;
    while (!stack.empty()) {
        Pending node = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(node.id).second || visited.size() > kMaxPageTreeNodes) continue;
        const cos::ObjectRef object = doc.get_object(node.id.number);
        const Dictionary* dict = object ? object->as_dictionary() : nullptr;
        if (!dict) continue;

        const auto type = dict->get_name("Type");
        const Object* kids = dict->get("Kids");
        const bool inner = type == "Pages" || (kids && type != "Page");
        // A page takes what it lacks from its ancestors.
        if (!inner) {
            if (!visit(node.id, *dict, *node.inherited)) return;
            continue;
        }
        if (!kids) continue;

        // The attributes this node passes on: its own, else its ancestors'.
        std::shared_ptr<const Dictionary> inherited = node.inherited;
        if (std::any_of(std::begin(kInheritable), std::end(kInheritable),
                        [&](const char* key) { return dict->contains_key(key); })) {
            auto copy = std::make_shared<Dictionary>(*node.inherited);
            for (const char* key : kInheritable)
                if (const Object* v = dict->get(key)) copy->set(key, *v);
            inherited = std::move(copy);
        }
        // A direct Kids array is read in place; only a reference is resolved.
        cos::ObjectRef resolved;
        const cos::Array* array = kids->as_array();
        if (!array) {
            resolved = doc.resolve(*kids);
            array = resolved ? resolved->as_array() : nullptr;
        }
        if (!array) continue;
        for (auto it = array->rbegin(); it != array->rend(); ++it)
            if (auto id = it->as_reference()) stack.push_back({*id, inherited});
    }
}

PageRef page_ref(ObjectId id, const Dictionary& dict, const Dictionary& inherited) {
    PageRef page{id, dict};
    for (const char* key : kInheritable)
        if (!page.dict.contains_key(key))
            if (const Object* v = inherited.get(key)) page.dict.set(key, *v);
    return page;
}

}  // namespace

std::vector<PageRef> list_pages(const Document& doc) {
    std::vector<PageRef> pages;
    walk_pages(doc, [&](ObjectId id, const Dictionary& dict, const Dictionary& inherited) {
        pages.push_back(page_ref(id, dict, inherited));
        return true;
    });
    return pages;
}

std::optional<PageRef> page_at(const Document& doc, std::uint64_t index) {
    std::optional<PageRef> found;
    std::uint64_t seen = 0;
    walk_pages(doc, [&](ObjectId id, const Dictionary& dict, const Dictionary& inherited) {
        if (seen++ != index) return true;
        found = page_ref(id, dict, inherited);
        return false;
    });
    return found;
}

std::optional<geom::Rect> read_box(const Object* value, const Document& doc) {
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = doc.resolve(*value);
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array) return std::nullopt;
    double v[4];
    std::size_t count = 0;
    for (const Object& element : *array) {
        std::optional<double> number = element.as_f64();
        if (!number && element.is_reference()) {
            const cos::ObjectRef target = doc.resolve(element);
            if (target) number = target->as_f64();
        }
        if (!number) continue;
        if (count == 4) return std::nullopt;
        v[count++] = *number;
    }
    if (count != 4) return std::nullopt;
    for (double x : v)
        if (!std::isfinite(x)) return std::nullopt;
    return geom::Rect::from_corners(v[0], v[1], v[2], v[3]);
}

geom::Rect page_crop_box(const Dictionary& page, const Document& doc) {
    const geom::Rect media = read_box(page.get("MediaBox"), doc).value_or(geom::Rect{0, 0, 612, 792});
    const auto crop = read_box(page.get("CropBox"), doc);
    if (!crop) return media;
    const geom::Rect cut{std::max(media.x0, crop->x0), std::max(media.y0, crop->y0), std::min(media.x1, crop->x1),
                         std::min(media.y1, crop->y1)};
    return cut.width() > 0 && cut.height() > 0 ? cut : media;
}

int page_rotation(const Dictionary& page, const Document& doc) {
    const Object* value = page.get("Rotate");
    if (!value) return 0;
    const cos::ObjectRef resolved = doc.resolve(*value);
    const std::int64_t raw = resolved ? resolved->as_integer().value_or(0) : 0;
    std::int64_t r = raw % 360;
    if (r < 0) r += 360;
    return static_cast<int>(r - r % 90);
}

double page_user_unit(const Dictionary& page, const Document& doc) {
    const Object* value = page.get("UserUnit");
    if (!value) return 1;
    const cos::ObjectRef resolved = doc.resolve(*value);
    const std::optional<double> u = resolved ? resolved->as_f64() : std::nullopt;
    if (!u || !(*u >= 1)) return 1;
    return std::min(*u, kMaxUserUnit);
}

geom::Matrix page_rotation_matrix(int rotation, const geom::Rect& box) noexcept {
    switch (rotation) {
        case 90: return {0, 1, -1, 0, box.x1, box.y0};
        case 180: return {-1, 0, 0, -1, box.x1, box.y1};
        case 270: return {0, -1, 1, 0, box.x0, box.y1};
        default: return {1, 0, 0, 1, box.x0, box.y0};
    }
}

geom::Matrix page_upright_matrix(const Dictionary& page, const Document& doc) {
    geom::Matrix m = page_rotation_matrix(page_rotation(page, doc), page_crop_box(page, doc));
    const double u = page_user_unit(page, doc);
    if (u != 1) {
        m.a /= u;
        m.b /= u;
        m.c /= u;
        m.d /= u;
    }
    return m;
}

Size page_display_size(const Dictionary& page, const Document& doc) {
    const geom::Rect box = page_crop_box(page, doc);
    const double u = page_user_unit(page, doc);
    Size size{box.width() * u, box.height() * u};
    const int rotation = page_rotation(page, doc);
    if (rotation == 90 || rotation == 270) std::swap(size.width, size.height);
    return size;
}

cos::CosResult<PageContent> load_page_content(const Document& doc, const Dictionary& page) {
    std::vector<base::ByteVec> streams;
    // The joined bytes stay within the decode limit too, however often an array
    // names the same stream.
    const std::uint64_t limit = std::min(doc.decode_limit(), cos::kMaxDecodeLimit);
    std::uint64_t total = 0;
    auto add = [&](const Object& element) -> cos::CosResult<void> {
        const cos::ObjectRef resolved = doc.resolve(element);
        const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream) return {};
        const auto over_limit = [&] {
            return std::unexpected(
                cos::CosError::decode("decoded output exceeds the limit of " + std::to_string(limit) + " bytes"));
        };
        auto data = stream->decoded_data_strict_limited(limit - total);
        if (!data) {
            // Only the joined size was too large when the stream decodes on its own.
            if (total > 0 && stream->decoded_data_strict_limited(limit)) return over_limit();
            return std::unexpected(data.error());
        }
        total += data->size() + 1;
        if (total > limit) return over_limit();
        streams.push_back(std::move(*data));
        return {};
    };
    if (const Object* contents = page.get("Contents")) {
        const cos::ObjectRef resolved = doc.resolve(*contents);
        if (const cos::Array* array = resolved ? resolved->as_array() : nullptr) {
            for (const Object& element : *array)
                if (auto r = add(element); !r) return std::unexpected(r.error());
        } else if (resolved) {
            if (auto r = add(*resolved); !r) return std::unexpected(r.error());
        }
    }
    return join_lines_with_offsets(std::span<const base::ByteVec>(streams));
}

}  // namespace zantorel::content
