// A page's content read leniently, marked-content bounds and a page's annotations.
#include "zantorel/a11y/content.hpp"

#include <algorithm>
#include <cmath>

#include "common.hpp"
#include "zantorel/content/content.hpp"

namespace zantorel::a11y {

namespace {

using content::Operation;
using geom::Matrix;
using geom::Rect;

void append_decoded(const cos::Document& document, const cos::Stream& stream, base::ByteVec& out) {
    auto decoded = stream.decoded_data_limited(document.decode_limit());
    if (decoded) out.insert(out.end(), decoded->begin(), decoded->end());
}

// The union of rectangles, each coordinate taken past NaN values.
void take_in(std::optional<Rect>& total, const Rect& box) {
    if (!total) {
        total = box;
        return;
    }
    total->x0 = std::fmin(total->x0, box.x0);
    total->y0 = std::fmin(total->y0, box.y0);
    total->x1 = std::fmax(total->x1, box.x1);
    total->y1 = std::fmax(total->y1, box.y1);
}

std::optional<Rect> box_of_points(const std::vector<geom::Point>& points) {
    if (points.empty()) return std::nullopt;
    Rect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const geom::Point& p : points) {
        box.x0 = std::fmin(box.x0, p.x);
        box.y0 = std::fmin(box.y0, p.y);
        box.x1 = std::fmax(box.x1, p.x);
        box.y1 = std::fmax(box.y1, p.y);
    }
    return box;
}

constexpr Rect kUnitSquare{0, 0, 1, 1};

bool is_path_painting(const Operation& op) {
    for (std::string_view k : {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"})
        if (op.op == k) return true;
    return false;
}

// Exactly `n` numbers of an array (each element resolved), else none.
std::optional<std::vector<double>> number_array(const cos::Document& document, const cos::Object* value,
                                                std::size_t n) {
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*value);
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array || array->size() != n) return std::nullopt;
    std::vector<double> numbers;
    for (const cos::Object& element : *array) {
        const std::optional<double> x = document.resolve(element)->as_f64();
        if (!x) return std::nullopt;
        numbers.push_back(*x);
    }
    return numbers;
}

// What a drawn XObject covers under the CTM: a form its BBox, anything else the unit square.
std::optional<Rect> xobject_box(const cos::Document& document, const cos::Dictionary& xobjects,
                                std::string_view name, const Matrix& ctm) {
    const cos::Object* entry = xobjects.get(name);
    const std::optional<cos::ObjectId> id = entry ? entry->as_reference() : std::nullopt;
    if (!id) return std::nullopt;
    const cos::ObjectRef object = document.get_object(id->number);
    const cos::Stream* stream = object->as_stream();
    if (!stream || stream->dict.get_name("Subtype") != "Form") return kUnitSquare.transform(ctm);
    const auto bbox = number_array(document, stream->dict.get("BBox"), 4);
    if (!bbox) return std::nullopt;
    Matrix form;
    if (const auto m = number_array(document, stream->dict.get("Matrix"), 6))
        form = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
    return Rect::from_corners((*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]).transform(Matrix::multiply(form, ctm));
}

}  // namespace

base::ByteVec page_content_bytes(const cos::Document& document, const content::PageRef& page) {
    base::ByteVec out;
    const cos::Object* contents = page.dict.get("Contents");
    if (!contents) return out;
    const cos::ObjectRef resolved = document.resolve(*contents);
    if (const cos::Stream* stream = resolved->as_stream()) {
        append_decoded(document, *stream, out);
    } else if (const cos::Array* array = resolved->as_array()) {
        for (const cos::Object& element : *array) {
            const cos::ObjectRef part = document.resolve(element);
            const cos::Stream* stream_part = part->as_stream();
            if (!stream_part) continue;
            append_decoded(document, *stream_part, out);
            out.push_back('\n');
        }
    }
    return out;
}

