// Comments drawn from their geometry: text markup, lines, squares and circles,
// polygons (also cloudy) and connected lines, freehand drawings, carets and
// redaction marks, with the measurement label of lines and polygons.
#include <algorithm>
#include <cmath>

#include "appearance/put.hpp"
#include "appearance/run.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot::detail {

namespace {

constexpr Rgb kLabelBlue{0, 0.47, 0.84};
constexpr Rgb kRedactRed{0.89, 0.13, 0.13};
constexpr std::size_t kMaxLabelChars = 256;
constexpr std::size_t kMaxSquiggleTeeth = 10'000;

// The four corners of quadrilateral i of QuadPoints.
struct Corners {
    Point p1, p2, p3, p4;
};
Corners corners(const std::vector<double>& q, std::size_t i) {
    const double* v = q.data() + 8 * i;
    return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
}

// QuadPoints when it holds whole quadrilaterals of finite numbers.
std::expected<std::vector<double>, NoAppearance> quad_points(const cos::Dictionary& dict) {
    auto q = number_array(dict, "QuadPoints");
    if (!q || q->size() < 8 || q->size() % 8 != 0) return refuse("QuadPoints holds no quadrilateral");
    if (!all_finite(*q)) return refuse("QuadPoints holds a non-finite number");
    return std::move(*q);
}

// Vertices when it holds more than three finite numbers, an even count.
std::optional<PointList> vertices(const cos::Dictionary& dict) {
    const auto v = number_array(dict, "Vertices");
    if (!v || v->size() <= 3 || v->size() % 2 != 0 || !all_finite(*v)) return std::nullopt;
    PointList points;
    points.reserve(v->size() / 2);
    for (std::size_t i = 0; i < v->size(); i += 2) points.push_back({(*v)[i], (*v)[i + 1]});
    return points;
}

// IC read as a fill; a non-finite one refuses the appearance.
std::expected<std::optional<Rgb>, NoAppearance> fill_colour(const cos::Dictionary& dict, std::optional<Rgb> fallback) {
    const std::optional<Rgb> fill = interior_colour(dict, fallback);
    if (fill && !is_finite(*fill)) return refuse("IC holds a non-finite number");
    return fill;
}

// Two line endings from LE: none when LE is not an array of exactly two names that
// are all line-ending names.
std::optional<std::vector<std::string>> two_endings(const cos::Dictionary& dict) {
    const cos::Array* le = dict.get_array("LE");
    if (!le) return std::nullopt;
    auto names = read_name_list(*le);
    if (!names || names->size() != 2 || !all_line_ending_names(*names)) return std::nullopt;
    return names;
}

// The painting operator of squares, circles and polygons.
std::string_view paint_op(bool has_colour, bool has_fill, double width) {
    if (has_colour && has_fill) return width > 0 ? "B\n" : "f\n";
    if (has_colour) return width > 0 ? "S\n" : "n\n";
    if (has_fill) return "f\n";
    return "n\n";
}

// The measured value centred on the rect, its baseline 12 below the top.
void measurement_label(AppearanceRun& run) {
    const auto text = text_value(run.dict, "ZTMeasureValue");
    if (!text) return;
    std::size_t chars = 0;
    base::for_each_utf8(*text, [&](char32_t) { ++chars; });
    if (chars > kMaxLabelChars) return;
    const double tw = fonts::helvetica_text_width(*text, 10);
    run.content += fill_colour_op(run.colour.value_or(kLabelBlue));
    put(run.content, "BT /Helv {} Tf {} {} Td {} Tj ET\n",
        {10, (run.rect.x0 + run.rect.x1 - tw) / 2, run.rect.y1 - 12, literal_win_ansi(*text)});
    run.add_helvetica();
}

void markup_highlight(std::string& out, const Rgb& colour, const Corners& c) {
    out += fill_colour_op(colour);
    put(out, "{} {} m {} {} l {} {} l {} {} l h f\n", {c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p4.x, c.p4.y, c.p3.x, c.p3.y});
}

void markup_line(std::string& out, const Rgb& colour, const Corners& c, double t, double h) {
    const Point s = c.p3 + (c.p1 - c.p3) * t;
    const Point e = c.p4 + (c.p2 - c.p4) * t;
    const double lw = std::min(std::max(0.07 * h, 0.5), 3.0);
    put(out, "{}{} w\n{} {} m {} {} l S\n", {stroke_colour_op(colour), lw, s.x, s.y, e.x, e.y});
}

void markup_squiggle(std::string& out, const Rgb& colour, const Corners& c, double h) {
    const Point b = c.p4 - c.p3;
    const Point u = h > 0 ? (c.p1 - c.p3) * (1 / h) : Point{0, 1};
    const double amplitude = std::max(0.06 * h, 0.75);
    const double step = std::max(0.25 * h, 1.5);
    const std::size_t n = clamped_count(std::ceil(std::hypot(b.x, b.y) / step), 1, kMaxSquiggleTeeth);
    const double lw = std::min(std::max(0.05 * h, 0.5), 2.0);
    put(out, "{}{} w 1 j\n", {stroke_colour_op(colour), lw});
    for (std::size_t i = 0; i <= n; ++i) {
        const double offset = i % 2 == 0 ? 2 * amplitude : 0;
        const Point q = c.p3 + b * (static_cast<double>(i) / static_cast<double>(n)) + u * offset;
        put(out, "{} {} {}\n", {q.x, q.y, i == 0 ? "m" : "l"});
    }
    out += "S\n";
}

}  // namespace

