// The effective resolution of every image the pages draw: the content of each page
// and of the Forms it draws is walked with the current transformation matrix.
#include <cmath>
#include <limits>

#include "zantorel/content/content.hpp"
#include "zantorel/optimize/images.hpp"

namespace zantorel::optimize {

namespace {

// Nodes looked at when the page's resources are inherited, the page included.
constexpr int kMaxParentChain = 64;

std::optional<geom::Matrix> matrix_from_operands(const std::vector<cos::Object>& values) {
    if (values.size() != 6) return std::nullopt;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const auto kind = values[i].kind();
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        v[i] = *values[i].as_f64();
    }
    return geom::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

cos::Dictionary page_resources(const cos::Document& doc, const cos::Dictionary& page) {
    const cos::Dictionary* node = &page;
    cos::ObjectRef holder;
    for (int looked = 0; looked < kMaxParentChain; ++looked) {
        if (const cos::Object* resources = node->get("Resources")) {
            auto resolved = doc.resolve(*resources);
            if (const auto* dict = resolved->as_dictionary()) return *dict;
            return {};
        }
        const auto parent = node->get_reference("Parent");
        if (!parent) return {};
        holder = doc.get_object(parent->number);
        node = holder->as_dictionary();
        if (!node) return {};
    }
    return {};
}

base::ByteVec content_bytes(const cos::Document& doc, const cos::Object& contents) {
    auto resolved = doc.resolve(contents);
    if (const auto* stream = resolved->as_stream()) {
        auto data = stream->decoded_data();
        return data ? std::move(*data) : base::ByteVec{};
    }
    base::ByteVec joined;
    if (const auto* parts = resolved->as_array()) {
        for (const auto& part : *parts) {
            auto piece = doc.resolve(part);
            const auto* stream = piece->as_stream();
            if (!stream) continue;
            if (auto data = stream->decoded_data()) joined.insert(joined.end(), data->begin(), data->end());
            joined.push_back(base::Byte{'\n'});
        }
    }
    return joined;
}

void measure_placement(const cos::Dictionary& image, cos::ObjectId id, const geom::Matrix& m, Resolutions& result) {
    const auto width = image.get_integer("Width").value_or(0);
    const auto height = image.get_integer("Height").value_or(0);
    if (width <= 0 || height <= 0) return;
    const double sx = std::hypot(m.a, m.b);
    const double sy = std::hypot(m.c, m.d);
    if (!(sx > 0.000001) || !(sy > 0.000001)) return;
    const double ppi = std::min(static_cast<double>(width) / (sx / 72.0), static_cast<double>(height) / (sy / 72.0));
    auto [at, inserted] = result.try_emplace(id, std::numeric_limits<double>::infinity());
    at->second = std::min(at->second, ppi);
}

}  // namespace

std::optional<cos::Dictionary> clone_object_dictionary(const cos::ObjectRef& object) {
    if (!object) return std::nullopt;
    if (const auto* dict = object->as_dictionary()) return *dict;
    return std::nullopt;
}

std::optional<geom::Matrix> matrix_from_object(const cos::ObjectRef& object) {
    if (!object) return std::nullopt;
    const auto* values = object->as_array();
    if (!values) return std::nullopt;
    return matrix_from_operands(*values);
}

void scan_content_placements(const cos::Document& doc, base::ByteView content, const cos::Dictionary& resources,
                             const geom::Matrix& matrix, int depth, VisitedForms& visited, Resolutions& result) {
    if (depth > kMaxFormDepth) return;
    cos::Dictionary xobjects;
    if (const cos::Object* entry = resources.get("XObject"))
        xobjects = clone_object_dictionary(doc.resolve(*entry)).value_or(cos::Dictionary{});
    std::vector<geom::Matrix> stack{matrix};
    const auto parsed = content::parse_content(content);
    for (const auto& op : parsed.operations) {
        if (op.is("q")) {
            stack.push_back(stack.back());
        } else if (op.is("Q")) {
            if (stack.size() > 1) stack.pop_back();
        } else if (op.is("cm")) {
            if (auto m = matrix_from_operands(op.operands)) stack.back() = geom::Matrix::multiply(*m, stack.back());
        } else if (op.is("Do")) {
            const auto name = op.name_operand(0);
            if (!name) continue;
            const cos::Object* value = xobjects.get(*name);
            if (!value) continue;
            const auto id = value->as_reference();
            if (!id) continue;
            auto object = doc.get_object(id->number);
            const auto* stream = object->as_stream();
            if (!stream) continue;
            const auto subtype = stream->dict.get_name("Subtype");
            if (subtype == "Image") {
                measure_placement(stream->dict, *id, stack.back(), result);
            } else if (subtype == "Form") {
                const bool met_before = !visited.insert(*id).second;
                if (met_before && depth >= kRepeatFormDepth) continue;
                geom::Matrix form_matrix = geom::Matrix::identity();
                if (const cos::Object* m = stream->dict.get("Matrix"))
                    form_matrix = matrix_from_object(doc.resolve(*m)).value_or(geom::Matrix::identity());
                std::optional<cos::Dictionary> form_resources;
                if (const cos::Object* r = stream->dict.get("Resources"))
                    form_resources = clone_object_dictionary(doc.resolve(*r));
                auto data = stream->decoded_data();
                const base::ByteVec bytes = data ? std::move(*data) : base::ByteVec{};
                scan_content_placements(doc, bytes, form_resources ? *form_resources : resources,
                                        geom::Matrix::multiply(form_matrix, stack.back()), depth + 1, visited,
                                        result);
            }
        }
    }
}

Resolutions measure_image_resolutions(const cos::Document& doc, const std::vector<cos::ObjectId>& pages) {
    Resolutions result;
    VisitedForms visited;
    for (const auto& page_id : pages) {
        auto object = doc.get_object(page_id.number);
        const auto* page = object->as_dictionary();
        if (!page) continue;
        const cos::Object* contents = page->get("Contents");
        if (!contents) continue;
        const auto resources = page_resources(doc, *page);
        const auto bytes = content_bytes(doc, *contents);
        scan_content_placements(doc, bytes, resources, geom::Matrix::identity(), 0, visited, result);
    }
    return result;
}

}  // namespace zantorel::optimize
