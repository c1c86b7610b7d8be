#include "zantorel/gui/comments/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::gui::comments {

namespace {

constexpr double kMinLine = 2;        // PDF units: shorter lines and thinner boxes make nothing
constexpr float kHitGrowth = 3;       // points around a comment that still hit it
constexpr float kHandleReach = 7;     // points from a handle that grab it
constexpr float kMinResized = 4;      // points: the smallest side of a resized comment
constexpr float kEraserRadius = 6;    // points

double distance(PdfPoint a, PdfPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

annot::PointList point_list(std::span<const PdfPoint> points) {
    annot::PointList list;
    list.reserve(points.size());
    for (const PdfPoint& p : points) list.push_back({p.x, p.y});
    return list;
}

// Turns normalised page fractions by the display rotation, and back.
std::array<double, 2> unrotate(std::uint16_t rotation, double x, double y) {
    switch (rotation) {
        case 90: return {y, 1 - x};
        case 180: return {1 - x, 1 - y};
        case 270: return {1 - y, x};
        default: return {x, y};
    }
}
std::array<double, 2> rotate(std::uint16_t rotation, double x, double y) {
    switch (rotation) {
        case 90: return {1 - y, x};
        case 180: return {1 - x, 1 - y};
        case 270: return {y, 1 - x};
        default: return {x, y};
    }
}

Rect boxed(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

Rect normalised(float x0, float y0, float x1, float y1) { return boxed({x0, y0}, {x1, y1}); }

bool on_page(const CommentEntry& c, const CommentLayer& layer) {
    return c.page == layer.page && is_top_level(c) && (!layer.fill_sign_only || c.fill_sign);
}

}  // namespace

std::array<double, 2> screen_to_view(const PagePlacement& placement, Vec2 screen) {
    const double w = std::max(static_cast<double>(placement.rect.width()), 0.001);
    const double h = std::max(static_cast<double>(placement.rect.height()), 0.001);
    const auto [u, v] = unrotate(placement.rotation, (screen.x - placement.rect.min.x) / w,
                                 (screen.y - placement.rect.min.y) / h);
    return {u * placement.width, v * placement.height};
}

PdfPoint screen_to_pdf(const PagePlacement& placement, const PageGeometry& geometry, Vec2 screen) {
    const auto [vx, vy] = screen_to_view(placement, screen);
    const auto [x, y] = geometry.view_to_pdf(static_cast<float>(vx), static_cast<float>(vy));
    return {x, y};
}

Vec2 pdf_to_screen(const PagePlacement& placement, const PageGeometry& geometry, PdfPoint point) {
    const auto [vx, vy] = geometry.pdf_to_view(static_cast<float>(point.x), static_cast<float>(point.y));
    const auto [u, v] = rotate(placement.rotation, vx / std::max(placement.width, 0.001f),
                               vy / std::max(placement.height, 0.001f));
    return {static_cast<float>(placement.rect.min.x + u * placement.rect.width()),
            static_cast<float>(placement.rect.min.y + v * placement.rect.height())};
}

Rect pdf_rect_to_screen(const PagePlacement& placement, const PageGeometry& geometry, std::array<double, 4> r) {
    return boxed(pdf_to_screen(placement, geometry, {r[0], r[1]}), pdf_to_screen(placement, geometry, {r[2], r[3]}));
}

float page_zoom(const PagePlacement& placement) { return placement.rect.width() / std::max(placement.width, 1.0f); }

std::optional<annot::CommentKind> comment_geometry(CommentTool tool, std::span<const PdfPoint> points) {
    using K = annot::CommentKind;
    if (points.empty()) return std::nullopt;
    const PdfPoint first = points.front(), last = points.back();
    switch (tool) {
        case CommentTool::Ink: return K::Pencil{{point_list(points)}};
        case CommentTool::Line:
        case CommentTool::Arrow: {
            if (distance(first, last) < kMinLine) return std::nullopt;
            K::Line line;
            line.end = tool == CommentTool::Arrow ? annot::LineEnding::OpenArrow : annot::LineEnding::None;
            line.from = {first.x, first.y};
            line.to = {last.x, last.y};
            return line;
        }
        case CommentTool::Square:
        case CommentTool::Circle: {
            const geom::Rect box = geom::Rect::from_corners(first.x, first.y, last.x, last.y);
            if (box.width() < kMinLine || box.height() < kMinLine) return std::nullopt;
            if (tool == CommentTool::Square) return K::Rectangle{box};
            return K::Oval{box};
        }
        case CommentTool::Polygon:
        case CommentTool::Cloud:
            if (points.size() < 3) return std::nullopt;
            return K::Polygon{tool == CommentTool::Cloud, point_list(points)};
        case CommentTool::Polyline:
            if (points.size() < 2) return std::nullopt;
            return K::PolyLine{annot::LineEnding::None, annot::LineEnding::None, point_list(points)};
        default: return std::nullopt;
    }
}

geom::Rect free_text_rect(PdfPoint point, std::string_view text, double font_size) {
    double widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, fonts::helvetica_text_width(text.substr(start, end - start), font_size));
        start = end + 1;
    }
    const double width = std::clamp(widest + 8, 40.0, 300.0);
    const std::size_t lines = std::max<std::size_t>(fonts::wrap_standard_font_text(text, font_size, width - 4).size(), 1);
    const double height = static_cast<double>(lines) * font_size * 1.2 + 6;
    return {point.x, point.y - height, point.x + width, point.y};
}

