// Moving, resizing, filling and the properties of a comment; marks, locks and text.
#include <algorithm>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/geometry.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace {

bool ok(double v) { return std::isfinite(v) && std::abs(v) < 10'000'000; }
bool ok(const Rect& r) { return ok(r.x0) && ok(r.y0) && ok(r.x1) && ok(r.y1); }
double nan_min(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }
double nan_max(double a, double b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }
Rect normalised(const Rect& r) { return {nan_min(r.x0, r.x1), nan_min(r.y0, r.y1), nan_max(r.x0, r.x1), nan_max(r.y0, r.y1)}; }

AnnotError message(std::string text) { return AnnotError::message_text(std::move(text)); }
AnnotError too_small() { return message("invalid rectangle (too small)"); }

std::string subtype_text(const cos::Dictionary& dict) { return base::utf8_lossy(dict.get_name("Subtype").value_or("")); }

// Locates the comment and refuses a locked one.
AnnotResult<CommentLocation> unlocked_comment(cos::Document& doc, std::size_t page, std::size_t position) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    if (auto unlocked = ensure_unlocked(doc, located->comment); !unlocked) return std::unexpected(unlocked.error());
    return located;
}

std::vector<PointList> ink_strokes_of(const cos::Document& doc, const cos::Dictionary& dict) {
    const cos::Object* value = dict.get("InkList");
    if (!value) return {};
    const cos::ObjectRef resolved = doc.resolve(*value);
    const auto items = resolved_array_items(resolved.get());
    return items ? read_ink_strokes(doc, *items) : std::vector<PointList>{};
}

AnnotResult<void> resize_drawing(cos::Document& doc, cos::ObjectId id, const cos::Dictionary& saved, const Rect& rect,
                                 const CommentMeta& meta) {
    const Rect box = normalised(rect);
    const std::vector<PointList> strokes = ink_strokes_of(doc, saved);
    const BoundingBox b = bbox_of_point_groups(std::nullopt, {}, strokes, {});
    if (!b) return std::unexpected(message("the drawing has no strokes"));
    Rect old = *b;
    if (const std::vector<double> r = resolved_numbers(doc, saved.get("Rect")); r.size() == 4)
        old = normalised(Rect{r[0], r[1], r[2], r[3]});
    const double l = std::max(b->x0 - old.x0, 0.0), d = std::max(b->y0 - old.y0, 0.0);
    const double r = std::max(old.x1 - b->x1, 0.0), u = std::max(old.y1 - b->y1, 0.0);
    const Rect target{box.x0 + l, box.y0 + d, box.x1 - r, box.y1 - u};
    if (!ok(box) || box.width() < 1 || box.height() < 1 || target.x0 > target.x1 || target.y0 > target.y1)
        return std::unexpected(too_small());
    const std::vector<PointList> mapped = map_strokes_between_rects(strokes, *b, target);
    if (auto written = write_ink_strokes(doc, id, mapped, box, meta); !written) return written;
    return regenerate_or_restore(doc, id, saved);
}

// The point on the side of the box that faces the knee.
Point facing_point(const Rect& box, Point knee) {
    if (box.x0 > knee.x) return {box.x0, (box.y0 + box.y1) / 2};
    if (knee.x > box.x1) return {box.x1, (box.y0 + box.y1) / 2};
    if (box.y1 < knee.y) return {(box.x0 + box.x1) / 2, box.y1};
    return {(box.x0 + box.x1) / 2, box.y0};
}

// The height (and, without a usable width, the width) a text box needs for its text.
std::optional<Rect> refitted_text_box(const cos::Dictionary& dict, std::string_view text) {
    const double size = parse_default_appearance(dict).size;
    double p = 6;
    if (const cos::Dictionary* bs = dict.get_dictionary("BS"))
        if (const cos::Object* w = bs->get("W"))
            if (const auto v = w->as_f64()) p = (std::max(*v, 0.0) + 2) * 2;
    const cos::Array* rect = dict.get_array("Rect");
    if (!rect || rect->size() != 4) return std::nullopt;
    std::array<double, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = (*rect)[i].as_f64();
        if (!v || !std::isfinite(*v)) return std::nullopt;
        r[i] = *v;
    }
    Rect box{r[0], r[1], r[2], r[3]};
    if (dict.contains_key("CL")) {
        const std::vector<double> rd = direct_numbers(dict, "RD");
        const cos::Array* rd_array = dict.get_array("RD");
        if (!rd_array || rd_array->size() != 4 || rd.size() != 4 ||
            std::ranges::any_of(rd, [](double v) { return !(v >= 0); }))
            return std::nullopt;
        box = {box.x0 + rd[0], box.y0 + rd[1], box.x1 - rd[2], box.y1 - rd[3]};
    }
    double width = box.x1 - box.x0;
    if (!(std::isfinite(width) && width >= 1))
        width = std::clamp(widest_line_width(text, size, 0) + p + 4, 40.0, 300.0);
    const std::size_t lines =
        std::max<std::size_t>(fonts::wrap_standard_font_text(text, size, std::max(width - p, 1.0)).size(), 1);
    const double left = std::min(box.x0, box.x1), top = std::max(box.y0, box.y1);
    return Rect{left, top - p - 2 - 1.2 * size * static_cast<double>(lines), left + width, top};
}

}  // namespace

