#include "zantorel/annot/create.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/geometry.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/rich_text.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace {

using K = CommentKind;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

bool ok(double v) { return std::isfinite(v) && std::abs(v) < 10'000'000; }
bool ok(Point p) { return ok(p.x) && ok(p.y); }
bool ok(const Rect& r) { return ok(r.x0) && ok(r.y0) && ok(r.x1) && ok(r.y1); }
bool ok(const Quad& q) { return std::ranges::all_of(q, [](double v) { return ok(v); }); }
bool ok(const PointList& points) { return std::ranges::all_of(points, [](Point p) { return ok(p); }); }
double clamp_unit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

Rect normalised(const Rect& r) {
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}
Rect grown(const Rect& r, double by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }
Rect bounds(const BoundingBox& box) { return box.value_or(Rect{}); }

AnnotError invalid(std::string_view what) { return AnnotError::message_text("invalid " + std::string(what)); }
AnnotError no_object_number() { return AnnotError::message_text("the document has no free object number left"); }

AnnotResult<Rect> sized_rect(const Rect& r, std::string_view what) {
    const Rect n = normalised(r);
    if (!ok(r) || n.width() < 1 || n.height() < 1) return std::unexpected(invalid(what));
    return n;
}

double extra_for_endings(LineEnding a, LineEnding b, double w) {
    return a != LineEnding::None || b != LineEnding::None ? 3 * w + 6 : 0;
}

AnnotResult<Rect> drawing_rect(const std::vector<PointList>& strokes, double w) {
    const bool any_point = std::ranges::any_of(strokes, [](const PointList& s) { return !s.empty(); });
    if (!any_point || !std::ranges::all_of(strokes, [](const PointList& s) { return ok(s); }))
        return std::unexpected(invalid("drawing (no points)"));
    BoundingBox b = bbox_of_point_groups(std::nullopt, {}, strokes, {});
    b = bbox_of_smoothed_strokes(b, strokes);
    return grown(bounds(b), 0.5 * w + 1);
}

// The rectangle of the new annotation, or the refusal of its geometry.
AnnotResult<Rect> geometry(const CommentKind& kind, double w) {
    return std::visit(
        Overloaded{
            [](const K::Note& k) -> AnnotResult<Rect> {
                if (!ok(k.position)) return std::unexpected(invalid("position"));
                return Rect{k.position.x, k.position.y - 20, k.position.x + 20, k.position.y};
            },
            [](const K::FileAttachment& k) -> AnnotResult<Rect> {
                if (!ok(k.position)) return std::unexpected(invalid("position"));
                return Rect{k.position.x, k.position.y - 20, k.position.x + 20, k.position.y};
            },
            [](const K::TextMarkup& k) -> AnnotResult<Rect> {
                if (k.quads.empty() || !std::ranges::all_of(k.quads, [](const Quad& q) { return ok(q); }))
                    return std::unexpected(invalid("text area (no quadrilaterals)"));
                return bounds(bbox_of_quads(std::nullopt, k.quads));
            },
            [](const K::Redact& k) -> AnnotResult<Rect> {
                if (k.quads.empty() || !std::ranges::all_of(k.quads, [](const Quad& q) { return ok(q); }))
                    return std::unexpected(invalid("text area (no quadrilaterals)"));
                return bounds(bbox_of_quads(std::nullopt, k.quads));
            },
            [](const K::Rectangle& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::Oval& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::TextBox& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::Typewriter& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::FillSignMark& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::Stamp& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::TypedSignature& k) { return sized_rect(k.rect, "rectangle (too small)"); },
            [](const K::Caret& k) { return sized_rect(k.rect, "caret"); },
            [](const K::Picture& k) -> AnnotResult<Rect> {
                const Rect n = normalised(k.rect);
                if (!ok(k.rect) || !(n.width() > 0) || !(n.height() > 0)) return std::unexpected(invalid("rectangle (empty)"));
                return n;
            },
            [w](const K::Line& k) -> AnnotResult<Rect> {
                if (!ok(k.from) || !ok(k.to) || std::hypot(k.to.x - k.from.x, k.to.y - k.from.y) < 1)
                    return std::unexpected(invalid("line (too short)"));
                const Point ends[] = {k.from, k.to};
                return grown(bounds(bbox_of_points(std::nullopt, ends)),
                             0.5 * w + 1 + extra_for_endings(k.start, k.end, w));
            },
            [w](const K::Pencil& k) { return drawing_rect(k.strokes, w); },
            [w](const K::InkSignature& k) { return drawing_rect(k.strokes, w); },
            [w](const K::Polygon& k) -> AnnotResult<Rect> {
                const BoundingBox b = bbox_of_points(std::nullopt, k.vertices);
                if (k.vertices.size() < 3 || !ok(k.vertices) || !b || b->width() < 1 || b->height() < 1)
                    return std::unexpected(invalid("polygon (it needs three points)"));
                return grown(*b, 0.5 * w + 1 + (k.cloud ? (1.5 * w + 6) * 1.5 : 0));
            },
            [w](const K::PolyLine& k) -> AnnotResult<Rect> {
                const BoundingBox b = bbox_of_points(std::nullopt, k.vertices);
                if (k.vertices.size() < 2 || !ok(k.vertices) || !b || (b->width() < 1 && b->height() < 1))
                    return std::unexpected(invalid("connected lines (they need two points)"));
                return grown(*b, 0.5 * w + 1 + extra_for_endings(k.start, k.end, w));
            },
            [w](const K::Callout& k) -> AnnotResult<Rect> {
                const Rect t = normalised(k.text_rect);
                if (!ok(k.text_rect) || t.width() < 1 || t.height() < 1 || !ok(k.knee) || !ok(k.tip))
                    return std::unexpected(invalid("callout"));
                const Point line[] = {k.knee, k.tip};
                const Rect l = grown(bounds(bbox_of_points(std::nullopt, line)), 3.5 * w + 7);
                return Rect{std::min(t.x0, l.x0), std::min(t.y0, l.y0), std::max(t.x1, l.x1), std::max(t.y1, l.y1)};
            },
        },
        kind.value);
}

