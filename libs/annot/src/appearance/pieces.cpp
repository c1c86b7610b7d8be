#include <algorithm>
#include <cmath>

#include "appearance/put.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

using detail::clamped_count;
using detail::put;
using detail::operator+;
using detail::operator-;
using detail::operator*;

namespace {

// The Bezier constant of a quarter circle.
constexpr double kCircle = 0.55228475;
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.49999999999999994;
constexpr double kCos45 = 0.7071067811865476;


int quantised_turn(const cos::Dictionary& dict, std::string_view key) {
    const auto value = dict.get_integer(key);
    if (!value) return 0;
    std::int64_t turn = *value % 360;
    if (turn < 0) turn += 360;
    return static_cast<int>(turn / 90 * 90);
}

// The plate of a sign-here stamp: an arrow pointing left.
void sign_here_plate(std::string& out, const Rect& box, double h, double bw, const Rect& inner, const Rgb& colour) {
    out += fill_colour_op(colour);
    out += stroke_colour_op(colour);
    put(out, "{} w 1 j\n", {bw});
    put(out, "{} {} m {} {} l {} {} l {} {} l {} {} l h B\n",
        {inner.x0, box.y0 + 0.5 * h, box.x0 + 0.45 * h, inner.y1, inner.x1, inner.y1, inner.x1, inner.y0,
         box.x0 + 0.45 * h, inner.y0});
}

// The plate of the other stamps: rounded corners, filled with a light tint.
void rounded_plate(std::string& out, double h, double bw, const Rect& in, const Rgb& colour) {
    const Rgb tint{1 - (1 - colour.r) * 0.12, 1 - (1 - colour.g) * 0.12, 1 - (1 - colour.b) * 0.12};
    const double r = std::min(0.2 * h, 8.0);
    const double kr = kCircle * r;
    out += fill_colour_op(tint);
    out += stroke_colour_op(colour);
    put(out, "{} w\n", {bw});
    put(out, "{} {} m {} {} l ", {in.x0 + r, in.y0, in.x1 - r, in.y0});
    put(out, "{} {} {} {} {} {} c {} {} l ",
        {in.x1 - r + kr, in.y0, in.x1, in.y0 + r - kr, in.x1, in.y0 + r, in.x1, in.y1 - r});
    put(out, "{} {} {} {} {} {} c {} {} l ",
        {in.x1, in.y1 - r + kr, in.x1 - r + kr, in.y1, in.x1 - r, in.y1, in.x0 + r, in.y1});
    put(out, "{} {} {} {} {} {} c {} {} l ",
        {in.x0 + r - kr, in.y1, in.x0, in.y1 - r + kr, in.x0, in.y1 - r, in.x0, in.y0 + r});
    put(out, "{} {} {} {} {} {} c h B\n", {in.x0, in.y0 + r - kr, in.x0 + r - kr, in.y0, in.x0 + r, in.y0});
}

}  // namespace

cos::Stream draw_stamp(StampKind stamp, const Rect& box, Rgb colour, const std::optional<std::string>& by_line,
                       double opacity, cos::Dictionary resources) {
    std::string out;
    if (opacity < 1.0) out += "/GS0 gs\n";
    const double h = box.y1 - box.y0;
    const double bw = std::min(std::max(0.07 * h, 1.0), 3.0);
    const double inset = bw * 0.5 + 0.5;
    const Rect inner{box.x0 + inset, box.y0 + inset, box.x1 - inset, box.y1 - inset};
    const bool sign_here = group(stamp) == StampGroup::SignHere;
    if (sign_here) {
        sign_here_plate(out, box, h, bw, inner, colour);
        colour = {1, 1, 1};
    } else {
        rounded_plate(out, h, bw, inner, colour);
    }

    const std::string_view text = label(stamp);
    const double base = by_line ? 0.5 * h : 0.52 * h;
    const double w = fonts::helvetica_text_width(text, base) * 1.12;
    const double xs = sign_here ? box.x0 + 0.45 * h : box.x0 + 2 * bw;
    const double a = box.x1 - 2 * bw - xs;
    const double size = a - 4 < w ? base * (a - 4) / w : base;
    const double w2 = fonts::helvetica_text_width(text, size);
    const double x = xs + (a - 1.12 * w2) / 2;
    const double y = by_line ? box.y0 + 0.48 * h : box.y0 + (h - 0.72 * size) / 2;
    out += "BT\n";
    out += fill_colour_op(colour);
    put(out, "/HelvB {} Tf\n1 0 0 1 {} {} Tm {} Tj\n", {size, x, y, detail::literal_win_ansi(text)});
    if (by_line) {
        const double base2 = 0.22 * h;
        const double w3 = fonts::helvetica_text_width(*by_line, base2);
        const double size2 = a - 4 < w3 ? base2 * (a - 4) / w3 : base2;
        const double w4 = fonts::helvetica_text_width(*by_line, size2);
        put(out, "/Helv {} Tf\n1 0 0 1 {} {} Tm {} Tj\n",
            {size2, xs + (a - w4) / 2, box.y0 + 0.18 * h, detail::literal_win_ansi(*by_line)});
    }
    out += "ET\n";

    cos::Dictionary fonts_dict;
    fonts_dict.set("HelvB", standard_font_dict("Helvetica-Bold"));
    fonts_dict.set("Helv", standard_font_dict("Helvetica"));
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts_dict)));
    return write_form_xobject(box, out, std::move(resources));
}

