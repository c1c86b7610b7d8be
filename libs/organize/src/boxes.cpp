#include "zantorel/organize/boxes.hpp"

#include <algorithm>
#include <cmath>

#include "cos_names.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

namespace {

constexpr geom::Rect kLetter{0, 0, 612, 792};

geom::Rect intersect(const geom::Rect& box, const geom::Rect& media) {
    return {std::max(box.x0, media.x0), std::max(box.y0, media.y0), std::min(box.x1, media.x1),
            std::min(box.y1, media.y1)};
}

// The page's own value of a key, else the inherited one.
const Object* own_or_inherited(const Dictionary& page, const Dictionary& attributes, std::string_view key) {
    if (const Object* own = page.get(key)) return own;
    return attributes.get(key);
}

PageBoxes boxes_of(const Document& doc, const Dictionary& page, const Dictionary& attributes) {
    PageBoxes boxes;
    const Object* media = own_or_inherited(page, attributes, "MediaBox");
    boxes.media = (media ? parse_box_rect(doc, *media) : std::nullopt).value_or(kLetter);
    const Object* crop = own_or_inherited(page, attributes, "CropBox");
    const std::optional<geom::Rect> crop_rect = crop ? parse_box_rect(doc, *crop) : std::nullopt;
    boxes.crop = crop_rect ? intersect(*crop_rect, boxes.media) : boxes.media;
    auto own_box = [&](std::string_view key) {
        const Object* value = page.get(key);
        const std::optional<geom::Rect> rect = value ? parse_box_rect(doc, *value) : std::nullopt;
        return rect ? intersect(*rect, boxes.media) : boxes.crop;
    };
    boxes.bleed = own_box("BleedBox");
    boxes.trim = own_box("TrimBox");
    boxes.art = own_box("ArtBox");
    return boxes;
}

Object reals(const geom::Rect& r) {
    return Object::array({Object::real(r.x0), Object::real(r.y0), Object::real(r.x1), Object::real(r.y1)});
}

struct BoxPlan {
    ObjectId page;
    std::optional<geom::Rect> rect;  // none: remove
    bool inherited_key = false;
    geom::Rect media;
};

OrganizeError too_small(std::uint64_t index) {
    return OrganizeError::invalid_box("page " + std::to_string(index + 1) + " would be smaller than a point");
}

}  // namespace

std::string_view page_box_key(PageBoxKind kind) {
    switch (kind) {
        case PageBoxKind::MediaBox: return "MediaBox";
        case PageBoxKind::CropBox: return "CropBox";
        case PageBoxKind::BleedBox: return "BleedBox";
        case PageBoxKind::TrimBox: return "TrimBox";
        case PageBoxKind::ArtBox: return "ArtBox";
    }
    return "MediaBox";
}

std::optional<PageBoxKind> page_box_kind_from_mode(std::uint8_t mode) {
    if (mode > static_cast<std::uint8_t>(PageBoxKind::ArtBox)) return std::nullopt;
    return static_cast<PageBoxKind>(mode);
}

BoxChange box_change_from_selector(std::uint8_t selector, double a, double b, double c, double d) {
    if (selector == 0) return BoxRemove{};
    if (selector == 1) return BoxRect{a, b, c, d};
    return BoxMargins{a, b, c, d};
}

std::optional<std::array<double, 4>> box_numbers(const Document& doc, const Object& value) {
    const cos::ObjectRef resolved = doc.resolve(value);
    const Array* array = resolved->as_array();
    if (!array) return std::nullopt;
    std::array<double, 4> numbers{};
    std::size_t count = 0;
    for (const Object& element : *array)
        if (auto n = doc.resolve(element)->as_f64()) {
            if (count == 4) return std::nullopt;
            numbers[count++] = *n;
        }
    if (count != 4) return std::nullopt;
    return numbers;
}

std::optional<geom::Rect> parse_box_rect(const Document& doc, const Object& value) {
    const auto n = box_numbers(doc, value);
    if (!n || !std::all_of(n->begin(), n->end(), [](double v) { return std::isfinite(v); })) return std::nullopt;
    return geom::Rect::from_corners((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

OrganizeResult<std::vector<PageBoxes>> page_boxes(const Document& doc) {
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    std::vector<PageBoxes> out;
    out.reserve(pages->size());
    for (const PageEntry& page : *pages) {
        const cos::ObjectRef object = doc.get_object(page.id.number);
        const Dictionary empty;
        out.push_back(boxes_of(doc, object->as_dictionary() ? *object->as_dictionary() : empty, page.attributes));
    }
    return out;
}

OrganizeResult<void> set_page_boxes(Document& doc, std::span<const std::uint64_t> indexes, PageBoxKind kind,
                                    const BoxChange& change) {
    auto pages = walk_page_tree_for(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    auto boxes = page_boxes(doc);
    if (!boxes) return std::unexpected(boxes.error());
    if (kind == PageBoxKind::MediaBox && std::holds_alternative<BoxRemove>(change))
        return std::unexpected(OrganizeError::invalid_box("the media box can't be removed"));
    const std::string_view key = page_box_key(kind);
    std::vector<BoxPlan> plans;
    for (std::uint64_t index : indexes) {
        const geom::Rect media = (*boxes)[index].media;
        BoxPlan plan{(*pages)[index].id, std::nullopt, (*pages)[index].attributes.contains_key(key), media};
        if (const BoxRect* r = std::get_if<BoxRect>(&change)) {
            if (!std::isfinite(r->x0) || !std::isfinite(r->y0) || !std::isfinite(r->x1) || !std::isfinite(r->y1))
                return std::unexpected(OrganizeError::invalid_box("the rectangle is not a number"));
            geom::Rect rect = geom::Rect::from_corners(r->x0, r->y0, r->x1, r->y1);
            if (kind != PageBoxKind::MediaBox) rect = intersect(rect, media);
            plan.rect = rect;
        } else if (const BoxMargins* m = std::get_if<BoxMargins>(&change)) {
            for (double v : {m->left, m->bottom, m->right, m->top})
                if (!std::isfinite(v) || v < 0) return std::unexpected(OrganizeError::invalid_box("margins must be zero or more"));
            plan.rect = geom::Rect{media.x0 + m->left, media.y0 + m->bottom, media.x1 - m->right, media.y1 - m->top};
        }
        if (plan.rect && (plan.rect->x1 - plan.rect->x0 < 1 || plan.rect->y1 - plan.rect->y0 < 1))
            return std::unexpected(too_small(index));
        plans.push_back(plan);
    }
    for (const BoxPlan& plan : plans) {
        auto written = update_object_dictionary(doc, plan.page, [&](Dictionary& page) {
            if (plan.rect) page.set(std::string(key), reals(*plan.rect));
            else if (plan.inherited_key) page.set(std::string(key), reals(plan.media));
            else page.remove(key);
        });
        if (!written) return std::unexpected(written.error());
    }
    return {};
}

}  // namespace zantorel::organize