cos::Object quad_array(const std::vector<Quad>& quads) {
    cos::Array numbers;
    numbers.reserve(quads.size() * 8);
    for (const Quad& q : quads)
        for (double v : q) numbers.push_back(cos::Object::real(v));
    return cos::Object::array(std::move(numbers));
}

cos::Object ink_list(const std::vector<PointList>& strokes) {
    cos::Array list;
    for (const PointList& stroke : strokes)
        if (!stroke.empty()) list.push_back(point_array(stroke));
    return cos::Object::array(std::move(list));
}

int page_turn(const cos::Document& doc, std::size_t page) {
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    return page < pages.size() ? content::page_rotation(pages[page].dict, doc) : 0;
}

double text_size(double size) { return std::isfinite(size) && size > 0 ? std::clamp(size, 1.0, 400.0) : 12; }

std::string picture_name(std::string_view name) {
    std::string out = "ZTCustom";
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

// The callout's line: the tip, the knee and the point of the text box facing the knee.
std::array<double, 6> callout_line(const K::Callout& k) {
    const Rect t = normalised(k.text_rect);
    Point attach;
    if (t.x0 > k.knee.x) attach = {t.x0, (t.y0 + t.y1) / 2};
    else if (k.knee.x > t.x1) attach = {t.x1, (t.y0 + t.y1) / 2};
    else if (t.y1 < k.knee.y) attach = {(t.x0 + t.x1) / 2, t.y1};
    else attach = {(t.x0 + t.x1) / 2, t.y0};
    return {k.tip.x, k.tip.y, k.knee.x, k.knee.y, attach.x, attach.y};
}

void write_text_comment_keys(cos::Dictionary& dict, const NewComment& request, double size, bool typewriter) {
    if (typewriter) dict.set("IT", cos::Object::name("FreeTextTypeWriter"));
    const Rgb& c = request.style.colour;
    const std::string da = format_number(clamp_unit(c.r)) + " " + format_number(clamp_unit(c.g)) + " " +
                           format_number(clamp_unit(c.b)) + " rg /Helv " + format_number(size) + " Tf";
    dict.set("DA", cos::Object::string(cos::PdfString::literal(da)));
    dict.set("Q", cos::Object::from_i64(0));
    if (request.style.fill) dict.set("C", colour_array(*request.style.fill));
    write_border_style(request.style, dict);
    write_rich_text(dict);
}

// The embedded file and its file specification; the specification's id.
AnnotResult<cos::ObjectId> embed_file(cos::Document& doc, const K::FileAttachment& k, std::string_view name,
                                      const CommentMeta& meta) {
    cos::Dictionary params;
    params.set("Size", cos::Object::from_i64(static_cast<std::int64_t>(k.bytes.size())));
    if (meta.date) params.set("ModDate", cos::Object::string(cos::PdfString::literal(*meta.date)));
    cos::Dictionary file;
    file.set("Type", cos::Object::name("EmbeddedFile"));
    file.set("Params", cos::Object::from_dictionary(std::move(params)));
    const auto file_id = doc.add_object(cos::Object::stream(cos::Stream::new_flate(std::move(file), k.bytes)));
    if (!file_id) return std::unexpected(no_object_number());
    cos::Dictionary ef;
    ef.set("F", cos::Object::reference(*file_id));
    ef.set("UF", cos::Object::reference(*file_id));
    cos::Dictionary spec;
    spec.set("Type", cos::Object::name("Filespec"));
    spec.set("F", text_string(name));
    spec.set("UF", text_string(name));
    spec.set("EF", cos::Object::from_dictionary(std::move(ef)));
    const auto spec_id = doc.add_dictionary(std::move(spec));
    if (!spec_id) return std::unexpected(no_object_number());
    return *spec_id;
}

AnnotResult<void> shape_keys(cos::Dictionary& dict, const CommentStyle& style) {
    dict.set("C", colour_array(style.colour));
    if (style.fill) dict.set("IC", colour_array(*style.fill));
    write_border_style(style, dict);
    return {};
}

AnnotResult<void> ink_keys(cos::Dictionary& dict, const CommentStyle& style, const std::vector<PointList>& strokes) {
    dict.set("C", colour_array(style.colour));
    dict.set("InkList", ink_list(strokes));
    write_border_style(style, dict);
    return {};
}

// The keys of the kind, after Subj and CA.
AnnotResult<void> write_kind_keys(cos::Document& doc, cos::Dictionary& dict, const NewComment& request,
                                  const CommentMeta& meta) {
    const CommentStyle& style = request.style;
    const cos::Object colour = colour_array(style.colour);
    return std::visit(
        Overloaded{
            [&](const K::Note& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Name", cos::Object::name(name(k.icon)));
                dict.set("F", cos::Object::from_i64(28));
                dict.set("Open", cos::Object::boolean(false));
                return {};
            },
            [&](const K::TextMarkup& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("QuadPoints", quad_array(k.quads));
                return {};
            },
            [&](const K::Rectangle&) -> AnnotResult<void> { return shape_keys(dict, style); },
            [&](const K::Oval&) -> AnnotResult<void> { return shape_keys(dict, style); },
            [&](const K::Line& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("L", cos::Object::array({cos::Object::real(k.from.x), cos::Object::real(k.from.y),
                                                  cos::Object::real(k.to.x), cos::Object::real(k.to.y)}));
                if (k.start != LineEnding::None || k.end != LineEnding::None)
                    dict.set("LE", line_endings_array(k.start, k.end));
                write_border_style(style, dict);
                return {};
            },
            [&](const K::Pencil& k) -> AnnotResult<void> { return ink_keys(dict, style, k.strokes); },
            [&](const K::InkSignature& k) -> AnnotResult<void> { return ink_keys(dict, style, k.strokes); },
            [&](const K::TextBox& k) -> AnnotResult<void> {
                write_text_comment_keys(dict, request, text_size(k.font_size), false);
                return {};
            },
            [&](const K::Typewriter& k) -> AnnotResult<void> {
                write_text_comment_keys(dict, request, text_size(k.font_size), true);
                return {};
            },
            [&](const K::FillSignMark& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Name", cos::Object::name(name(k.mark)));
                write_border_style(style, dict);
                return {};
            },
            [&](const K::Stamp& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Name", cos::Object::name(icon_name(k.stamp)));
                dict.set("ZTStamp", cos::Object::boolean(true));
                if (k.by_line) dict.set("ZTByLine", text_string(*k.by_line));
                if (const int turn = page_turn(doc, request.page); turn == 90 || turn == 180 || turn == 270)
                    dict.set("ZTStampRotate", cos::Object::from_i64(turn));
                return {};
            },
            [&](const K::TypedSignature& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Name", cos::Object::name("ZTTypedSignature"));
                // Stored as fractions of the rectangle, which the appearance reads them as, so
                // that the outline follows the rectangle when the signature is moved or resized.
                const Rect r = normalised(k.rect);
                cos::Array outline;
                for (const PointList& line : k.outline) {
                    if (line.size() <= 2) continue;
                    PointList fractions;
                    fractions.reserve(line.size());
                    for (const Point& p : line) fractions.push_back({(p.x - r.x0) / r.width(), (p.y - r.y0) / r.height()});
                    outline.push_back(point_array(fractions));
                }
                dict.set("ZTOutline", cos::Object::array(std::move(outline)));
                return {};
            },
            [&](const K::Picture& k) -> AnnotResult<void> {
                const std::string filtered = picture_name(k.name);
                dict.set("Name", cos::Object::name(filtered));
                dict.set("ZTPicture", cos::Object::reference(k.picture));
                dict.set("ZTPictureImage", cos::Object::boolean(k.from_image));
                dict.set("ZTPictureSize", cos::Object::array({cos::Object::real(k.picture_size.width),
                                                              cos::Object::real(k.picture_size.height)}));
                const int turn = page_turn(doc, request.page);
                if (k.from_image && (filtered == "ZTCustomInitials" || filtered == "ZTCustomSignature") && turn != 0)
                    dict.set("ZTPictureRotate", cos::Object::from_i64(turn));
                return {};
            },
            [&](const K::Redact& k) -> AnnotResult<void> {
                dict.set("C", colour);
                // No fill is no IC: the mark then paints only its overlay text.
                if (style.fill) dict.set("IC", colour_array(*style.fill));
                dict.set("QuadPoints", quad_array(k.quads));
                if (!k.overlay_text.empty()) {
                    const OverlayTextStyle& o = k.overlay;
                    dict.set("OverlayText", text_string(k.overlay_text));
                    const double size = o.size > 0 ? std::min(o.size, 400.0) : 0;
                    const std::string da = format_number(clamp_unit(o.colour.r)) + " " +
                                           format_number(clamp_unit(o.colour.g)) + " " +
                                           format_number(clamp_unit(o.colour.b)) + " rg /" +
                                           std::string(resource_name(o.font)) + " " + format_number(size) + " Tf";
                    dict.set("DA", cos::Object::string(cos::PdfString::literal(da)));
                    dict.set("Q", cos::Object::from_i64(std::min<int>(o.align, 2)));
                    if (o.repeat) dict.set("Repeat", cos::Object::boolean(true));
                }
                return {};
            },
            [&](const K::Polygon& k) -> AnnotResult<void> {
                dict.set("C", colour);
                if (style.fill) dict.set("IC", colour_array(*style.fill));
                dict.set("Vertices", point_array(k.vertices));
                if (k.cloud) {
                    dict.set("IT", cos::Object::name("PolygonCloud"));
                    cos::Dictionary be;
                    be.set("S", cos::Object::name("C"));
                    be.set("I", cos::Object::from_i64(1));
                    dict.set("BE", cos::Object::from_dictionary(std::move(be)));
                }
                write_border_style(style, dict);
                return {};
            },
            [&](const K::PolyLine& k) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Vertices", point_array(k.vertices));
                if (k.start != LineEnding::None || k.end != LineEnding::None)
                    dict.set("LE", line_endings_array(k.start, k.end));
                write_border_style(style, dict);
                return {};
            },
            [&](const K::Callout& k) -> AnnotResult<void> {
                dict.set("IT", cos::Object::name("FreeTextCallout"));
                cos::Array line;
                for (double v : callout_line(k)) line.push_back(cos::Object::real(v));
                dict.set("CL", cos::Object::array(std::move(line)));
                dict.set("LE", cos::Object::name(name(k.ending)));
                const std::vector<double> r = number_array(dict, "Rect").value_or(std::vector<double>(4, 0));
                const Rect t = normalised(k.text_rect);
                dict.set("RD", rect_array(Rect{t.x0 - r[0], t.y0 - r[1], r[2] - t.x1, r[3] - t.y1}));
                write_text_comment_keys(dict, request, text_size(k.font_size), false);
                return {};
            },
            [&](const K::Caret&) -> AnnotResult<void> {
                dict.set("C", colour);
                dict.set("Sy", cos::Object::name("None"));
                return {};
            },
            [&](const K::FileAttachment& k) -> AnnotResult<void> {
                const std::string file_name(base::trim_white_space(k.file_name));
                dict.set("C", colour);
                dict.set("Name", cos::Object::name(name(k.icon)));
                dict.set("F", cos::Object::from_i64(28));
                auto spec = embed_file(doc, k, file_name, meta);
                if (!spec) return std::unexpected(spec.error());
                dict.set("FS", cos::Object::reference(*spec));
                if (request.contents.empty()) dict.set("Contents", text_string(file_name));
                return {};
            },
        },
        request.kind.value);
}