bool draw_line_ending(std::string& out, std::string_view ending, Point end, Point toward, double width) {
    const auto kind = line_ending_from_name(ending);
    if (!kind) return false;
    if (*kind == LineEnding::None) return true;
    const Point d = toward - end;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return false;
    const double len = std::hypot(d.x, d.y);
    if (!std::isfinite(len)) return false;
    if (len == 0) return true;
    const double l = (std::isnan(width) ? 0.0 : std::max(width, 0.0)) * 3 + 6;
    if (std::isinf(l)) return false;
    const double m = l / 2;
    Point u = d * (1 / len);
    const Point p{-u.y, u.x};
    switch (*kind) {
        case LineEnding::None: return true;
        case LineEnding::Circle:
            out += ellipse_path(end.x - m, end.y - m, end.x + m, end.y + m);
            out += "B\n";
            break;
        case LineEnding::Square: put(out, "{} {} {} {} re h B\n", {end.x - m, end.y - m, l, l}); break;
        case LineEnding::Diamond: {
            const Point a = end + u * m, b = end + p * m, c = end - u * m, e = end - p * m;
            put(out, "{} {} m {} {} l {} {} l {} {} l h B\n", {a.x, a.y, b.x, b.y, c.x, c.y, e.x, e.y});
            break;
        }
        case LineEnding::OpenArrow:
        case LineEnding::ClosedArrow:
        case LineEnding::ROpenArrow:
        case LineEnding::RClosedArrow: {
            if (*kind == LineEnding::ROpenArrow || *kind == LineEnding::RClosedArrow) u = u * -1;
            const Point w1 = end + Point{u.x * kCos30 - u.y * kSin30, u.x * kSin30 + u.y * kCos30} * l;
            const Point w2 = end + Point{u.x * kCos30 + u.y * kSin30, u.y * kCos30 - u.x * kSin30} * l;
            const bool closed = *kind == LineEnding::ClosedArrow || *kind == LineEnding::RClosedArrow;
            put(out, closed ? "{} {} m {} {} l {} {} l h B\n" : "{} {} m {} {} l {} {} l S\n",
                {w1.x, w1.y, end.x, end.y, w2.x, w2.y});
            break;
        }
        case LineEnding::Butt:
        case LineEnding::Slash: {
            const Point q = *kind == LineEnding::Butt ? p : Point{-kCos45 * (u.x + u.y), kCos45 * (u.x - u.y)};
            const Point a = end - q * m, b = end + q * m;
            put(out, "{} {} m {} {} l S\n", {a.x, a.y, b.x, b.y});
            break;
        }
    }
    return true;
}

std::string ellipse_path(double x0, double y0, double x1, double y1) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    const double kx = kCircle * rx, ky = kCircle * ry;
    std::string out;
    put(out, "{} {} m\n", {cx + rx, cy});
    put(out, "{} {} {} {} {} {} c\n", {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry});
    put(out, "{} {} {} {} {} {} c\n", {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy});
    put(out, "{} {} {} {} {} {} c\n", {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry});
    put(out, "{} {} {} {} {} {} c\n", {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy});
    out += "h\n";
    return out;
}

std::string note_icon_content(std::string_view icon, const Rgb& colour) {
    std::string out = fill_colour_op(colour);
    out += "0.25 0.25 0.25 RG 0.8 w 1 j 1 J\n";
    if (icon == "Comment") {
        out += "3 18.5 m 17 18.5 l 18.5 18.5 18.5 17 18.5 17 c 18.5 8 l 18.5 6.5 17 6.5 17 6.5 c 9.5 6.5 l 5 2 l "
               "5.5 6.5 l 3 6.5 l 1.5 6.5 1.5 8 1.5 8 c 1.5 17 l 1.5 18.5 3 18.5 3 18.5 c h B\n";
        out += "4.5 15 m 15.5 15 l 4.5 12.5 m 15.5 12.5 l 4.5 10 m 11.5 10 l S\n";
    } else {
        out += "3 19 m 13 19 l 17 15 l 17 1 l 3 1 l h B\n13 19 m 13 15 l 17 15 l S\n";
        out += "5.5 12 m 14.5 12 l 5.5 9 m 14.5 9 l 5.5 6 m 11.5 6 l S\n";
    }
    return out;
}

