// Text boxes, typewriter text and callouts: background, border, the callout line
// with its ending, and the text in Helvetica wrapped, aligned and clipped to the box.
#include <algorithm>

#include "appearance/put.hpp"
#include "appearance/run.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot::detail {

namespace {

constexpr Rgb kWhite{1, 1, 1};

// The callout line from the spot on the page to the box, with its ending; the text
// box shrinks to the rect less RD.
std::expected<Rect, NoAppearance> draw_callout(AppearanceRun& run, const Rgb& text_colour, double bw) {
    const auto cl = number_array(run.dict, "CL");
    if (!cl || (cl->size() != 4 && cl->size() != 6)) return refuse("CL is not four or six numbers");
    const auto rd = number_array(run.dict, "RD");
    if (!rd || rd->size() != 4 || !std::ranges::all_of(*rd, [](double v) { return v >= 0; }))
        return refuse("RD is not four numbers of at least 0");
    if (!all_finite(*rd)) return refuse("RD holds a non-finite number");
    const Rect& r = run.rect;
    const Rect box{r.x0 + (*rd)[0], r.y0 + (*rd)[1], r.x1 - (*rd)[2], r.y1 - (*rd)[3]};
    if (box.x1 - box.x0 < 1 || box.y1 - box.y0 < 1) return refuse("the text box inside RD is smaller than 1 by 1");
    std::string ending = "None";
    if (const cos::Object* le = run.dict.get("LE")) {
        const auto n = le->as_name();
        if (!n || !is_line_ending_name(*n)) return refuse("LE is not a line-ending name");
        ending = *n;
    }
    if (!all_finite(*cl)) return refuse("CL holds a non-finite number");
    PointList points;
    for (std::size_t i = 0; i + 1 < cl->size(); i += 2) points.push_back({(*cl)[i], (*cl)[i + 1]});

    const double cw = std::max(bw, 0.5);
    put(run.content, "{}{}{} w 1 J 1 j\n",
        {stroke_colour_op(text_colour), fill_colour_op(run.colour.value_or(kWhite)), cw});
    for (std::size_t i = 0; i < points.size(); ++i)
        put(run.content, "{} {} {}\n", {points[i].x, points[i].y, i == 0 ? "m" : "l"});
    run.content += "S\n";
    if (!draw_line_ending(run.content, ending, points[0], points[1], cw))
        return refuse("the callout's line ending can't be drawn");
    return box;
}

void draw_text(AppearanceRun& run, const Rect& box, const TextAppearance& style, double bw) {
    const double size = style.size;
    const double p = bw + 2;
    const double room = (box.x1 - box.x0) - 2 * p;
    const double uw = room > 1 ? room : 1;
    const std::string text = text_value(run.dict, "Contents").value_or("");
    const TextAlignment align = text_alignment(run.dict);
    double y = box.y1 - p - 0.9 * size;
    for (const std::string& line : fonts::wrap_standard_font_text(text, size, uw)) {
        if (y < box.y0 - size) break;
        const double tw = fonts::helvetica_text_width(line, size);
        const double x = align == TextAlignment::Left     ? box.x0 + p
                         : align == TextAlignment::Centre ? box.x0 + p + (uw - tw) / 2
                                                      : box.x1 - p - tw;
        put(run.content, "1 0 0 1 {} {} Tm {} Tj\n", {x, y, literal_win_ansi(line)});
        y -= 1.2 * size;
    }
    run.content += "ET\n";
}

}  // namespace

Drawn draw_free_text(AppearanceRun& run) {
    const TextAppearance style = parse_default_appearance(run.dict);
    const double bw = run.dict.contains_key("BS") || run.dict.contains_key("Border") ? run.width : 0;
    Rect box = run.rect;
    if (run.dict.contains_key("CL")) {
        const auto inner = draw_callout(run, style.colour, bw);
        if (!inner) return std::unexpected(inner.error());
        box = *inner;
    }
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (run.colour) put(run.content, "{}{} {} {} {} re f\n", {fill_colour_op(*run.colour), box.x0, box.y0, w, h});
    if (bw > 0)
        put(run.content, "{}{} w\n{}{} {} {} {} re S\n[] 0 d\n",
            {stroke_colour_op(style.colour), bw, dash_op(run.dict), box.x0 + bw / 2, box.y0 + bw / 2, w - bw, h - bw});
    put(run.content, "{} {} {} {} re W n\nBT\n/Helv {} Tf\n{}",
        {box.x0, box.y0, w, h, style.size, fill_colour_op(style.colour)});
    draw_text(run, box, style, bw);
    run.add_helvetica();
    if (run.over_budget()) return too_much_content();
    return run.write_form(run.rect);
}

}  // namespace zantorel::annot::detail