namespace {

// Walks what the page paints inside marked content: `paint` gets each painted box in the
// page's default user space with the MCIDs of the marks open around it (innermost last).
// Text adds nothing; a form adds its transformed BBox.
template <class Paint>
void walk_marked_paint(const cos::Document& document, const content::PageRef& page, Paint paint) {
    const cos::Dictionary resources = detail::resolved_subdictionary(document, page.dict, "Resources");
    const cos::Dictionary xobjects = detail::resolved_subdictionary(document, resources, "XObject");
    const content::ParsedContent parsed = content::parse_content(base::ByteView(page_content_bytes(document, page)));

    std::vector<Matrix> matrices{Matrix::identity()};
    std::vector<std::optional<std::int64_t>> marks;  // each open mark's MCID, if any
    std::vector<std::int64_t> open_mcids;            // those of `marks` that have one
    std::vector<geom::Point> points;
    const auto add_point = [&](double x, double y) { points.push_back(matrices.back().transform_point(x, y)); };

    for (const Operation& op : parsed.operations) {
        const std::string& k = op.op;
        const bool marked = !open_mcids.empty();
        if (k == "BDC") {
            std::optional<std::int64_t> mcid;
            if (op.operands.size() >= 2) mcid = detail::direct_mcid(op.operands[1]);
            marks.push_back(mcid);
            if (mcid) open_mcids.push_back(*mcid);
        } else if (k == "BMC") {
            marks.push_back(std::nullopt);
        } else if (k == "EMC") {
            if (!marks.empty()) {
                if (marks.back()) open_mcids.pop_back();
                marks.pop_back();
            }
        } else if (k == "q") {
            matrices.push_back(matrices.back());
        } else if (k == "Q") {
            if (matrices.size() > 1) matrices.pop_back();
        } else if (k == "cm") {
            if (const auto m = content::matrix_from_operands(op.operands))
                matrices.back() = Matrix::multiply(*m, matrices.back());
        } else if (k == "m" || k == "l") {
            if (const auto p = content::read_point_operands(op)) add_point((*p)[0], (*p)[1]);
        } else if (k == "c") {
            if (const auto p = content::read_matrix_operands(op)) add_point((*p)[4], (*p)[5]);
        } else if (k == "re") {
            if (const auto r = content::read_rect_operands(op)) {
                const Rect box = Rect{(*r)[0], (*r)[1], (*r)[0] + (*r)[2], (*r)[1] + (*r)[3]}.transform(matrices.back());
                points.push_back({box.x0, box.y0});
                points.push_back({box.x1, box.y1});
            }
        } else if (is_path_painting(op)) {
            if (marked && k != "n")
                if (const auto box = box_of_points(points)) paint(*box, open_mcids);
            points.clear();
        } else if (k == "BI") {
            if (marked) paint(kUnitSquare.transform(matrices.back()), open_mcids);
        } else if (k == "Do") {
            if (!marked) continue;
            if (const auto name = op.name_operand(0))
                if (const auto box = xobject_box(document, xobjects, *name, matrices.back())) paint(*box, open_mcids);
        }
    }
}

}  // namespace

std::optional<Rect> marked_content_bounds(const cos::Document& document, const content::PageRef& page,
                                          const McidSet& mcids) {
    std::optional<Rect> total;
    walk_marked_paint(document, page, [&](const Rect& box, const std::vector<std::int64_t>& open) {
        if (std::ranges::any_of(open, [&](std::int64_t mcid) { return mcids.contains(mcid); })) take_in(total, box);
    });
    return total;
}

std::unordered_map<std::int64_t, Rect> marked_content_bounds_by_mcid(const cos::Document& document,
                                                                     const content::PageRef& page) {
    std::unordered_map<std::int64_t, std::optional<Rect>> found;
    walk_marked_paint(document, page, [&](const Rect& box, const std::vector<std::int64_t>& open) {
        for (std::int64_t mcid : open) take_in(found[mcid], box);
    });
    std::unordered_map<std::int64_t, Rect> out;
    for (const auto& [mcid, box] : found)
        if (box) out.emplace(mcid, *box);
    return out;
}

std::optional<Rect> bounds_of_mcids(const std::unordered_map<std::int64_t, Rect>& page_bounds, const McidSet& mcids) {
    std::optional<Rect> total;
    for (std::int64_t mcid : mcids)
        if (const auto found = page_bounds.find(mcid); found != page_bounds.end()) take_in(total, found->second);
    return total;
}

std::vector<std::pair<cos::ObjectId, cos::Dictionary>> page_annotations(const cos::Document& document,
                                                                        const content::PageRef& page) {
    std::vector<std::pair<cos::ObjectId, cos::Dictionary>> out;
    const cos::Object* annots = page.dict.get("Annots");
    if (!annots) return out;
    const cos::ObjectRef resolved = document.resolve(*annots);
    const cos::Array* array = resolved->as_array();
    if (!array) return out;
    for (const cos::Object& element : *array) {
        const std::optional<cos::ObjectId> id = element.as_reference();
        if (!id) continue;
        const cos::ObjectRef object = document.get_object(id->number);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict || dict->get_name("Subtype") == "Popup") continue;
        out.emplace_back(*id, *dict);
    }
    return out;
}

cos::Dictionary resource_subdictionary(const cos::Document& document, const cos::Dictionary& resources,
                                       std::string_view key) {
    return detail::resolved_subdictionary(document, resources, key);
}

}  // namespace zantorel::a11y