Drawn draw_text_markup(AppearanceRun& run) {
    const auto q = quad_points(run.dict);
    if (!q) return std::unexpected(q.error());
    if (!run.colour) return refuse("the comment has no colour");
    const Rgb colour = *run.colour;
    for (std::size_t i = 0; i < q->size() / 8; ++i) {
        const Corners c = corners(*q, i);
        const double h = std::hypot(c.p1.x - c.p3.x, c.p1.y - c.p3.y);
        if (run.subtype == "Highlight") markup_highlight(run.content, colour, c);
        else if (run.subtype == "Underline") markup_line(run.content, colour, c, 0.08, h);
        else if (run.subtype == "StrikeOut") markup_line(run.content, colour, c, 0.42, h);
        else markup_squiggle(run.content, colour, c, h);
        if (run.over_budget()) return too_much_content();
    }
    return run.write_form(run.rect);
}

Drawn draw_line(AppearanceRun& run) {
    const auto l = number_array(run.dict, "L");
    if (!l || l->size() != 4 || !all_finite(*l)) return refuse("L is not four finite numbers");
    if (!run.colour) return refuse("the comment has no colour");
    std::vector<std::string> endings{"None", "None"};
    if (run.dict.contains_key("LE")) {
        auto names = two_endings(run.dict);
        if (!names) return refuse("LE is not two line-ending names");
        endings = std::move(*names);
    }
    const auto fill = fill_colour(run.dict, run.colour);
    if (!fill) return std::unexpected(fill.error());
    const double w = run.width;
    put(run.content, "{}{}{} w 1 J 1 j\n{}", {stroke_colour_op(*run.colour), fill_colour_op(**fill), w, dash_op(run.dict)});
    put(run.content, "{} {} m {} {} l S\n[] 0 d\n", {(*l)[0], (*l)[1], (*l)[2], (*l)[3]});
    const Point start{(*l)[0], (*l)[1]}, end{(*l)[2], (*l)[3]};
    if (!draw_line_ending(run.content, endings[0], start, end, w) ||
        !draw_line_ending(run.content, endings[1], end, start, w))
        return refuse("a line ending can't be drawn");
    measurement_label(run);
    return run.write_form(run.rect);
}

Drawn draw_square_or_circle(AppearanceRun& run) {
    const auto fill = fill_colour(run.dict, std::nullopt);
    if (!fill) return std::unexpected(fill.error());
    if (!run.colour && !*fill) return run.write_form(run.rect);
    const double w = run.width;
    if (*fill) run.content += fill_colour_op(**fill);
    if (run.colour) put(run.content, "{}{} w\n{}", {stroke_colour_op(*run.colour), w, dash_op(run.dict)});
    const Rect& r = run.rect;
    const double x0 = r.x0 + w / 2, y0 = r.y0 + w / 2, x1 = r.x1 - w / 2, y1 = r.y1 - w / 2;
    if (run.subtype == "Square") put(run.content, "{} {} {} {} re\n", {x0, y0, x1 - x0, y1 - y0});
    else run.content += ellipse_path(x0, y0, x1, y1);
    run.content += paint_op(run.colour.has_value(), fill->has_value(), w);
    return run.write_form(run.rect);
}