PdfPoint callout_knee(PdfPoint anchor, const geom::Rect& box) {
    const double target = anchor.x < box.x0 ? box.x0 : anchor.x > box.x1 ? box.x1 : (box.x0 + box.x1) / 2;
    return {(anchor.x + target) / 2, (box.y0 + box.y1) / 2};
}

geom::Rect caret_rect(PdfPoint point, double h) { return {point.x - h / 2, point.y - h, point.x + h / 2, point.y}; }

CaretPlace snap_caret(const PagePlacement& placement, const PageGeometry& geometry, const render::PageText* text,
                      Vec2 click) {
    const CaretPlace unsnapped{screen_to_pdf(placement, geometry, click), 8};
    if (!text || geometry.rotation % 360 != 0) return unsnapped;
    const auto [vx, vy] = screen_to_view(placement, click);
    const std::optional<std::size_t> near = text->glyph_near(static_cast<float>(vx), static_cast<float>(vy));
    if (!near) return unsnapped;
    const render::TextGlyph& glyph = text->glyphs[*near];
    const auto [x0, y0, x1, y1] = glyph.box();
    const double height = y1 - y0, width = x1 - x0;
    const double angle = std::atan2(glyph.sin, glyph.cos);
    const double grow = height / 2;
    const bool inside = vx >= x0 - grow && vx <= x1 + grow && vy >= y0 - grow && vy <= y1 + grow;
    if (!(height > 0 && width > 0) || std::abs(angle) > 0.02 || !inside) return unsnapped;
    // The edge runs from its bottom end (larger y in view units) to its top end.
    const double edge_x = vx < (x0 + x1) / 2 ? x0 : x1;
    const double length = height;
    const double caret_y = y1 - 0.2 * length;
    const double caret_height = std::clamp(length / 2, 4.0, 36.0);
    const auto [px, py] = geometry.view_to_pdf(static_cast<float>(edge_x), static_cast<float>(caret_y));
    const auto [tx, ty] = geometry.view_to_pdf(static_cast<float>(edge_x), static_cast<float>(caret_y - caret_height));
    const double pdf_height = static_cast<double>(ty) - static_cast<double>(py);
    if (!std::isfinite(pdf_height) || !(pdf_height > 0)) return unsnapped;
    return {{px, py}, pdf_height};
}

Rect resize_rect(const Rect& r, int column, int row, Vec2 moved, std::optional<float> proportion) {
    const bool corner = column != 0 && row != 0;
    if (corner && proportion && std::isfinite(*proportion) && *proportion > 0) {
        const float p = *proportion;
        const float grown_w = r.width() + static_cast<float>(column) * moved.x;
        const float grown_h = (r.height() + static_cast<float>(row) * moved.y) * p;
        const float width = std::max({grown_w, grown_h, kMinResized, kMinResized * p});
        const float height = width / p;
        const float ax = column > 0 ? r.min.x : r.max.x;
        const float ay = row > 0 ? r.min.y : r.max.y;
        return normalised(ax, ay, ax + static_cast<float>(column) * width, ay + static_cast<float>(row) * height);
    }
    float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    if (column > 0) x1 += moved.x;
    if (column < 0) x0 += moved.x;
    if (row > 0) y1 += moved.y;
    if (row < 0) y0 += moved.y;
    return normalised(x0, y0, x1, y1);
}

