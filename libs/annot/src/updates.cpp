#include "zantorel/annot/updates.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/geometry.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/rich_text.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace {

double clamp_unit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The common procedure: the target's dictionary cloned, changed and stored once.
template <class Change>
AnnotResult<void> update(cos::Document& doc, cos::ObjectId target, Change&& change) {
    cos::Object copy = *doc.get_object(target.number);
    cos::Dictionary* dict = copy.as_dictionary_mut();
    if (!dict) return std::unexpected(AnnotError(cos::CosError::not_dictionary(target)));
    change(*dict);
    doc.set_object(target.number, target.generation, std::move(copy));
    return {};
}

// The numbers of the array moved: dx at even positions, dy at odd ones, up to `limit`
// positions; elements that are not numbers copied.
cos::Array shifted(const cos::Array& array, double dx, double dy, std::size_t limit) {
    cos::Array out = array;
    for (std::size_t i = 0; i < out.size() && i < limit; ++i)
        if (const auto v = out[i].as_f64()) out[i] = cos::Object::real(*v + (i % 2 == 0 ? dx : dy));
    return out;
}

void shift_key(cos::Dictionary& dict, std::string_view key, double dx, double dy, std::size_t limit) {
    if (const cos::Array* array = dict.get_array(key)) dict.set(std::string(key), cos::Object::array(shifted(*array, dx, dy, limit)));
}

void shift_ink_list(cos::Dictionary& dict, double dx, double dy) {
    const cos::Array* list = dict.get_array("InkList");
    if (!list) return;
    cos::Array out = *list;
    for (cos::Object& stroke : out)
        if (const cos::Array* points = stroke.as_array()) stroke = cos::Object::array(shifted(*points, dx, dy, SIZE_MAX));
    dict.set("InkList", cos::Object::array(std::move(out)));
}

double nan_min(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }
double nan_max(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

}  // namespace

cos::Object text_string(std::string_view text) { return cos::Object::string(cos::encode_text_string(text)); }

cos::Object point_array(const PointList& points) {
    cos::Array numbers;
    numbers.reserve(points.size() * 2);
    for (const Point& p : points) {
        numbers.push_back(cos::Object::real(p.x));
        numbers.push_back(cos::Object::real(p.y));
    }
    return cos::Object::array(std::move(numbers));
}

cos::Object colour_array(const Rgb& colour) {
    return cos::Object::array({cos::Object::real(clamp_unit(colour.r)), cos::Object::real(clamp_unit(colour.g)),
                               cos::Object::real(clamp_unit(colour.b))});
}

cos::Object rect_array(const Rect& rect) {
    return cos::Object::array({cos::Object::real(rect.x0), cos::Object::real(rect.y0), cos::Object::real(rect.x1),
                               cos::Object::real(rect.y1)});
}

void touch_modified(cos::Dictionary& dict, const CommentMeta& meta) {
    if (meta.date) dict.set("M", cos::Object::string(cos::PdfString::literal(*meta.date)));
}

AnnotResult<void> write_ink_strokes(cos::Document& doc, cos::ObjectId target, const std::vector<PointList>& strokes,
                                    const Rect& rect, const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        cos::Array list;
        list.reserve(strokes.size());
        for (const PointList& stroke : strokes) list.push_back(point_array(stroke));
        dict.set("InkList", cos::Object::array(std::move(list)));
        dict.set("Rect", rect_array(rect));
        touch_modified(dict, meta);
    });
}

AnnotResult<void> write_annots_key(cos::Document& doc, cos::ObjectId page, cos::Array items) {
    return update(doc, page, [&](cos::Dictionary& dict) {
        if (items.empty()) dict.remove("Annots");
        else dict.set("Annots", cos::Object::array(std::move(items)));
    });
}

AnnotResult<void> write_flags(cos::Document& doc, cos::ObjectId target, std::int64_t flags) {
    return update(doc, target, [&](cos::Dictionary& dict) { dict.set("F", cos::Object::from_i64(flags)); });
}

AnnotResult<void> write_contents(cos::Document& doc, cos::ObjectId target, std::string_view text, bool text_comment,
                                 const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        dict.set("Contents", text_string(text));
        if (text_comment) write_rich_text(dict);
        else dict.remove("RC");
        touch_modified(dict, meta);
    });
}

AnnotResult<void> write_popup_link(cos::Document& doc, cos::ObjectId target, cos::ObjectId popup) {
    return update(doc, target, [&](cos::Dictionary& dict) { dict.set("Popup", cos::Object::reference(popup)); });
}

AnnotResult<void> write_box_geometry(cos::Document& doc, cos::ObjectId target, const Rect& rect,
                                     const std::optional<std::array<double, 6>>& callout, const Rect& inner,
                                     const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        dict.set("Rect", rect_array(rect));
        if (callout) {
            cos::Array line;
            for (double v : *callout) line.push_back(cos::Object::real(v));
            dict.set("CL", cos::Object::array(std::move(line)));
            dict.set("RD", rect_array(Rect{inner.x0 - rect.x0, inner.y0 - rect.y0, rect.x1 - inner.x1,
                                           rect.y1 - inner.y1}));
        } else {
            dict.remove("RD");
        }
        touch_modified(dict, meta);
    });
}

AnnotResult<void> shift_rect(cos::Document& doc, cos::ObjectId target, double dx, double dy) {
    return update(doc, target, [&](cos::Dictionary& dict) { shift_key(dict, "Rect", dx, dy, 4); });
}

