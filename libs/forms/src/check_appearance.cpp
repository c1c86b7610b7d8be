// The on and off faces of check boxes and radio buttons: the mark of the widget's
// check style drawn as vector paths over its background and border.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "writes.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/look.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zantorel::forms {

namespace {

std::string n(double value) { return format_content_number(value); }

struct Point {
    double x = 0;
    double y = 0;
};

std::string point(const Point& p) { return n(p.x) + " " + n(p.y); }

// The face: its centre and the size the marks scale with.
struct MarkFrame {
    double cx = 0;
    double cy = 0;
    double m = 1;   // the smaller side of the widget
    double lw = 1;  // the stroke width of line marks
};

std::string filled_polygon(const std::vector<Point>& points) {
    std::string out = "0 g\n";
    for (std::size_t i = 0; i < points.size(); ++i) out += point(points[i]) + (i == 0 ? " m " : " l ");
    return out + "h f\n";
}

std::string check_mark(const MarkFrame& f) {
    return "0 G\n" + n(f.lw) + " w 1 J 1 j\n" + point({f.cx - 0.28 * f.m, f.cy}) + " m " +
           point({f.cx - 0.08 * f.m, f.cy - 0.22 * f.m}) + " l " + point({f.cx + 0.3 * f.m, f.cy + 0.25 * f.m}) +
           " l S\n";
}

std::string circle_mark(const MarkFrame& f) {
    const double r = 0.25 * f.m, k = 0.5523 * r;
    const double cx = f.cx, cy = f.cy;
    const auto curve = [](Point a, Point b, Point c) { return " " + point(a) + " " + point(b) + " " + point(c) + " c"; };
    return "0 g\n" + point({cx + r, cy}) + " m" + curve({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}) +
           curve({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}) +
           curve({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}) +
           curve({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}) + " f\n";
}

std::string cross_mark(const MarkFrame& f) {
    const double r = 0.25 * f.m;
    return "0 G\n" + n(f.lw) + " w 1 J\n" + point({f.cx - r, f.cy - r}) + " m " + point({f.cx + r, f.cy + r}) +
           " l S\n" + point({f.cx - r, f.cy + r}) + " m " + point({f.cx + r, f.cy - r}) + " l S\n";
}

std::string diamond_mark(const MarkFrame& f) {
    const double a = 0.3 * f.m;
    return filled_polygon({{f.cx, f.cy + a}, {f.cx + a, f.cy}, {f.cx, f.cy - a}, {f.cx - a, f.cy}});
}

std::string square_mark(const MarkFrame& f) {
    const double a = 0.22 * f.m;
    return "0 g\n" + n(f.cx - a) + " " + n(f.cy - a) + " " + n(2 * a) + " " + n(2 * a) + " re f\n";
}

std::string star_mark(const MarkFrame& f) {
    std::vector<Point> points;
    const double outer = 0.32 * f.m;
    for (int i = 0; i < 10; ++i) {
        const double angle = i * std::numbers::pi / 5 + std::numbers::pi / 2;
        const double radius = i % 2 == 0 ? outer : 0.382 * outer;
        points.push_back({f.cx + radius * std::cos(angle), f.cy + radius * std::sin(angle)});
    }
    return filled_polygon(points);
}

std::string mark_content(CheckStyle style, const MarkFrame& frame) {
    switch (style) {
        case CheckStyle::Check: return check_mark(frame);
        case CheckStyle::Circle: return circle_mark(frame);
        case CheckStyle::Cross: return cross_mark(frame);
        case CheckStyle::Diamond: return diamond_mark(frame);
        case CheckStyle::Square: return square_mark(frame);
        case CheckStyle::Star: return star_mark(frame);
    }
    return check_mark(frame);
}

// A form XObject of the box without resources, stored; the reference to it.
FormResult<cos::Object> store_form_xobject(cos::Document& document, const AppearanceBox& box,
                                           std::string_view content) {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Form"));
    set_box_entries(dict, box);
    return detail::add_new_reference(document,
                                     cos::Object::stream(cos::Stream::new_flate(std::move(dict), base::as_bytes(content))));
}

}  // namespace

FormResult<cos::Dictionary> build_checkable_appearances(cos::Document& document, const FieldWidget& widget,
                                                         FieldKind kind, std::string_view on_state) {
    const cos::Dictionary widget_dict = detail::dictionary_of(document, widget.id);
    const AppearanceBox box = widget_box(widget.rect, widget_rotation(document, widget_dict));
    const std::string frame = build_border_and_background(document, widget_dict, box.width, box.height).content;
    MarkFrame mark;
    mark.m = std::min(box.width, box.height);  // the widget's sides, turned or not
    mark.cx = box.width / 2;
    mark.cy = box.height / 2;
    mark.lw = std::max(0.1 * mark.m, 1.0);

    const CheckStyle style = widget_check_style(document, widget_dict, kind);
    FormResult<cos::Object> on = store_form_xobject(document, box, frame + mark_content(style, mark));
    if (!on) return std::unexpected(on.error());
    FormResult<cos::Object> off = store_form_xobject(document, box, frame);
    if (!off) return std::unexpected(off.error());
    cos::Dictionary normal;
    normal.set(decode_name_escapes(on_state), std::move(*on));
    normal.set("Off", std::move(*off));
    cos::Dictionary appearance;
    appearance.set("N", cos::Object::from_dictionary(std::move(normal)));
    return appearance;
}

}  // namespace zantorel::forms