std::optional<CommentTool> comment_tool_of(const CommentEntry& c) {
    using T = CommentTool;
    const std::string_view s = c.subtype;
    const std::string_view intent = c.intent ? std::string_view(*c.intent) : std::string_view{};
    if (s == "Text") return T::Note;
    if (s == "FreeText") {
        if (intent == "FreeTextCallout") return T::Callout;
        if (intent == "FreeTextTypeWriter") return std::nullopt;
        return T::FreeText;
    }
    if (s == "Highlight") return T::Highlight;
    if (s == "Underline") return T::Underline;
    if (s == "StrikeOut") return T::StrikeOut;
    if (s == "Squiggly") return T::Squiggly;
    if (s == "Ink") return T::Ink;
    if (s == "Line") return T::Line;
    if (s == "Polygon") return intent == "PolygonCloud" ? T::Cloud : T::Polygon;
    if (s == "Square") return T::Square;
    if (s == "Circle") return T::Circle;
    if (s == "PolyLine") return T::Polyline;
    if (s == "Caret") return T::Caret;
    if (s == "FileAttachment") return T::Attachment;
    return std::nullopt;
}

bool is_box_shape(const CommentEntry& c) {
    const std::string_view s = c.subtype;
    if (s == "FreeText") return !(c.intent && *c.intent == "FreeTextCallout");
    return s == "Ink" || s == "Stamp" || s == "Square" || s == "Circle";
}

bool is_text_markup(const CommentEntry& c) {
    const std::string_view s = c.subtype;
    return s == "Highlight" || s == "Underline" || s == "StrikeOut" || s == "Squiggly";
}

bool is_top_level(const CommentEntry& c) { return !c.in_reply_to && c.subtype != "Popup"; }

std::optional<std::uint64_t> comment_id(const CommentEntry& c) {
    if (!c.id) return std::nullopt;
    return c.id->number;
}

const CommentEntry* find_comment(std::span<const CommentEntry> comments, const CommentRef& ref) {
    for (const CommentEntry& c : comments)
        if (c.page == ref.page && comment_id(c) == ref.id && is_top_level(c)) return &c;
    return nullptr;
}

engine::AnnotRef annot_ref(const CommentEntry& c) {
    engine::AnnotRef ref;
    ref.id = c.id;
    ref.index = c.index;
    ref.subtype = c.subtype;
    return ref;
}

std::vector<Rect> comment_screen_rects(const CommentEntry& c, const PagePlacement& placement,
                                       const PageGeometry& geometry) {
    std::vector<Rect> rects;
    if (is_text_markup(c) && !c.quad_points.empty()) {
        for (const auto& q : c.quad_points) {
            Rect r = boxed(pdf_to_screen(placement, geometry, {q[0], q[1]}), pdf_to_screen(placement, geometry, {q[2], q[3]}));
            for (std::size_t i = 4; i < 8; i += 2) {
                const Vec2 p = pdf_to_screen(placement, geometry, {q[i], q[i + 1]});
                r = {{std::min(r.min.x, p.x), std::min(r.min.y, p.y)}, {std::max(r.max.x, p.x), std::max(r.max.y, p.y)}};
            }
            rects.push_back(r);
        }
        return rects;
    }
    rects.push_back(pdf_rect_to_screen(placement, geometry, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]}));
    return rects;
}

const CommentEntry* hit_test(const CommentLayer& layer, Vec2 point) {
    if (layer.off || !layer.geometry) return nullptr;
    const CommentEntry* found = nullptr;
    for (const CommentEntry& c : layer.comments) {
        if (!on_page(c, layer) || !comment_id(c)) continue;
        for (const Rect& r : comment_screen_rects(c, layer.placement, *layer.geometry))
            if (r.expanded(kHitGrowth).contains(point)) {
                found = &c;
                break;
            }
    }
    return found;
}

std::array<Handle, 8> handles_of(const Rect& r) {
    const float mx = (r.min.x + r.max.x) / 2, my = (r.min.y + r.max.y) / 2;
    return {{{{r.min.x, r.min.y}, -1, -1},
             {{mx, r.min.y}, 0, -1},
             {{r.max.x, r.min.y}, 1, -1},
             {{r.max.x, my}, 1, 0},
             {{r.max.x, r.max.y}, 1, 1},
             {{mx, r.max.y}, 0, 1},
             {{r.min.x, r.max.y}, -1, 1},
             {{r.min.x, my}, -1, 0}}};
}

std::optional<Handle> handle_at(const CommentLayer& layer, const std::optional<CommentRef>& selection, Vec2 point) {
    if (!layer.handles || layer.off || !layer.geometry || !selection || selection->page != layer.page)
        return std::nullopt;
    const CommentEntry* c = find_comment(layer.comments, *selection);
    if (!c || !is_box_shape(*c) || (layer.fill_sign_only && !c->fill_sign)) return std::nullopt;
    const Rect r = pdf_rect_to_screen(layer.placement, *layer.geometry, {c->rect[0], c->rect[1], c->rect[2], c->rect[3]});
    for (const Handle& h : handles_of(r))
        if (std::hypot(h.at.x - point.x, h.at.y - point.y) <= kHandleReach) return h;
    return std::nullopt;
}