bool is_fill_sign_kind(const CommentKind& kind) {
    if (kind.get_if<K::Typewriter>() || kind.get_if<K::FillSignMark>() || kind.get_if<K::InkSignature>() ||
        kind.get_if<K::TypedSignature>())
        return true;
    const K::Picture* picture = kind.get_if<K::Picture>();
    return picture && picture->from_image && (picture->name == "Signature" || picture->name == "Initials");
}

AnnotResult<void> append_popup(cos::Document& doc, cos::ObjectId note, const Rect& rect, cos::Array& annots) {
    cos::Dictionary popup;
    popup.set("Type", cos::Object::name("Annot"));
    popup.set("Subtype", cos::Object::name("Popup"));
    popup.set("Rect", rect_array(Rect{rect.x1 + 10, rect.y1 - 120, rect.x1 + 210, rect.y1}));
    popup.set("Parent", cos::Object::reference(note));
    popup.set("Open", cos::Object::boolean(false));
    popup.set("F", cos::Object::from_i64(28));
    const auto id = doc.add_dictionary(std::move(popup));
    if (!id) return std::unexpected(no_object_number());
    if (auto linked = write_popup_link(doc, note, *id); !linked) return linked;
    annots.push_back(cos::Object::reference(*id));
    return {};
}

}  // namespace

