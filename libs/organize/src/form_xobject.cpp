#include "zantorel/organize/form_xobject.hpp"

#include <cmath>

#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/merge.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

Object reals(std::initializer_list<double> values) {
    Array out;
    for (double v : values) out.push_back(Object::real(v == 0 ? 0.0 : v));
    return Object::array(std::move(out));
}

// The form's matrix: the visible box moved to the origin and turned upright.
Object form_matrix(std::int64_t rotation, const geom::Rect& box) {
    switch (rotation) {
        case 90: return reals({0, -1, 1, 0, -box.y0, box.x1});
        case 180: return reals({-1, 0, 0, -1, box.x1, box.y1});
        case 270: return reals({0, 1, -1, 0, box.y1, -box.x0});
        default: return reals({1, 0, 0, 1, -box.x0, -box.y0});
    }
}

// The page's content streams decoded and joined, each followed by a line feed.
OrganizeResult<base::ByteVec> page_content(const Document& source, const Dictionary& page, std::uint64_t index) {
    base::ByteVec out;
    const Object* contents = page.get("Contents");
    if (!contents) return out;
    const cos::ObjectRef resolved = source.resolve(*contents);
    std::vector<Object> elements;
    if (const Array* array = resolved->as_array()) elements = *array;
    else elements.push_back(*contents);
    for (const Object& element : elements) {
        const cos::ObjectRef object = source.resolve(element);
        const cos::Stream* stream = object->as_stream();
        if (!stream) continue;
        auto decoded = stream->decoded_data_strict();
        if (!decoded)
            return std::unexpected(OrganizeError::message_text("page " + std::to_string(index + 1) +
                                                               " content: " + decoded.error().message()));
        out.insert(out.end(), decoded->begin(), decoded->end());
        out.push_back('\n');
    }
    return out;
}

}  // namespace

std::optional<geom::Rect> read_page_box(const Dictionary& dict, const Document& doc, std::string_view key) {
    const Object* value = dict.get(key);
    const auto n = value ? box_numbers(doc, *value) : std::nullopt;
    if (!n) return std::nullopt;
    return geom::Rect{std::fmin((*n)[0], (*n)[2]), std::fmin((*n)[1], (*n)[3]), std::fmax((*n)[0], (*n)[2]),
                      std::fmax((*n)[1], (*n)[3])};
}

OrganizeResult<ImportedForm> page_as_form_xobject(Document& dest, const Document& source, std::uint64_t index) {
    auto pages = walk_page_tree(source);
    if (!pages) return std::unexpected(pages.error());
    if (index >= pages->size()) return std::unexpected(OrganizeError::page_missing(index));
    const PageEntry& entry = (*pages)[index];
    const cos::ObjectRef page_object = source.get_object(entry.id.number);
    const Dictionary empty;
    const Dictionary& page = page_object->as_dictionary() ? *page_object->as_dictionary() : empty;

    geom::Rect box{0, 0, 612, 792};
    if (auto crop = read_page_box(entry.attributes, source, "CropBox")) box = *crop;
    else if (auto media = read_page_box(entry.attributes, source, "MediaBox")) box = *media;
    std::int64_t rotation = 0;
    if (const Object* rotate = entry.attributes.get("Rotate"))
        if (auto value = source.resolve(*rotate)->as_integer()) rotation = normalize_rotation(*value);

    auto content = page_content(source, page, index);
    if (!content) return std::unexpected(content.error());

    CopyContext ctx(source);
    Object resources = Object::from_dictionary(Dictionary());
    if (const Object* value = entry.attributes.get("Resources")) resources = copy_object(ctx, dest, *value);
    if (ctx.numbers_exhausted) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto merged = merge_optional_content(dest, source, ctx.copied_layers); !merged)
        return std::unexpected(merged.error());

    Dictionary form;
    form.append_unchecked("Type", Object::name("XObject"));
    form.append_unchecked("Subtype", Object::name("Form"));
    form.append_unchecked("BBox", reals({box.x0, box.y0, box.x1, box.y1}));
    form.append_unchecked("Matrix", form_matrix(rotation, box));
    form.append_unchecked("Resources", std::move(resources));
    const std::optional<ObjectId> id =
        dest.add_object(Object::stream(cos::Stream::new_flate(std::move(form), base::ByteView(*content))));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    const double w = box.x1 - box.x0;
    const double h = box.y1 - box.y0;
    const bool turned = rotation == 90 || rotation == 270;
    return ImportedForm{*id, turned ? h : w, turned ? w : h};
}

}  // namespace zantorel::organize