bool annotation_hovered(const CommentLayer& layer, std::optional<std::size_t> moving_on,
                        const std::optional<CommentRef>& selection, std::optional<Vec2> pointer) {
    if (layer.off) return false;
    if (moving_on == layer.page) return true;
    if (!pointer || !layer.placement.rect.contains(*pointer)) return false;
    if (handle_at(layer, selection, *pointer)) return true;
    return hit_test(layer, *pointer) != nullptr;
}

annot::CommentStyle tool_style(const settings::CommentStyles& styles, CommentTool tool) {
    const settings::CommentStyle s = settings::style_of(styles, tool);
    annot::CommentStyle style;
    style.colour = {s.color[0], s.color[1], s.color[2]};
    if (s.fill) style.fill = annot::Rgb{(*s.fill)[0], (*s.fill)[1], (*s.fill)[2]};
    style.opacity = s.opacity;
    style.width = s.width;
    return style;
}

std::optional<CommentTool> default_style_tool(const CommentEntry& entry, const annot::Comment& comment) {
    const std::optional<CommentTool> tool = comment_tool_of(entry);
    if (tool != CommentTool::Line || !comment.line_endings) return tool;
    using E = annot::LineEnding;
    const bool arrow = std::ranges::any_of(*comment.line_endings, [](E e) {
        return e == E::OpenArrow || e == E::ClosedArrow || e == E::ROpenArrow || e == E::RClosedArrow;
    });
    return arrow ? CommentTool::Arrow : CommentTool::Line;
}

settings::CommentStyle style_taken_from(const annot::Comment& comment, CommentTool tool, settings::CommentStyle saved) {
    if (comment.colour) saved.color = {comment.colour->r, comment.colour->g, comment.colour->b};
    saved.opacity = comment.opacity;
    if (comment.width) saved.width = *comment.width;
    const bool fills = tool == CommentTool::Square || tool == CommentTool::Circle || tool == CommentTool::Polygon ||
                       tool == CommentTool::Cloud;
    if (fills && comment.fill) saved.fill = settings::RgbFraction{comment.fill->r, comment.fill->g, comment.fill->b};
    return saved;
}

engine::Edit add_comment_edit(std::size_t page, CommentTool tool, annot::CommentKind kind, std::string contents,
                              const settings::CommentStyles& styles, std::string_view author) {
    annot::NewComment comment;
    comment.kind = std::move(kind);
    comment.style = tool_style(styles, tool);
    comment.contents = std::move(contents);
    comment.author = std::string(author);
    comment.page = page;
    return engine::Edit(engine::edits::AddComment{std::move(comment)});
}

std::optional<engine::Edit> erase_edit(const CommentLayer& layer, std::span<const PdfPoint> path) {
    if (path.empty() || layer.off) return std::nullopt;
    const double radius = std::max(static_cast<double>(kEraserRadius) / page_zoom(layer.placement), 1.0);
    double x0 = path[0].x, y0 = path[0].y, x1 = x0, y1 = y0;
    for (const PdfPoint& p : path) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    x0 -= radius, y0 -= radius, x1 += radius, y1 += radius;
    std::vector<const CommentEntry*> hit;
    for (const CommentEntry& c : layer.comments) {
        if (!on_page(c, layer) || c.subtype != "Ink" || c.locked || !comment_id(c)) continue;
        const auto& r = c.rect;
        if (std::min(r[0], r[2]) <= x1 && std::max(r[0], r[2]) >= x0 && std::min(r[1], r[3]) <= y1 &&
            std::max(r[1], r[3]) >= y0)
            hit.push_back(&c);
    }
    if (hit.empty()) return std::nullopt;
    std::ranges::sort(hit, {}, [](const CommentEntry* c) { return *comment_id(*c); });
    std::vector<geom::Point> points;
    for (const PdfPoint& p : path) points.push_back({p.x, p.y});
    engine::edits::Batch batch;
    batch.name = "Erase";
    for (const CommentEntry* c : hit)
        batch.edits.emplace_back(engine::edits::EraseInk{layer.page, annot_ref(*c), points, radius});
    return engine::Edit(std::move(batch));
}

engine::Edit delete_comment_edit(const CommentEntry& c) {
    return engine::Edit(engine::edits::DeleteComment{c.page, annot_ref(c)});
}

}  // namespace zantorel::gui::comments