AnnotResult<void> move_comment(cos::Document& doc, std::size_t page, std::size_t position, double dx, double dy,
                               const CommentMeta& meta) {
    if (!ok(dx) || !ok(dy)) return std::unexpected(message("invalid offset"));
    auto located = unlocked_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const auto popup = dictionary_of(doc, located->comment.number).get_reference("Popup");
    if (auto shifted = shift_comment(doc, located->comment, dx, dy, meta); !shifted) return shifted;
    if (popup && doc.get_object(popup->number)->as_dictionary()) return shift_rect(doc, *popup, dx, dy);
    return {};
}

AnnotResult<void> set_comment_rect(cos::Document& doc, cos::ObjectId comment, const Rect& rect, const CommentMeta& meta,
                                   bool skip_check) {
    const Rect box = normalised(rect);
    if (!ok(box) || box.width() < 1 || box.height() < 1) return std::unexpected(too_small());
    const cos::Dictionary saved = dictionary_of(doc, comment.number);
    if (!skip_check)
        if (auto check = check_redrawable(doc, saved); !check) return check;
    std::optional<std::array<double, 6>> callout;
    Rect outer = box;
    if (const std::vector<double> cl = direct_numbers(saved, "CL"); cl.size() == 6) {
        const Point end = facing_point(box, Point{cl[2], cl[3]});
        callout = std::array<double, 6>{cl[0], cl[1], cl[2], cl[3], end.x, end.y};
        const double w = line_width(saved);
        const double margin = 0.5 * w + (3 * w + 6) + 1;
        const Point ends[] = {{cl[0], cl[1]}, {cl[2], cl[3]}};
        if (const BoundingBox line = bbox_of_line_ends(std::nullopt, ends, 0)) {
            outer = {nan_min(box.x0, line->x0 - margin), nan_min(box.y0, line->y0 - margin),
                     nan_max(box.x1, line->x1 + margin), nan_max(box.y1, line->y1 + margin)};
        }
    }
    if (auto written = write_box_geometry(doc, comment, outer, callout, box, meta); !written) return written;
    if (!skip_check) return regenerate_or_restore(doc, comment, saved);
    auto redrawn = regenerate_unchecked(doc, comment);
    if (!redrawn) doc.set_object(comment.number, comment.generation, cos::Object::from_dictionary(saved));
    return redrawn;
}

AnnotResult<void> resize_comment(cos::Document& doc, std::size_t page, std::size_t position, const Rect& rect,
                                 const CommentMeta& meta) {
    auto located = unlocked_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const cos::Dictionary saved = dictionary_of(doc, located->comment.number);
    const std::string subtype = subtype_text(saved);
    if (subtype == "Stamp") {
        const Rect box = normalised(rect);
        if (!ok(box) || !(box.x1 > box.x0) || !(box.y1 > box.y0)) return std::unexpected(too_small());
        return write_rect(doc, located->comment, box, meta);
    }
    if (subtype == "Ink") return resize_drawing(doc, located->comment, saved, rect, meta);
    if (subtype == "Square" || subtype == "Circle" || subtype == "FreeText")
        return set_comment_rect(doc, located->comment, rect, meta, false);
    return std::unexpected(message(subtype + " comments can't be resized"));
}

AnnotResult<void> set_fill(cos::Document& doc, std::size_t page, std::size_t position, const std::optional<Rgb>& fill,
                           const CommentMeta& meta) {
    auto located = unlocked_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const cos::Dictionary saved = dictionary_of(doc, located->comment.number);
    const std::string subtype = subtype_text(saved);
    if (subtype != "Square" && subtype != "Circle" && subtype != "Polygon")
        return std::unexpected(message("only rectangles, ovals and polygons can be filled"));
    if (!build_appearance(saved)) return std::unexpected(AnnotError::cant_restyle(subtype));
    if (fill && (!ok(fill->r) || !ok(fill->g) || !ok(fill->b))) return std::unexpected(message("invalid fill colour"));
    if (auto check = check_redrawable(doc, saved); !check) return check;
    if (auto written = write_fill_colour(doc, located->comment, fill, meta); !written) return written;
    return regenerate_or_restore(doc, located->comment, saved);
}

