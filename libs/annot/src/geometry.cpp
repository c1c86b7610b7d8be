#include "zantorel/annot/geometry.hpp"

#include <cmath>

#include "zantorel/annot/drawing.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

BoundingBox extend_bbox(BoundingBox box, Point p) {
    if (!box) return Rect{p.x, p.y, p.x, p.y};
    return Rect{std::fmin(box->x0, p.x), std::fmin(box->y0, p.y), std::fmax(box->x1, p.x), std::fmax(box->y1, p.y)};
}

BoundingBox bbox_of_points(BoundingBox box, std::span<const Point> points) {
    for (const Point& p : points) box = extend_bbox(box, p);
    return box;
}

BoundingBox bbox_of_point_groups(BoundingBox box, std::span<const Point> first, std::span<const PointList> groups,
                                 std::span<const Point> last) {
    box = bbox_of_points(box, first);
    for (const PointList& group : groups) box = bbox_of_points(box, group);
    return bbox_of_points(box, last);
}

BoundingBox bbox_of_quads(BoundingBox box, std::span<const Quad> quads) {
    for (const Quad& q : quads)
        for (std::size_t i = 0; i < 8; i += 2) box = extend_bbox(box, {q[i], q[i + 1]});
    return box;
}

BoundingBox bbox_of_smoothed_strokes(BoundingBox box, std::span<const PointList> strokes) {
    for (const PointList& stroke : strokes) {
        if (stroke.size() <= 2) continue;
        for (const CubicSegment& s : smooth_stroke_curves(stroke)) {
            box = extend_bbox(box, s.c1);
            box = extend_bbox(box, s.c2);
        }
    }
    return box;
}

BoundingBox bbox_of_line_ends(BoundingBox box, std::span<const Point> ends, std::size_t start) {
    if (start >= ends.size()) return box;
    return bbox_of_points(box, ends.subspan(start));
}

Point map_point_between_rects(Point p, const Rect& from, const Rect& to) {
    const double x = from.x0 < from.x1 ? to.x0 + (to.x1 - to.x0) * (p.x - from.x0) / (from.x1 - from.x0)
                                       : (to.x0 + to.x1) / 2;
    const double y = from.y0 < from.y1 ? to.y0 + (to.y1 - to.y0) * (p.y - from.y0) / (from.y1 - from.y0)
                                       : (to.y0 + to.y1) / 2;
    return {x, y};
}

std::vector<PointList> map_strokes_between_rects(std::span<const PointList> strokes, const Rect& from, const Rect& to) {
    std::vector<PointList> mapped;
    mapped.reserve(strokes.size());
    for (const PointList& stroke : strokes) {
        PointList& out = mapped.emplace_back();
        out.reserve(stroke.size());
        for (const Point& p : stroke) out.push_back(map_point_between_rects(p, from, to));
    }
    return mapped;
}

std::vector<PointList> read_ink_strokes(const cos::Document& doc, const cos::Array& ink_list) {
    std::vector<PointList> strokes;
    strokes.reserve(ink_list.size());
    for (const cos::Object& element : ink_list) {
        PointList& stroke = strokes.emplace_back();
        const cos::ObjectRef resolved = doc.resolve(element);
        const cos::Array* numbers = resolved->as_array();
        if (!numbers) continue;
        std::vector<double> values;
        values.reserve(numbers->size());
        for (const cos::Object& n : *numbers)
            if (const auto v = doc.resolve(n)->as_f64()) values.push_back(*v);
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) stroke.push_back({values[i], values[i + 1]});
    }
    return strokes;
}

double widest_line_width(std::string_view text, double size, double start) {
    double widest = start;
    if (text.empty()) return widest;
    std::vector<std::string_view> lines = base::split_at_any(text, "\n");
    if (lines.back().empty()) lines.pop_back();  // a final LF adds no line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const bool ended_by_line_feed = i + 1 < lines.size() || text.ends_with('\n');
        if (ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
        const double w = fonts::helvetica_text_width(line, size);
        if (w > widest) widest = w;  // NaN widths are passed over
    }
    return widest;
}

}  // namespace zantorel::annot
