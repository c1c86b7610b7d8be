// One run of the appearance generator: the values every drawing shares, the
// transparency state, the drawing chosen by the Subtype and the finished form.
#include <algorithm>
#include <cmath>

#include "appearance/run.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace detail {

bool all_finite(std::span<const double> values) {
    return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
}

bool is_true(const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    return value && value->as_bool() == true;
}

bool is_finite(const Rgb& colour) {
    return std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b);
}

std::unexpected<NoAppearance> too_much_content() {
    return refuse("the appearance would hold more than " + std::to_string(kMaxAppearanceContent) + " bytes");
}

std::expected<cos::Stream, NoAppearance> AppearanceRun::write_form(const Rect& box) {
    if (over_budget()) return too_much_content();
    return write_form_xobject(box, content, std::move(resources));
}

void AppearanceRun::add_helvetica() {
    cos::Dictionary fonts;
    fonts.set("Helv", standard_font_dict("Helvetica"));
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
}

namespace {

using Drawing = Drawn (*)(AppearanceRun&);

std::optional<Drawing> drawing_of(std::string_view subtype) {
    if (subtype == "Text") return draw_note;
    if (subtype == "FileAttachment") return draw_file_attachment;
    if (subtype == "Stamp") return draw_stamp_comment;
    if (subtype == "Highlight" || subtype == "Underline" || subtype == "StrikeOut" || subtype == "Squiggly")
        return draw_text_markup;
    if (subtype == "Line") return draw_line;
    if (subtype == "Square" || subtype == "Circle") return draw_square_or_circle;
    if (subtype == "Polygon" || subtype == "PolyLine") return draw_polygon;
    if (subtype == "Ink") return draw_ink;
    if (subtype == "Caret") return draw_caret;
    if (subtype == "Redact") return draw_redact;
    if (subtype == "FreeText") return draw_free_text;
    return std::nullopt;
}

bool is_cloudy(const cos::Dictionary& dict) {
    const cos::Dictionary* be = dict.get_dictionary("BE");
    return be && be->get_name("S") == "C";
}

double opacity_of(const cos::Dictionary& dict) {
    const cos::Object* ca = dict.get("CA");
    const auto v = ca ? ca->as_f64() : std::nullopt;
    if (!v) return 1;
    if (*v < 0) return 0;
    if (!(*v <= 1)) return 1;  // above 1, or NaN
    return *v;
}

// The transparency state: GS0 for a translucent comment and for every highlight,
// which multiplies with the page.
void transparency(AppearanceRun& run) {
    const bool highlight = run.subtype == "Highlight";
    if (run.opacity >= 1 && !highlight) return;
    cos::Dictionary state;
    state.set("Type", cos::Object::name("ExtGState"));
    if (highlight) state.set("BM", cos::Object::name("Multiply"));
    state.set("CA", cos::Object::real(run.opacity));
    state.set("ca", cos::Object::real(run.opacity));
    cos::Dictionary states;
    states.set("GS0", cos::Object::from_dictionary(std::move(state)));
    run.resources.set("ExtGState", cos::Object::from_dictionary(std::move(states)));
    run.content += "/GS0 gs\n";
}

}  // namespace

}  // namespace detail

std::expected<cos::Stream, NoAppearance> try_build_appearance(const cos::Dictionary& dict) {
    using detail::refuse;
    if (dict.contains_key("Measure") && !dict.contains_key("ZTMeasureValue"))
        return refuse("the measurement has no ZTMeasureValue");
    const auto subtype = dict.get_name("Subtype");
    if (!subtype) return refuse("the comment has no Subtype");
    const auto drawing = detail::drawing_of(*subtype);
    if (!drawing) return refuse(std::string(*subtype) + " comments are not drawn");
    const auto r = number_array(dict, "Rect");
    if (!r || r->size() != 4) return refuse("Rect is not four numbers");
    if (!detail::all_finite(*r)) return refuse("Rect holds a non-finite number");
    const Rect rect{std::min((*r)[0], (*r)[2]), std::min((*r)[1], (*r)[3]), std::max((*r)[0], (*r)[2]),
                    std::max((*r)[1], (*r)[3])};
    const bool cloudy = detail::is_cloudy(dict);
    if (cloudy && *subtype != "Polygon") return refuse("only polygons are drawn with a cloudy border");
    const ColourValue c = read_colour(dict, "C");
    if (c.kind == ColourValue::Kind::Invalid) return refuse("C is not a colour");
    if (c.is_rgb() && !detail::is_finite(c.rgb)) return refuse("C holds a non-finite number");
    const double width = border_width(dict);
    if (!std::isfinite(width)) return refuse("the border width is not finite");

    detail::AppearanceRun run{dict, *subtype, rect, cloudy, detail::opacity_of(dict), c.colour(), width, {}, {}};
    detail::transparency(run);
    return (*drawing)(run);
}

std::optional<cos::Stream> build_appearance(const cos::Dictionary& dict) {
    auto stream = try_build_appearance(dict);
    if (!stream) return std::nullopt;
    return std::move(*stream);
}

std::optional<UndrawableChar> first_undrawable_char(const cos::Dictionary& dict) {
    const auto subtype = dict.get_name("Subtype");
    if (!subtype) return std::nullopt;
    std::string_view key, label;
    if (*subtype == "FreeText") {
        key = "Contents";
        label = "the comment's text";
    } else if (*subtype == "Line" || *subtype == "Polygon" || *subtype == "PolyLine") {
        key = "ZTMeasureValue";
        label = "the measurement label";
    } else if (*subtype == "Stamp") {
        if (!detail::is_true(dict, "ZTStamp")) return std::nullopt;
        key = "ZTByLine";
        label = "the stamp's \"By\" line";
    } else if (*subtype == "Redact") {
        key = "OverlayText";
        label = "the redaction's overlay text";
    } else {
        return std::nullopt;
    }
    const auto text = text_value(dict, key);
    if (!text) return std::nullopt;
    const auto c = fonts::first_non_win_ansi_char(*text);
    if (!c) return std::nullopt;
    return UndrawableChar{label, *c};
}

}  // namespace zantorel::annot
