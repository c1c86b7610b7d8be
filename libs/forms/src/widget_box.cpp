// The frame, background and border of widget appearances.
#include <cmath>

#include "objects.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zantorel::forms {

namespace {

constexpr double kMaxRealRotation = 1'000'000;

using detail::entry;
using detail::Resolved;

std::string n(double value) { return format_content_number(value); }

enum class BorderStyle : std::uint8_t { Solid, Dashed, Underline, Beveled, Inset };

BorderStyle border_style(const cos::Dictionary* bs) {
    const std::optional<std::string_view> style = bs ? bs->get_name("S") : std::nullopt;
    if (style == std::optional<std::string_view>("U")) return BorderStyle::Underline;
    if (style == std::optional<std::string_view>("D")) return BorderStyle::Dashed;
    if (style == std::optional<std::string_view>("B")) return BorderStyle::Beveled;
    if (style == std::optional<std::string_view>("I")) return BorderStyle::Inset;
    return BorderStyle::Solid;
}

// BS W: its value when positive, 0 otherwise; 1 without a readable one.
double border_width(const cos::Document& document, const cos::Dictionary* bs) {
    if (!bs) return 1;
    const Resolved width = entry(document, *bs, "W");
    const std::optional<double> value = width ? width->as_f64() : std::nullopt;
    if (!value) return 1;
    return *value > 0 ? *value : 0;
}

// A filled polygon through the points, as one line.
std::string polygon(std::initializer_list<geom::Point> points) {
    std::string out;
    bool first = true;
    for (const geom::Point& p : points) {
        if (!first) out += ' ';
        out += n(p.x) + " " + n(p.y) + (first ? " m" : " l");
        first = false;
    }
    return out + " f\n";
}

// The two bands inside a beveled or inset border.
std::string bevel_bands(BorderStyle style, double w, double width, double height) {
    const std::string light = style == BorderStyle::Beveled ? "1 g" : "0.5 g";
    const std::string dark = style == BorderStyle::Beveled ? "0.5 g" : "0.75 g";
    std::string out = light + "\n";
    out += polygon({{w, w}, {w, height - w}, {width - w, height - w}, {width - 2 * w, height - 2 * w},
                    {2 * w, height - 2 * w}, {2 * w, 2 * w}});
    out += dark + "\n";
    out += polygon({{width - w, height - w}, {width - w, w}, {w, w}, {2 * w, 2 * w}, {width - 2 * w, 2 * w},
                    {width - 2 * w, height - 2 * w}});
    return out;
}

cos::Object reals(std::initializer_list<double> values) {
    cos::Array array;
    for (double v : values) array.push_back(cos::Object::real(v));
    return cos::Object::array(std::move(array));
}

double box_side(double side) { return side > 1 ? side : 1; }

}  // namespace

unsigned widget_rotation(const cos::Document& document, const cos::Dictionary& widget) {
    const Resolved mk = entry(document, widget, "MK");
    if (!mk.dictionary()) return 0;
    const Resolved r = entry(document, *mk.dictionary(), "R");
    if (!r) return 0;
    std::int64_t degrees = 0;
    if (const auto integer = r->as_integer()) {
        degrees = *integer;
    } else if (const auto real = r->as_f64(); real && std::isfinite(*real) && std::fabs(*real) <= kMaxRealRotation) {
        degrees = static_cast<std::int64_t>(std::round(*real));
    } else {
        return 0;
    }
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    return degrees % 90 == 0 ? static_cast<unsigned>(degrees) : 0;
}

AppearanceBox widget_box(const geom::Rect& rect, unsigned rotation) {
    const double w = box_side(rect.x1 - rect.x0);
    const double h = box_side(rect.y1 - rect.y0);
    switch (rotation) {
        case 90: return {geom::Matrix{0, 1, -1, 0, w, 0}, h, w};
        case 180: return {geom::Matrix{-1, 0, 0, -1, w, h}, w, h};
        case 270: return {geom::Matrix{0, -1, 1, 0, 0, h}, h, w};
        default: return {std::nullopt, w, h};
    }
}

void set_box_entries(cos::Dictionary& stream_dictionary, const AppearanceBox& box) {
    stream_dictionary.set("BBox", reals({0, 0, box.width, box.height}));
    if (const std::optional<geom::Matrix>& m = box.matrix)
        stream_dictionary.set("Matrix", reals({m->a, m->b, m->c, m->d, m->e, m->f}));
}

std::optional<std::string> mk_colour_op(const cos::Document& document, const cos::Dictionary* mk,
                                        std::string_view key) {
    if (!mk) return std::nullopt;
    const Resolved colour = entry(document, *mk, key);
    const cos::Array* array = colour.array();
    if (!array) return std::nullopt;
    std::vector<double> values;
    for (const cos::Object& item : *array) {
        const Resolved element(document, &item);
        if (const auto v = element->as_f64()) values.push_back(*v);
    }
    switch (values.size()) {
        case 1: return n(values[0]) + " g";
        case 3: return n(values[0]) + " " + n(values[1]) + " " + n(values[2]) + " rg";
        case 4: return n(values[0]) + " " + n(values[1]) + " " + n(values[2]) + " " + n(values[3]) + " k";
        default: return std::nullopt;
    }
}

std::string stroke_colour_op(std::string_view fill) {
    const std::size_t space = fill.rfind(' ');
    if (space == std::string_view::npos) return "0 G";
    const std::string_view operands = fill.substr(0, space);
    const std::string_view op = fill.substr(space + 1);
    if (op == "g") return std::string(operands) + " G";
    if (op == "rg") return std::string(operands) + " RG";
    if (op == "k") return std::string(operands) + " K";
    return "0 G";
}

BorderAndBackground build_border_and_background(const cos::Document& document, const cos::Dictionary& widget,
                                                double width, double height) {
    BorderAndBackground out;
    const std::optional<cos::Dictionary> mk =
        widget.get("MK") ? document.resolved_dictionary(*widget.get("MK")) : std::nullopt;
    const cos::Dictionary* mk_dict = mk ? &*mk : nullptr;
    if (const std::optional<std::string> background = mk_colour_op(document, mk_dict, "BG"))
        out.content = *background + "\n0 0 " + n(width) + " " + n(height) + " re f\n";
    const std::optional<cos::Dictionary> bs =
        widget.get("BS") ? document.resolved_dictionary(*widget.get("BS")) : std::nullopt;
    const cos::Dictionary* bs_dict = bs ? &*bs : nullptr;
    const double w = border_width(document, bs_dict);
    const std::optional<std::string> border = mk_colour_op(document, mk_dict, "BC");
    if (!border || !(w > 0)) return out;
    const BorderStyle style = border_style(bs_dict);
    out.content += stroke_colour_op(*border) + "\n" + n(w) + " w\n";
    if (style == BorderStyle::Underline) {
        out.content += "0 " + n(w / 2) + " m " + n(width) + " " + n(w / 2) + " l S\n";
        out.border_width = w;
        return out;
    }
    if (style == BorderStyle::Dashed) out.content += "[3] 0 d\n";
    out.content += n(w / 2) + " " + n(w / 2) + " " + n(width - w) + " " + n(height - w) + " re S\n[] 0 d\n";
    if (style == BorderStyle::Beveled || style == BorderStyle::Inset) {
        out.content += bevel_bands(style, w, width, height);
        out.border_width = 2 * w;
        return out;
    }
    out.border_width = w;
    return out;
}

}  // namespace zantorel::forms
