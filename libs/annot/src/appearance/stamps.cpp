// Comments drawn as a symbol: sticky notes and file attachments as 20 by 20 icons,
// and stamps in their four forms: a filled outline, a picture, a fill-and-sign mark
// and a standard stamp of the palette.
#include <algorithm>

#include "appearance/put.hpp"
#include "appearance/run.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"

namespace zantorel::annot::detail {

namespace {

constexpr Rgb kNoteYellow{1, 0.82, 0};
constexpr Rgb kAttachmentBlue{0, 0.47, 0.84};
constexpr Rgb kBlack{0, 0, 0};
const Rect kIconBox{0, 0, 20, 20};

std::string icon_name(const cos::Dictionary& dict, std::string_view fallback) {
    const auto n = dict.get_name("Name");
    return n ? base::utf8_lossy(*n) : std::string(fallback);
}

cos::Object matrix_object(const geom::Matrix& m) {
    return cos::Object::array({cos::Object::real(m.a), cos::Object::real(m.b), cos::Object::real(m.c),
                               cos::Object::real(m.d), cos::Object::real(m.e), cos::Object::real(m.f)});
}

// The outline's subpaths as fractions of the rect, filled with the even-odd rule.
Drawn draw_outline(AppearanceRun& run, const cos::Array& outline) {
    const Rect& r = run.rect;
    run.content += fill_colour_op(run.colour.value_or(kBlack));
    for (const cos::Object& subpath : outline) {
        const cos::Array* numbers = subpath.as_array();
        if (!numbers) continue;
        std::vector<double> values;
        for (const cos::Object& element : *numbers)
            if (const auto v = element.as_f64()) values.push_back(*v);
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            put(run.content, "{} {} {}\n",
                {r.x0 + (r.x1 - r.x0) * values[i], r.y0 + (r.y1 - r.y0) * values[i + 1], i == 0 ? "m" : "l"});
        if (values.size() >= 6) run.content += "h\n";
        if (run.over_budget()) return too_much_content();
    }
    run.content += "f*\n";
    return run.write_form(run.rect);
}

// An image stretched over the rect, or a form scaled from its own size; an image on a
// turned page is turned inside the rect by the form's Matrix.
Drawn draw_picture(AppearanceRun& run, cos::ObjectId picture) {
    const Rect& r = run.rect;
    const double cw = r.x1 - r.x0, ch = r.y1 - r.y0;
    const bool image = is_true(run.dict, "ZTPictureImage");
    std::string placement;
    if (image) {
        put(placement, "{} 0 0 {} {} {} cm", {cw, ch, r.x0, r.y0});
    } else {
        const auto size = number_array(run.dict, "ZTPictureSize");
        if (!size || size->size() != 2 || !((*size)[0] > 0) || !((*size)[1] > 0))
            return refuse("ZTPictureSize is not two positive numbers");
        if (!all_finite(*size)) return refuse("ZTPictureSize holds a non-finite number");
        put(placement, "{} 0 0 {} {} {} cm", {cw / (*size)[0], ch / (*size)[1], r.x0, r.y0});
    }
    put(run.content, "q {} /Pic Do Q\n", {placement});
    cos::Dictionary xobjects;
    xobjects.set("Pic", cos::Object::reference(picture));
    run.resources.set("XObject", cos::Object::from_dictionary(std::move(xobjects)));
    auto form = run.write_form(run.rect);
    if (!form) return form;
    if (const int turn = picture_rotation(run.dict); image && turn != 0) {
        geom::Matrix m = content::page_rotation_matrix(turn, Rect{0, 0, 0, 0});
        m.e = m.f = 0;
        form->dict.set("Matrix", matrix_object(m));
    }
    return form;
}

// The four fill-and-sign marks; none for any other name.
std::optional<Drawn> draw_mark(AppearanceRun& run, std::string_view mark) {
    const Rect& r = run.rect;
    const double w = r.x1 - r.x0, h = r.y1 - r.y0, mn = std::min(w, h);
    const double cx = r.x0 + w / 2, cy = r.y0 + h / 2;
    const Rgb colour = run.colour.value_or(kBlack);
    std::string& out = run.content;
    if (mark == "ZTDot") {
        out += fill_colour_op(colour);
        out += ellipse_path(cx - 0.3 * mn, cy - 0.3 * mn, cx + 0.3 * mn, cy + 0.3 * mn);
        out += "f\n";
    } else if (mark == "ZTLine") {
        put(out, "{}{} w 1 J\n{} {} m {} {} l S\n",
            {stroke_colour_op(colour), std::min(std::max(h, 0.5), 2.0), r.x0, cy, r.x1, cy});
    } else if (mark == "ZTCross") {
        put(out, "{}{} w 1 J\n{} {} m {} {} l {} {} m {} {} l S\n",
            {stroke_colour_op(colour), 0.12 * mn, r.x0 + 0.18 * w, r.y0 + 0.18 * h, r.x1 - 0.18 * w, r.y1 - 0.18 * h,
             r.x0 + 0.18 * w, r.y1 - 0.18 * h, r.x1 - 0.18 * w, r.y0 + 0.18 * h});
    } else if (mark == "ZTCheck") {
        put(out, "{}{} w 1 J 1 j\n{} {} m {} {} l {} {} l S\n",
            {stroke_colour_op(colour), 0.12 * mn, r.x0 + 0.15 * w, r.y0 + 0.5 * h, r.x0 + 0.4 * w, r.y0 + 0.2 * h,
             r.x0 + 0.88 * w, r.y0 + 0.85 * h});
    } else {
        return std::nullopt;
    }
    return run.write_form(run.rect);
}

// A stamp of the palette, drawn upright in a box of its own when the page is turned
// and mapped onto the rect by the form's Matrix.
Drawn draw_standard_stamp(AppearanceRun& run, std::string_view name) {
    const auto kind = stamp_kind_from_icon_name(name);
    if (!is_true(run.dict, "ZTStamp") || !kind) return refuse("the stamp is not one of the standard stamps");
    const std::optional<std::string> by_line = text_value(run.dict, "ZTByLine");
    const Rect& r = run.rect;
    const int turn = stamp_rotation(run.dict);
    Rect box = r;
    if (turn != 0) {
        const double w = r.x1 - r.x0, h = r.y1 - r.y0;
        box = turn == 180 ? Rect{0, 0, w, h} : Rect{0, 0, h, w};
        if (box.x1 < 1 || box.y1 < 1) return refuse("the turned stamp is smaller than 1 by 1");
    }
    cos::Stream form =
        draw_stamp(*kind, box, run.colour.value_or(colour(*kind)), by_line, run.opacity, std::move(run.resources));
    if (turn != 0) form.dict.set("Matrix", matrix_object(content::page_rotation_matrix(turn, r)));
    return form;
}

}  // namespace

Drawn draw_note(AppearanceRun& run) {
    run.content += note_icon_content(icon_name(run.dict, "Note"), run.colour.value_or(kNoteYellow));
    return run.write_form(kIconBox);
}

Drawn draw_file_attachment(AppearanceRun& run) {
    run.content += attachment_icon_content(icon_name(run.dict, "PushPin"), run.colour.value_or(kAttachmentBlue));
    return run.write_form(kIconBox);
}

Drawn draw_stamp_comment(AppearanceRun& run) {
    if (const cos::Object* outline = run.dict.get("ZTOutline"))
        if (const cos::Array* subpaths = outline->as_array()) return draw_outline(run, *subpaths);
    if (const auto picture = run.dict.get_reference("ZTPicture")) return draw_picture(run, *picture);
    const auto name = run.dict.get_name("Name");
    if (!name) return refuse("the stamp has no outline, picture or Name");
    if (auto mark = draw_mark(run, *name)) return std::move(*mark);
    return draw_standard_stamp(run, *name);
}

}  // namespace zantorel::annot::detail