Drawn draw_polygon(AppearanceRun& run) {
    const bool polygon = run.subtype == "Polygon";
    const auto points = vertices(run.dict);
    if (!points) return refuse("Vertices is not a list of finite points");
    std::optional<Rgb> fill;
    if (polygon) {
        const auto ic = fill_colour(run.dict, std::nullopt);
        if (!ic) return std::unexpected(ic.error());
        fill = *ic;
    }
    std::optional<std::vector<std::string>> endings;
    if (!polygon && run.dict.contains_key("LE")) {
        endings = two_endings(run.dict);
        if (!endings) return refuse("LE is not two line-ending names");
    }
    const double w = run.width;
    if (fill) run.content += fill_colour_op(*fill);
    if (run.colour) put(run.content, "{}{} w 1 J 1 j\n{}", {stroke_colour_op(*run.colour), w, dash_op(run.dict)});
    if (run.cloudy) {
        double intensity = 1;
        if (const cos::Dictionary* be = run.dict.get_dictionary("BE"))
            if (const cos::Object* i = be->get("I"))
                if (const auto v = i->as_f64()) intensity = *v;
        if (!std::isfinite(intensity)) return refuse("BE's I is not a finite number");
        intensity = std::clamp(intensity, 0.5, 2.0);
        const double radius = (std::max(w, 0.0) * 1.5 + 6) * intensity;
        run.content += cloud_path(*points, radius);
        if (run.over_budget()) return too_much_content();
    } else {
        for (std::size_t i = 0; i < points->size(); ++i)
            put(run.content, "{} {} {}\n", {(*points)[i].x, (*points)[i].y, i == 0 ? "m" : "l"});
        if (polygon) run.content += "h\n";
    }
    run.content += paint_op(run.colour.has_value(), fill.has_value(), w);
    if (endings) {
        if (!run.colour) return refuse("the comment has no colour");
        const auto ending_fill = fill_colour(run.dict, run.colour);
        if (!ending_fill) return std::unexpected(ending_fill.error());
        put(run.content, "[] 0 d\n{}", {fill_colour_op(**ending_fill)});
        const PointList& p = *points;
        if (!draw_line_ending(run.content, (*endings)[0], p[0], p[1], w) ||
            !draw_line_ending(run.content, (*endings)[1], p[p.size() - 1], p[p.size() - 2], w))
            return refuse("a line ending can't be drawn");
    }
    measurement_label(run);
    return run.write_form(run.rect);
}

Drawn draw_ink(AppearanceRun& run) {
    const cos::Array* ink = run.dict.get_array("InkList");
    if (!ink) return refuse("InkList is not an array of strokes");
    std::vector<std::vector<double>> strokes;
    strokes.reserve(ink->size());
    for (const cos::Object& element : *ink) {
        const cos::Array* stroke = element.as_array();
        auto numbers = stroke ? read_number_list(*stroke) : std::nullopt;
        if (!numbers) return refuse("InkList is not an array of strokes");
        if (!all_finite(*numbers)) return refuse("InkList holds a non-finite number");
        strokes.push_back(std::move(*numbers));
    }
    if (!run.colour) return refuse("the comment has no colour");
    put(run.content, "{}{} w 1 J 1 j\n", {stroke_colour_op(*run.colour), run.width});
    for (const std::vector<double>& numbers : strokes) {
        PointList points;
        points.reserve(numbers.size() / 2);
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
        if (points.empty()) continue;
        put(run.content, "{} {} m\n", {points[0].x, points[0].y});
        if (points.size() == 1) put(run.content, "{} {} l\n", {points[0].x + 0.01, points[0].y});
        else if (points.size() == 2) put(run.content, "{} {} l\n", {points[1].x, points[1].y});
        else run.content += smooth_stroke_path(points);
        run.content += "S\n";
        if (run.over_budget()) return too_much_content();
    }
    return run.write_form(run.rect);
}

Drawn draw_caret(AppearanceRun& run) {
    const Rect& r = run.rect;
    const double mx = (r.x0 + r.x1) / 2, cw = r.x1 - r.x0, ch = r.y1 - r.y0;
    put(run.content, "{}{} {} m {} {} {} {} {} {} c {} {} {} {} {} {} c h f\n",
        {fill_colour_op(run.colour.value_or(kLabelBlue)), r.x0, r.y0, mx - 0.1 * cw, r.y0 + 0.2 * ch, mx,
         r.y1 - 0.25 * ch, mx, r.y1, mx, r.y1 - 0.25 * ch, mx + 0.1 * cw, r.y0 + 0.2 * ch, r.x1, r.y0});
    return run.write_form(run.rect);
}

Drawn draw_redact(AppearanceRun& run) {
    const auto q = quad_points(run.dict);
    if (!q) return std::unexpected(q.error());
    put(run.content, "{}1 w\n", {stroke_colour_op(run.colour.value_or(kRedactRed))});
    for (std::size_t i = 0; i < q->size() / 8; ++i) {
        const Corners c = corners(*q, i);
        put(run.content, "{} {} m {} {} l {} {} l {} {} l h S\n",
            {c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p4.x, c.p4.y, c.p3.x, c.p3.y});
        if (run.over_budget()) return too_much_content();
    }
    return run.write_form(run.rect);
}

}  // namespace zantorel::annot::detail