AnnotResult<void> shift_comment(cos::Document& doc, cos::ObjectId target, double dx, double dy,
                                const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        shift_key(dict, "Rect", dx, dy, 4);
        shift_key(dict, "QuadPoints", dx, dy, SIZE_MAX);
        shift_key(dict, "L", dx, dy, 4);
        shift_key(dict, "CL", dx, dy, SIZE_MAX);
        shift_key(dict, "Vertices", dx, dy, SIZE_MAX);
        shift_ink_list(dict, dx, dy);
        touch_modified(dict, meta);
    });
}

AnnotResult<void> install_appearance(cos::Document& doc, cos::ObjectId target, cos::Dictionary appearance,
                                     std::optional<char32_t> undrawn) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        dict.set("AP", cos::Object::from_dictionary(std::move(appearance)));
        dict.remove("AS");
        fonts::record_undrawn_char(dict, undrawn);
    });
}

AnnotResult<void> join_replace_group(cos::Document& doc, cos::ObjectId target, cos::ObjectId parent) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        dict.set("IRT", cos::Object::reference(parent));
        dict.set("RT", cos::Object::name("Group"));
        dict.set("Subj", text_string("Replace Text"));
    });
}

AnnotResult<void> mark_text_edit_strikeout(cos::Document& doc, cos::ObjectId target) {
    return update(doc, target, [&](cos::Dictionary& dict) { dict.set("IT", cos::Object::name("StrikeOutTextEdit")); });
}

AnnotResult<void> write_fill_colour(cos::Document& doc, cos::ObjectId target, const std::optional<Rgb>& fill,
                                    const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        if (fill) dict.set("IC", colour_array(*fill));
        else dict.remove("IC");
        touch_modified(dict, meta);
    });
}

AnnotResult<void> write_note_fields(cos::Document& doc, cos::ObjectId target, const std::optional<std::string>& author,
                                    const std::optional<std::string>& subject, std::optional<NoteIcon> icon,
                                    const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        if (author) dict.set("T", text_string(*author));
        if (subject) dict.set("Subj", text_string(*subject));
        if (icon) dict.set("Name", cos::Object::name(name(*icon)));
        touch_modified(dict, meta);
    });
}

AnnotResult<void> write_rect(cos::Document& doc, cos::ObjectId target, const Rect& rect, const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        dict.set("Rect", rect_array(rect));
        touch_modified(dict, meta);
    });
}

AnnotResult<void> write_style(cos::Document& doc, cos::ObjectId target, const StyleChange& change, bool text_comment,
                              const CommentMeta& meta) {
    return update(doc, target, [&](cos::Dictionary& dict) {
        if (change.colour) {
            const Rgb c{clamp_unit(change.colour->r), clamp_unit(change.colour->g), clamp_unit(change.colour->b)};
            if (text_comment) {
                const double size = parse_default_appearance(dict).size;
                const std::string da = format_number(c.r) + " " + format_number(c.g) + " " + format_number(c.b) +
                                       " rg /Helv " + format_number(size) + " Tf";
                dict.set("DA", cos::Object::string(cos::PdfString::literal(da)));
                write_rich_text(dict);
            } else {
                dict.set("C", colour_array(c));
            }
        }
        if (change.opacity) {
            const double opacity = clamp_unit(*change.opacity);
            if (opacity < 1) dict.set("CA", cos::Object::real(opacity));
            else dict.remove("CA");
        }
        if (change.width) {
            cos::Dictionary bs;
            if (const cos::Dictionary* current = dict.get_dictionary("BS")) bs = *current;
            bs.set("W", cos::Object::real(std::max(*change.width, 0.0)));
            dict.set("BS", cos::Object::from_dictionary(std::move(bs)));
            dict.remove("Border");
        }
        if (change.line_endings) {
            const std::vector<LineEnding>& e = *change.line_endings;
            if (e.size() == 1) dict.set("LE", cos::Object::name(name(e[0])));
            else if (e.size() >= 2) dict.set("LE", line_endings_array(e[0], e[1]));
        }
        widen_for_line_endings(dict);
        touch_modified(dict, meta);
    });
}

double line_width(const cos::Dictionary& dict) {
    if (const cos::Dictionary* bs = dict.get_dictionary("BS"))
        if (const cos::Object* w = bs->get("W"))
            if (const auto v = w->as_f64()) return std::max(*v, 0.0);
    return 1;
}

void widen_for_line_endings(cos::Dictionary& dict) {
    const auto subtype = dict.get_name("Subtype");
    if (subtype != "Line" && subtype != "PolyLine") return;
    const auto endings = comment_line_endings(dict);
    if (!endings || std::ranges::none_of(*endings, [](LineEnding e) { return e != LineEnding::None; })) return;
    const auto points = point_list(dict, subtype == "Line" ? "L" : "Vertices");
    if (!points) return;
    const BoundingBox b = bbox_of_points(std::nullopt, *points);
    if (!b) return;
    const double w = line_width(dict);
    const double margin = w * 0.5 + (w * 3 + 6) + 1;
    std::vector<double> r;
    if (const cos::Array* rect = dict.get_array("Rect"))
        for (const cos::Object& element : *rect)
            if (const auto v = element.as_f64()) r.push_back(*v);
    if (r.size() < 4) return;
    const Rect grown{nan_min(r[0], b->x0 - margin), nan_min(r[1], b->y0 - margin), nan_max(r[2], b->x1 + margin),
                     nan_max(r[3], b->y1 + margin)};
    if (grown.x0 == r[0] && grown.y0 == r[1] && grown.x1 == r[2] && grown.y1 == r[3]) return;
    dict.set("Rect", rect_array(grown));
}

}  // namespace zantorel::annot