void write_border_style(const CommentStyle& style, cos::Dictionary& dict) {
    cos::Dictionary bs;
    bs.set("W", cos::Object::real(std::max(style.width, 0.0)));
    bs.set("S", cos::Object::name("S"));
    dict.set("BS", cos::Object::from_dictionary(std::move(bs)));
}

AnnotResult<std::size_t> create_annotation(cos::Document& doc, const NewComment& request, const CommentMeta& meta) {
    auto pages = annot_page_ids(doc);
    if (!pages) return std::unexpected(pages.error());
    return create_annotation(doc, request, meta, *pages);
}

AnnotResult<std::size_t> create_annotation(cos::Document& doc, const NewComment& request, const CommentMeta& meta,
                                           std::span<const cos::ObjectId> page_ids) {
    if (request.page >= page_ids.size()) return std::unexpected(AnnotError::page_missing(request.page));
    const cos::ObjectId* page = &page_ids[request.page];
    const CommentStyle& style = request.style;
    const Rgb& c = style.colour;
    if (!ok(c.r) || !ok(c.g) || !ok(c.b) || !std::isfinite(style.opacity) || !std::isfinite(style.width))
        return std::unexpected(AnnotError::message_text("invalid style"));
    const double w = std::max(style.width, 0.0);
    auto rect = geometry(request.kind, w);
    if (!rect) return std::unexpected(rect.error());
    if (const K::FileAttachment* file = request.kind.get_if<K::FileAttachment>();
        file && base::trim_white_space(file->file_name).empty())
        return std::unexpected(AnnotError::message_text("the attached file needs a name"));

    cos::Dictionary dict =
        new_annotation_dict(name(subtype(request.kind)), *rect, *page, request.contents, request.author, meta);
    dict.set("Subj", text_string(display_name(request.kind)));
    if (const double opacity = clamp_unit(style.opacity); opacity < 1) dict.set("CA", cos::Object::real(opacity));
    if (auto keys = write_kind_keys(doc, dict, request, meta); !keys) return std::unexpected(keys.error());
    if (is_fill_sign_kind(request.kind)) dict.set("ZTFillSign", cos::Object::boolean(true));
    if (request.kind.get_if<K::Redact>())
        if (const auto undrawable = first_undrawable_char(dict))
            return std::unexpected(
                AnnotError::undrawable(fonts::standard_font_char_error(undrawable->label, undrawable->character)));

    const auto id = doc.add_dictionary(std::move(dict));
    if (!id) return std::unexpected(no_object_number());
    if (auto drawn = regenerate_unchecked(doc, *id); !drawn) return std::unexpected(drawn.error());
    cos::Array annots = page_annots(doc, page->number);
    const std::size_t position = annots.size();
    annots.push_back(cos::Object::reference(*id));
    if (request.kind.get_if<K::Note>())
        if (auto popup = append_popup(doc, *id, *rect, annots); !popup) return std::unexpected(popup.error());
    if (auto written = write_page_annots(doc, *page, std::move(annots)); !written)
        return std::unexpected(written.error());
    return position;
}

}  // namespace zantorel::annot