std::string attachment_icon_content(std::string_view icon, const Rgb& colour) {
    std::string out = fill_colour_op(colour) + stroke_colour_op(colour) + "1.2 w 1 j 1 J\n";
    if (icon == "Graph") {
        out += "3 3 m 3 17 l 3 3 m 17 3 l S\n5 3 3 6 re 9 3 3 10 re 13 3 3 13 re f\n";
    } else if (icon == "Paperclip") {
        out += "8 4 m 8 15 l 8 18 13 18 13 15 c 13 6 l 13 3 10 3 10 6 c 10 14 l S\n";
    } else if (icon == "Tag") {
        out += "3 10 m 8 15 l 17 15 l 17 5 l 8 5 l h S\n7.3 10 m 7.3 10.7 6.7 11.3 6 11.3 c 5.3 11.3 4.7 10.7 4.7 10 "
               "c 4.7 9.3 5.3 8.7 6 8.7 c 6.7 8.7 7.3 9.3 7.3 10 c f\n";
    } else {
        out += "10 2 m 10 9 l S\n6 9 m 14 9 l 14 11 l 12 12 l 12 16 l 13.5 17 l 13.5 18.5 l 6.5 18.5 l 6.5 17 l 8 16 "
               "l 8 12 l 6 11 l h f\n";
    }
    return out;
}

std::vector<CubicSegment> catmull_rom_segments(const PointList& points) {
    std::vector<CubicSegment> segments;
    if (points.size() < 2) return segments;
    const std::size_t n = points.size();
    auto at = [&](std::ptrdiff_t i) { return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1))]; };
    segments.reserve(n - 1);
    for (std::ptrdiff_t i = 0; i + 1 < static_cast<std::ptrdiff_t>(n); ++i) {
        const Point c1 = at(i) + (at(i + 1) - at(i - 1)) * (1.0 / 6);
        const Point c2 = at(i + 1) - (at(i + 2) - at(i)) * (1.0 / 6);
        segments.push_back({c1, c2, at(i + 1)});
    }
    return segments;
}

std::vector<CubicSegment> smooth_stroke_curves(const PointList& points) { return catmull_rom_segments(points); }

std::string curve_ops(const std::vector<CubicSegment>& segments) {
    std::string out;
    for (const CubicSegment& s : segments)
        put(out, "{} {} {} {} {} {} c\n", {s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y});
    return out;
}

std::string smooth_stroke_path(const PointList& points) { return curve_ops(catmull_rom_segments(points)); }

std::string cloud_path(const PointList& vertices, double radius) {
    std::string out;
    if (vertices.empty()) return out;
    const std::size_t n = vertices.size();
    double sum = -0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = vertices[i], b = vertices[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    const double d = sum >= 0 ? 1 : -1;
    put(out, "{} {} m\n", {vertices[0].x, vertices[0].y});
    for (std::size_t i = 0; i < n && out.size() <= kMaxAppearanceContent; ++i) {
        const Point a = vertices[i], b = vertices[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length < 1e-6) continue;
        const std::size_t bumps = clamped_count(std::round(length / (2 * radius)), 1, kMaxBumpsPerEdge);
        const double step = length / static_cast<double>(bumps);
        const Point e = (b - a) * (1 / length);
        const double k = step * 4 / 3 * 0.5;
        const Point v{d * e.y * k, -d * e.x * k};
        for (std::size_t j = 0; j < bumps && out.size() <= kMaxAppearanceContent; ++j) {
            const Point c1 = a + e * (step * static_cast<double>(j)) + v;
            const Point c2 = a + e * (step * static_cast<double>(j + 1)) + v;
            const Point end = a + e * (step * static_cast<double>(j + 1));
            put(out, "{} {} {} {} {} {} c\n", {c1.x, c1.y, c2.x, c2.y, end.x, end.y});
        }
    }
    out += "h\n";
    return out;
}

std::optional<Rgb> interior_colour(const cos::Dictionary& dict, std::optional<Rgb> fallback) {
    const ColourValue ic = read_colour(dict, "IC");
    return ic.is_rgb() ? std::optional<Rgb>(ic.rgb) : fallback;
}

int stamp_rotation(const cos::Dictionary& dict) { return quantised_turn(dict, "ZTStampRotate"); }
int picture_rotation(const cos::Dictionary& dict) { return quantised_turn(dict, "ZTPictureRotate"); }

}  // namespace zantorel::annot
