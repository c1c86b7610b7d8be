// Page viewports, the scale at a point, and view points.
#include "zantorel/measure/viewports.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/messages.hpp"

namespace zantorel::measure {

namespace {

constexpr std::uint8_t kDefaultPrecision = 2;

std::unexpected<MeasureError> refuse(std::string_view text) {
    return std::unexpected(MeasureError::message_text(std::string(text)));
}

// BBox of a viewport: four numbers (the array and each element resolved), all finite.
std::optional<std::array<double, 4>> viewport_box(const cos::Document& doc, const cos::Dictionary& viewport) {
    const cos::Object* entry = viewport.get("BBox");
    if (!entry) return std::nullopt;
    const cos::ObjectRef value = doc.resolve(*entry);
    const cos::Array* numbers = value->as_array();
    if (!numbers || numbers->size() != 4) return std::nullopt;
    std::array<double, 4> box{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = doc.resolve((*numbers)[i])->as_f64();
        if (!v || !std::isfinite(*v)) return std::nullopt;
        box[i] = *v;
    }
    return box;
}

bool box_holds(const std::array<double, 4>& b, Point p) noexcept {
    return std::min(b[0], b[2]) <= p.x && p.x <= std::max(b[0], b[2]) && std::min(b[1], b[3]) <= p.y &&
           p.y <= std::max(b[1], b[3]);
}

// The page's viewports copied; none without VP.
MeasureResult<cos::Array> current_viewports(const cos::Document& doc, const cos::Dictionary& page) {
    const cos::Object* vp = page.get("VP");
    if (!vp) return cos::Array{};
    const cos::ObjectRef value = doc.resolve(*vp);
    const cos::Array* viewports = value->as_array();
    if (!viewports) return refuse(messages::kInvalidViewports);
    return *viewports;
}

cos::Object reals(std::initializer_list<double> values) {
    cos::Array array;
    for (const double v : values) array.push_back(cos::Object::real(v));
    return cos::Object::array(std::move(array));
}

}  // namespace

MeasureResult<content::PageRef> measurement_page(const cos::Document& doc, std::size_t page) {
    auto found = content::page_at(doc, page);
    if (!found) return refuse(messages::kNoPage);
    return std::move(*found);
}

MeasureResult<MeasureScale> scale_at_point(const cos::Document& doc, std::size_t page, Point point,
                                           double default_factor, std::string_view default_unit) {
    if (!point_ok(point)) return refuse(messages::kGeometry);
    auto page_ref = measurement_page(doc, page);
    if (!page_ref) return std::unexpected(page_ref.error());
    auto viewports = current_viewports(doc, page_ref->dict);
    if (!viewports) return std::unexpected(viewports.error());
    for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
        const cos::ObjectRef entry = doc.resolve(*it);
        const cos::Dictionary* viewport = entry->as_dictionary();
        if (!viewport) continue;
        const auto box = viewport_box(doc, *viewport);
        if (!box || !box_holds(*box, point)) continue;
        const cos::Object* measure = viewport->get("Measure");
        if (!measure) return refuse(messages::kViewportNoScale);
        return read_measure_dictionary(doc, *measure);
    }
    const double user_unit = content::page_user_unit(page_ref->dict, doc);
    return scale_from_factor(user_unit * default_factor, default_unit, kDefaultPrecision);
}

MeasureResult<void> add_viewport(cos::Document& doc, const NewViewport& request) {
    const geom::Rect& r = request.rect;
    if (!coordinate_ok(r.x0) || !coordinate_ok(r.y0) || !coordinate_ok(r.x1) || !coordinate_ok(r.y1))
        return refuse(messages::kGeometry);
    if (request.name.size() > kMaxViewportNameBytes || r.x0 >= r.x1 || r.y0 >= r.y1)
        return refuse(messages::kViewportRequest);
    auto page_ref = measurement_page(doc, request.page);
    if (!page_ref) return std::unexpected(page_ref.error());
    auto viewports = current_viewports(doc, page_ref->dict);
    if (!viewports) return std::unexpected(viewports.error());
    if (viewports->size() >= kMaxViewports) return refuse(messages::kTooManyViewports);
    auto measure = write_measure_dictionary(request.scale);
    if (!measure) return std::unexpected(measure.error());
    cos::Dictionary viewport;
    viewport.set("Type", cos::Object::name("Viewport"));
    viewport.set("BBox", reals({r.x0, r.y0, r.x1, r.y1}));
    viewport.set("Name", cos::Object::string(cos::encode_text_string(request.name)));
    viewport.set("Measure", cos::Object::from_dictionary(std::move(*measure)));
    viewports->push_back(cos::Object::from_dictionary(std::move(viewport)));

    // A VP that references its array has that array replaced; the page stays as it is.
    if (const auto target = page_ref->dict.get_reference("VP")) {
        doc.set_object(target->number, target->generation, cos::Object::array(std::move(*viewports)));
        return {};
    }
    const cos::ObjectId id = page_ref->id;
    const cos::ObjectRef page_object = doc.get_object(id.number);
    cos::Object updated = *page_object;
    cos::Dictionary* page_dict = updated.as_dictionary_mut();
    if (!page_dict) return std::unexpected(MeasureError::from_cos(cos::CosError::not_dictionary(id)));
    page_dict->set("VP", cos::Object::array(std::move(*viewports)));
    doc.set_object(id.number, id.generation, std::move(updated));
    return {};
}

MeasureResult<Point> page_to_view_point(const cos::Document& doc, std::size_t page, Point point) {
    if (!point_ok(point)) return refuse(messages::kGeometry);
    auto page_ref = measurement_page(doc, page);
    if (!page_ref) return std::unexpected(page_ref.error());
    const double height = content::page_display_size(page_ref->dict, doc).height;
    const auto inverse = content::page_upright_matrix(page_ref->dict, doc).inverse();
    if (!inverse) return refuse(messages::kInvalidTransform);
    const Point upright = inverse->transform_point(point);
    return Point{upright.x, height - upright.y};
}

MeasureResult<Point> view_to_page_point(const cos::Document& doc, std::size_t page, Point view_point) {
    if (!point_ok(view_point)) return refuse(messages::kGeometry);
    auto page_ref = measurement_page(doc, page);
    if (!page_ref) return std::unexpected(page_ref.error());
    const double height = content::page_display_size(page_ref->dict, doc).height;
    const Point result =
        content::page_upright_matrix(page_ref->dict, doc).transform_point(view_point.x, height - view_point.y);
    if (!point_ok(result)) return refuse(messages::kGeometry);
    return result;
}

}  // namespace zantorel::measure