AnnotResult<void> set_comment_properties(cos::Document& doc, std::size_t page, std::size_t position,
                                         const std::optional<std::string>& author,
                                         const std::optional<std::string>& subject, std::optional<NoteIcon> icon,
                                         const CommentMeta& meta) {
    auto located = unlocked_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    if (icon && dictionary_of(doc, located->comment.number).get_name("Subtype") != "Text")
        return std::unexpected(message("only sticky notes have an icon"));
    if (auto written = write_note_fields(doc, located->comment, author, subject, icon, meta); !written) return written;
    if (icon) return regenerate_appearance(doc, located->comment);
    return {};
}

AnnotResult<void> orient_picture_stamp(cos::Document& doc, std::size_t page, std::size_t position,
                                       std::uint32_t degrees) {
    if (degrees != 90 && degrees != 180 && degrees != 270) return {};
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const cos::Dictionary dict = dictionary_of(doc, located->comment.number);
    if (dict.get_name("Subtype") != "Stamp" || !dict.contains_key("ZTPicture"))
        return std::unexpected(message("only a picture stamp can be oriented"));
    const cos::Object* ap = dict.get("AP");
    const cos::ObjectRef ap_object = ap ? doc.resolve(*ap) : nullptr;
    const cos::Dictionary* ap_dict = ap_object ? ap_object->as_dictionary() : nullptr;
    const auto normal = ap_dict ? ap_dict->get_reference("N") : std::nullopt;
    if (!normal) return std::unexpected(message("the stamp has no normal appearance"));
    cos::Object stream = *doc.get_object(normal->number);
    cos::Stream* s = stream.as_stream_mut();
    if (!s) return std::unexpected(message("the stamp's normal appearance is not a stream"));
    const double m[3][4] = {{0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    const auto& row = m[degrees / 90 - 1];
    s->dict.set("Matrix", cos::Object::array({cos::Object::real(row[0]), cos::Object::real(row[1]),
                                              cos::Object::real(row[2]), cos::Object::real(row[3]),
                                              cos::Object::real(0), cos::Object::real(0)}));
    doc.set_object(normal->number, normal->generation, std::move(stream));
    return {};
}

AnnotResult<std::size_t> mark_comment(cos::Document& doc, std::size_t page, std::size_t position, bool marked,
                                      std::string_view author, const CommentMeta& meta) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const cos::Dictionary comment = dictionary_of(doc, located->comment.number);
    if (comment.get_name("Subtype") == "Popup") return std::unexpected(message("pop-ups can't be marked"));
    const std::string state = marked ? "Marked" : "Unmarked";
    const std::string shown = author.empty() ? std::string("unknown") : std::string(author);
    cos::Dictionary reply =
        new_annotation_dict("Text", Rect{}, located->page, state + " set by " + shown, author, meta);
    const cos::Object* rect = comment.get("Rect");
    reply.set("Rect", rect ? *rect : rect_array(Rect{}));
    reply.set("IRT", cos::Object::reference(located->comment));
    reply.set("F", cos::Object::from_i64(30));
    reply.set("State", cos::Object::string(cos::encode_text_string(state)));
    reply.set("StateModel", cos::Object::string(cos::encode_text_string("Marked")));
    const auto id = doc.add_dictionary(std::move(reply));
    if (!id) return std::unexpected(message("the document has no free object number left"));
    return append_to_annots(doc, located->page, *id);
}

AnnotResult<void> set_comment_locked(cos::Document& doc, std::size_t page, std::size_t position, bool locked) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const std::int64_t flags = object_flags(doc, located->comment.number);
    return write_flags(doc, located->comment, locked ? (flags | kLockedFlag) : (flags & ~kLockedFlag));
}

AnnotResult<void> set_comment_text(cos::Document& doc, std::size_t page, std::size_t position, std::string_view text,
                                   const CommentMeta& meta) {
    auto located = unlocked_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const bool text_comment = dictionary_of(doc, located->comment.number).get_name("Subtype") == "FreeText";
    if (auto written = write_contents(doc, located->comment, text, text_comment, meta); !written) return written;
    if (!text_comment) return {};
    const cos::Dictionary dict = dictionary_of(doc, located->comment.number);
    const auto box = refitted_text_box(dict, text);
    if (!box) return regenerate_unchecked(doc, located->comment);
    return set_comment_rect(doc, located->comment, *box, meta, true);
}

}  // namespace zantorel::annot
