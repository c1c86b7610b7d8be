#include "zantorel/gui/comments/tools.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"

namespace zantorel::gui::comments {

namespace {

using T = CommentTool;

constexpr float kFreehandStep = 1.5f;   // points between stored points of Draw and Eraser
constexpr double kMinCallout = 8;       // PDF units between a callout's anchor and its box
constexpr float kCloseReach = 6;        // points from the first vertex that close a polygon
constexpr float kRepeatReach = 2;       // points: a click this close to the last vertex adds none
constexpr float kMinMove = 2;           // points a move must go
constexpr float kMinResized = 4;        // points a resized comment must keep on each side

float screen_distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool inside(const PageContext& page, std::optional<Vec2> at) {
    return at && page.layer.placement.rect.contains(*at);
}

PdfPoint to_pdf(const PageContext& page, Vec2 at) {
    return screen_to_pdf(page.layer.placement, *page.layer.geometry, at);
}
Vec2 to_screen(const PageContext& page, PdfPoint p) { return pdf_to_screen(page.layer.placement, *page.layer.geometry, p); }

Vec2 clamp_into(const Rect& r, Vec2 p) {
    return {std::clamp(p.x, r.min.x, r.max.x), std::clamp(p.y, r.min.y, r.max.y)};
}

bool is_markup_tool(T tool) {
    return tool == T::Highlight || tool == T::Underline || tool == T::StrikeOut || tool == T::Squiggly ||
           tool == T::Replace;
}
bool is_drag_tool(T tool) {
    return tool == T::Ink || tool == T::Line || tool == T::Arrow || tool == T::Square || tool == T::Circle ||
           tool == T::Eraser || tool == T::Callout;
}
bool is_vertex_tool(T tool) { return tool == T::Polygon || tool == T::Polyline || tool == T::Cloud; }

PointsGesture* points_on(TabComments& c, std::size_t page) {
    auto* g = std::get_if<PointsGesture>(&c.gesture);
    return g && g->page == page ? g : nullptr;
}

void place(TabSlots tab, engine::Edit edit, ToolAnswer& answer) {
    tab.pending_edit = std::move(edit);
    answer.edit_placed = true;
}

void open_composer(TabComments& c, ComposerKind kind, std::size_t page, PdfPoint point) {
    ComposerRequest r;
    r.kind = kind;
    r.page = page;
    r.point = point;
    c.composer = std::move(r);
}

// Add a sticky note, Add a text box, Attach file and Insert text.
void click_tool(const PageContext& page, const PageInput& in, TabSlots tab, ToolAnswer& answer) {
    if (!in.clicked || !inside(page, in.hover)) return;
    TabComments& c = tab.comments;
    const std::size_t index = page.layer.page;
    switch (page.tool) {
        case T::Note:
        case T::FreeText:
            open_composer(c, page.tool == T::Note ? ComposerKind::StickyNote : ComposerKind::TextBox, index,
                          to_pdf(page, *in.hover));
            c.selection.reset();
            break;
        case T::Attachment:
            answer.attach = PagePoint{index, to_pdf(page, *in.hover)};
            c.selection.reset();
            break;
        case T::Caret: {
            const CaretPlace caret = snap_caret(page.layer.placement, *page.layer.geometry, page.text, *in.hover);
            open_composer(c, ComposerKind::InsertedText, index, caret.point);
            c.composer->caret_height = caret.height;
            break;
        }
        default: break;
    }
}

void finish_drag(const PageContext& page, TabSlots tab, PointsGesture gesture, ToolAnswer& answer) {
    if (gesture.tool == T::Eraser) {
        if (auto edit = erase_edit(page.layer, gesture.points)) place(tab, std::move(*edit), answer);
        return;
    }
    if (gesture.tool == T::Callout) {
        if (gesture.points.size() != 2) return;
        const PdfPoint a = gesture.points[0], b = gesture.points[1];
        if (std::hypot(a.x - b.x, a.y - b.y) < kMinCallout) return;
        open_composer(tab.comments, ComposerKind::Callout, gesture.page, b);
        tab.comments.composer->anchor = a;
        return;
    }
    if (auto kind = comment_geometry(gesture.tool, gesture.points)) {
        // What the user drew stays drawn until the comment's picture replaces it.
        if (gesture.tool == T::Ink) tab.comments.landing_strokes.push_back(LandingStroke{gesture, false});
        place(tab, add_comment_edit(gesture.page, gesture.tool, std::move(*kind), {}, *page.styles, page.author), answer);
    }
}

void drag_tool(const PageContext& page, const PageInput& in, TabSlots tab, ToolAnswer& answer) {
    TabComments& c = tab.comments;
    const std::size_t index = page.layer.page;
    if (in.drag_started && inside(page, in.press_origin)) {
        c.gesture = PointsGesture{page.tool, index, {to_pdf(page, *in.press_origin)}};
        c.selection.reset();
    }
    if (PointsGesture* g = points_on(c, index); g && in.hover) {
        const Vec2 at = clamp_into(page.layer.placement.rect, *in.hover);
        const PdfPoint p = to_pdf(page, at);
        if (g->tool == T::Ink || g->tool == T::Eraser) {
            if (g->points.empty() || screen_distance(to_screen(page, g->points.back()), at) >= kFreehandStep)
                g->points.push_back(p);
        } else {
            g->points.resize(1);
            g->points.push_back(p);
        }
    }
    if (in.drag_stopped) {
        if (PointsGesture* g = points_on(c, index)) {
            PointsGesture gesture = std::move(*g);
            c.gesture = std::monostate{};
            finish_drag(page, tab, std::move(gesture), answer);
        }
    }
    if (page.tool == T::Ink && in.clicked && inside(page, in.hover)) {
        const PdfPoint p = to_pdf(page, *in.hover);
        place(tab, add_comment_edit(index, T::Ink, annot::CommentKind::Pencil{{{{p.x, p.y}}}}, {}, *page.styles, page.author),
              answer);
        c.selection.reset();
    }
}

void finish_vertices(const PageContext& page, TabSlots tab, ToolAnswer& answer) {
    PointsGesture* g = points_on(tab.comments, page.layer.page);
    if (!g || g->tool != page.tool) return;
    PointsGesture gesture = std::move(*g);
    tab.comments.gesture = std::monostate{};
    if (auto kind = comment_geometry(gesture.tool, gesture.points))
        place(tab, add_comment_edit(gesture.page, gesture.tool, std::move(*kind), {}, *page.styles, page.author), answer);
}

void vertex_tool(const PageContext& page, const PageInput& in, TabSlots tab, ToolAnswer& answer) {
    TabComments& c = tab.comments;
    const std::size_t index = page.layer.page;
    if (in.clicked && std::exchange(c.swallow_click, false)) return;
    if (in.clicked && inside(page, in.hover)) {
        const Vec2 at = *in.hover;
        PointsGesture* g = points_on(c, index);
        if (g && g->tool == page.tool) {
            const bool closes = page.tool != T::Polyline && g->points.size() >= 3 &&
                                screen_distance(to_screen(page, g->points.front()), at) <= kCloseReach;
            if (closes) {
                finish_vertices(page, tab, answer);
                return;
            }
            if (g->points.empty() || screen_distance(to_screen(page, g->points.back()), at) > kRepeatReach)
                g->points.push_back(to_pdf(page, at));
        } else {
            c.gesture = PointsGesture{page.tool, index, {to_pdf(page, at)}};
            c.selection.reset();
        }
    }
    if (in.double_clicked || in.enter) {
        const bool had = points_on(c, index) != nullptr;
        finish_vertices(page, tab, answer);
        // The release of the double click's second press is no new first vertex.
        if (had && in.double_clicked) c.swallow_click = true;
    }
}

PointerShape resize_shape(int column, int row) {
    if (column != 0 && row != 0) return column == row ? PointerShape::ResizeFalling : PointerShape::ResizeRising;
    return column != 0 ? PointerShape::ResizeHorizontal : PointerShape::ResizeVertical;
}

DragPreview preview_of(const CommentEntry& c, std::size_t page, std::uint64_t id) {
    return DragPreview{page, id, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]}, std::nullopt, false};
}

std::optional<Rect> screen_rect_of(const PageContext& page, const CommentEntry& c) {
    if (!page.layer.geometry) return std::nullopt;
    return pdf_rect_to_screen(page.layer.placement, *page.layer.geometry, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
}

void start_resize(const PageContext& page, TabComments& c, const Handle& handle, Vec2 origin) {
    const CommentEntry* comment = find_comment(page.layer.comments, *c.selection);
    if (!comment) return;
    ResizeGesture g{handle.column, handle.row, page.layer.page, c.selection->id, origin, false, 1};
    const bool quarter = page.layer.placement.rotation == 90 || page.layer.placement.rotation == 270;
    if (c.properties && c.properties->comment == *c.selection && c.properties->keep_proportions) {
        g.keep_proportions = true;
        g.proportion = quarter && c.properties->proportion != 0 ? 1 / c.properties->proportion : c.properties->proportion;
    } else if (comment->subtype == "Ink" && comment->fill_sign) {
        const Rect r = *screen_rect_of(page, *comment);
        if (r.height() > 0) {
            g.keep_proportions = true;
            g.proportion = r.width() / r.height();
        }
    }
    c.gesture = g;
}

void release_gesture(const PageContext& page, const PageInput& in, TabSlots tab, ToolAnswer& answer) {
    TabComments& c = tab.comments;
    const std::size_t index = page.layer.page;
    if (auto* move = std::get_if<MoveGesture>(&c.gesture); move && move->page == index) {
        const MoveGesture g = *move;
        c.gesture = std::monostate{};
        if (screen_distance(g.start, *in.hover) < kMinMove) return;
        const CommentEntry* comment = find_comment(page.layer.comments, {index, g.id});
        if (!comment) return;
        const PdfPoint a = to_pdf(page, g.start), b = to_pdf(page, *in.hover);
        place(tab, engine::Edit(engine::edits::MoveComment{index, annot_ref(*comment), b.x - a.x, b.y - a.y}), answer);
        c.drag_preview = preview_of(*comment, index, g.id);
    } else if (auto* resize = std::get_if<ResizeGesture>(&c.gesture); resize && resize->page == index) {
        const ResizeGesture g = *resize;
        c.gesture = std::monostate{};
        const CommentEntry* comment = find_comment(page.layer.comments, {index, g.id});
        if (!comment) return;
        const Vec2 moved{in.hover->x - g.start.x, in.hover->y - g.start.y};
        const Rect r = resize_rect(*screen_rect_of(page, *comment), g.column, g.row, moved,
                                   g.keep_proportions ? std::optional(g.proportion) : std::nullopt);
        if (r.width() < kMinResized || r.height() < kMinResized) return;
        const PdfPoint a = to_pdf(page, r.min), b = to_pdf(page, r.max);
        place(tab,
              engine::Edit(engine::edits::ResizeComment{index, annot_ref(*comment),
                                                        geom::Rect::from_corners(a.x, a.y, b.x, b.y)}),
              answer);
        c.drag_preview = preview_of(*comment, index, g.id);
    }
}

void select(TabComments& c, const CommentEntry* comment) {
    if (comment && comment_id(*comment)) {
        c.selection = CommentRef{comment->page, *comment_id(*comment)};
        c.scroll_to_selection = true;
    } else {
        c.selection.reset();
    }
}

std::optional<std::size_t> moving_page(const TabComments& c) {
    if (const auto* m = std::get_if<MoveGesture>(&c.gesture)) return m->page;
    if (const auto* r = std::get_if<ResizeGesture>(&c.gesture)) return r->page;
    return std::nullopt;
}

bool over_link(const PageContext& page, Vec2 at) {
    return std::ranges::any_of(page.link_rects, [&](const Rect& r) { return r.contains(at); });
}

ToolAnswer select_mode_input(const PageContext& page, const PageInput& in, TabSlots tab) {
    ToolAnswer answer;
    TabComments& c = tab.comments;
    const CommentLayer& layer = page.layer;
    const bool fill_sign = page.mode == PointerMode::FillSign;
    answer.handled = annotation_hovered(layer, moving_page(c), c.selection, in.press_origin ? in.press_origin : in.hover);
    if (in.hover) {
        if (const std::optional<Handle> h = handle_at(layer, c.selection, *in.hover)) {
            answer.shape = resize_shape(h->column, h->row);
        } else if (const CommentEntry* over = inside(page, in.hover) ? hit_test(layer, *in.hover) : nullptr) {
            answer.shape = page.can_annotate && !is_text_markup(*over) ? PointerShape::Move : PointerShape::PointingHand;
        }
    }
    if (in.drag_started && inside(page, in.press_origin)) {
        if (const std::optional<Handle> h = handle_at(layer, c.selection, *in.press_origin)) {
            start_resize(page, c, *h, *in.press_origin);
        } else if (const CommentEntry* hit = hit_test(layer, *in.press_origin); hit && !is_text_markup(*hit)) {
            select(c, hit);
            if (page.can_annotate) c.gesture = MoveGesture{layer.page, *comment_id(*hit), *in.press_origin};
            answer.handled = true;
        }
    }
    if (in.drag_stopped && in.hover) release_gesture(page, in, tab, answer);
    if (in.clicked && inside(page, in.hover)) {
        const CommentEntry* hit = hit_test(layer, *in.hover);
        const bool gesture = !std::holds_alternative<std::monostate>(c.gesture);
        if (!fill_sign && !gesture && hit && hit->subtype == "Highlight" && over_link(page, *in.hover)) {
            c.selection.reset();
            answer.handled = false;  // the click is the link's
        } else {
            select(c, hit);
        }
    }
    if (in.double_clicked && inside(page, in.hover) && page.can_annotate) {
        if (const CommentEntry* hit = hit_test(layer, *in.hover)) {
            select(c, hit);
            c.composer = edit_text_request(*hit);
        }
    }
    return answer;
}

}  // namespace

ToolAnswer comment_tool_input(const PageContext& page, const PageInput& in, TabSlots tab) {
    ToolAnswer answer;
    TabComments& c = tab.comments;
    if (!page.layer.geometry) return answer;
    const bool under_way = !std::holds_alternative<std::monostate>(c.gesture);
    if (under_way && in.escape) {
        c.gesture = std::monostate{};
        c.gesture_cancelled = true;
        answer.handled = true;
        return answer;
    }
    if (c.gesture_cancelled) {
        answer.handled = true;
        return answer;
    }
    // Both gestures belong to the page under the pointer only: every drawn page sees them.
    if ((in.secondary_clicked || in.long_touched) && inside(page, in.hover)) {
        c.context_point = PagePoint{page.layer.page, to_pdf(page, *in.hover)};
        select(c, hit_test(page.layer, *in.hover));
        c.scroll_to_selection = c.selection.has_value();
    }
    switch (page.mode) {
        case PointerMode::Selection: return select_mode_input(page, in, tab);
        case PointerMode::FillSign: {
            const std::optional<Vec2> at = in.press_origin ? in.press_origin : in.hover;
            if (!annotation_hovered(page.layer, moving_page(c), c.selection, at)) return answer;
            return select_mode_input(page, in, tab);
        }
        case PointerMode::Other: return answer;
        case PointerMode::CommentTool: break;
    }
    if (!page.can_annotate || is_markup_tool(page.tool)) return answer;
    answer.handled = true;
    if (inside(page, in.hover)) answer.shape = page.tool == T::Caret ? PointerShape::Text : PointerShape::Crosshair;
    if (is_drag_tool(page.tool))
        drag_tool(page, in, tab, answer);
    else if (is_vertex_tool(page.tool))
        vertex_tool(page, in, tab, answer);
    else
        click_tool(page, in, tab, answer);
    return answer;
}

bool markup_from_selection(const PageContext& page, const PageInput& in,
                           std::span<const std::array<PdfPoint, 4>> selection, TabSlots tab) {
    if (!page.can_annotate || page.mode != PointerMode::CommentTool || !is_markup_tool(page.tool)) return false;
    if (!(in.drag_stopped || in.double_clicked) || selection.empty()) return false;
    if (page.tool == T::Replace) {
        ReplacementSelection r{page.layer.page, {selection.begin(), selection.end()}};
        const auto& last = selection.back();
        const PdfPoint at{std::max(last[1].x, last[3].x), std::max(last[0].y, last[1].y)};
        tab.comments.replacement = std::move(r);
        open_composer(tab.comments, ComposerKind::ReplacementText, page.layer.page, at);
        return true;
    }
    const annot::MarkupKind kind = page.tool == T::Highlight   ? annot::MarkupKind::Highlight
                                   : page.tool == T::Underline ? annot::MarkupKind::Underline
                                   : page.tool == T::StrikeOut ? annot::MarkupKind::StrikeOut
                                                               : annot::MarkupKind::Squiggly;
    std::vector<annot::Quad> quads;
    for (const auto& q : selection) quads.push_back({q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y});
    tab.pending_edit = add_comment_edit(page.layer.page, page.tool, annot::CommentKind::TextMarkup{kind, std::move(quads)},
                                        {}, *page.styles, page.author);
    return true;
}

void comment_keys(const KeyInput& keys, PointerMode mode, bool can_annotate, std::span<const CommentEntry> comments,
                  TabSlots tab) {
    TabComments& c = tab.comments;
    if (!keys.primary_held) c.gesture_cancelled = false;
    if (keys.widget_focus) return;
    if (keys.escape) {
        if (!std::holds_alternative<std::monostate>(c.gesture))
            c.gesture = std::monostate{};
        else if (c.selection)
            c.selection.reset();
        else if (mode == PointerMode::CommentTool)
            c.tool_to_selection = true;
    }
    if (keys.delete_key && can_annotate && c.selection) {
        const CommentEntry* comment = find_comment(comments, *c.selection);
        c.selection.reset();
        if (comment) tab.pending_edit = delete_comment_edit(*comment);
    }
}

Rect comment_drag_rect(const PageContext& page, const CommentEntry& comment, std::optional<Vec2> pointer,
                       const TabComments& c, const std::optional<engine::Edit>& pending) {
    const Rect here = *screen_rect_of(page, comment);
    const std::optional<std::uint64_t> id = comment_id(comment);
    auto names = [&](const engine::AnnotRef& ref) { return ref.id && id && ref.id->number == *id; };
    if (pending) {
        if (const auto* m = pending->get_if<engine::edits::MoveComment>(); m && m->page == comment.page && names(m->comment)) {
            const auto& r = comment.rect;
            return pdf_rect_to_screen(page.layer.placement, *page.layer.geometry,
                                      {r[0] + m->dx, r[1] + m->dy, r[2] + m->dx, r[3] + m->dy});
        }
        if (const auto* s = pending->get_if<engine::edits::ResizeComment>(); s && s->page == comment.page && names(s->comment))
            return pdf_rect_to_screen(page.layer.placement, *page.layer.geometry, {s->rect.x0, s->rect.y0, s->rect.x1, s->rect.y1});
    }
    if (!pointer) return here;
    if (const auto* m = std::get_if<MoveGesture>(&c.gesture); m && m->page == comment.page && m->id == id)
        return here.translated({pointer->x - m->start.x, pointer->y - m->start.y});
    if (const auto* r = std::get_if<ResizeGesture>(&c.gesture); r && r->page == comment.page && r->id == id)
        return resize_rect(here, r->column, r->row, {pointer->x - r->start.x, pointer->y - r->start.y},
                           r->keep_proportions ? std::optional(r->proportion) : std::nullopt);
    return here;
}

std::optional<DragPicture> drag_picture(const PageContext& page, std::optional<Vec2> pointer, const TabComments& c,
                                        const std::optional<engine::Edit>& pending) {
    if (!page.layer.geometry || page.layer.off) return std::nullopt;
    const std::size_t index = page.layer.page;
    std::optional<std::uint64_t> id;
    if (const auto* m = std::get_if<MoveGesture>(&c.gesture); m && m->page == index) id = m->id;
    if (const auto* r = std::get_if<ResizeGesture>(&c.gesture); r && r->page == index) id = r->id;
    const std::optional<DragPreview>& preview = c.drag_preview;
    const bool waiting = preview && preview->waiting && preview->page == index;
    const CommentEntry* comment = id ? find_comment(page.layer.comments, {index, *id}) : nullptr;
    if (comment) {
        if (!pointer) return std::nullopt;
        // A comment picked up again before the page's new image came is still where that image shows it.
        const auto& r = comment->rect;
        const std::array<double, 4> from =
            waiting && preview->id == *id ? preview->from : std::array<double, 4>{r[0], r[1], r[2], r[3]};
        return DragPicture{from, comment_drag_rect(page, *comment, pointer, c, pending)};
    }
    if (!preview || preview->page != index) return std::nullopt;
    comment = find_comment(page.layer.comments, {index, preview->id});
    if (!comment) return std::nullopt;
    auto names = [&](const engine::AnnotRef& ref) { return ref.id && ref.id->number == preview->id; };
    const auto* move = pending ? pending->get_if<engine::edits::MoveComment>() : nullptr;
    const auto* resize = pending ? pending->get_if<engine::edits::ResizeComment>() : nullptr;
    const bool pending_here = (move && names(move->comment)) || (resize && names(resize->comment));
    if (!waiting && !pending_here) return std::nullopt;
    // Waiting, the list already holds the comment's new rectangle.
    return DragPicture{preview->from, comment_drag_rect(page, *comment, std::nullopt, c, pending)};
}

namespace {

bool adds_pencil_on(const engine::Edit& edit, std::size_t page) {
    const auto* add = edit.get_if<engine::edits::AddComment>();
    return add && add->comment.page == page && add->comment.kind.get_if<annot::CommentKind::Pencil>() != nullptr;
}

}  // namespace

void drop_refused_stroke(TabComments& c, const engine::Edit& edit) {
    const auto pending = std::ranges::find_if(c.landing_strokes, [](const LandingStroke& s) { return !s.waiting; });
    if (pending != c.landing_strokes.end() && adds_pencil_on(edit, pending->stroke.page)) c.landing_strokes.erase(pending);
}

void keep_landing_stroke(TabComments& c, const engine::Edit& edit) {
    const auto pending = std::ranges::find_if(c.landing_strokes, [](const LandingStroke& s) { return !s.waiting; });
    if (pending != c.landing_strokes.end() && adds_pencil_on(edit, pending->stroke.page))
        pending->waiting = true;
    else
        c.landing_strokes.clear();
}

std::optional<PreviewPaint> landing_strokes_preview(const PageContext& page, const TabComments& c) {
    if (c.landing_strokes.empty() || !page.layer.geometry) return std::nullopt;
    const settings::CommentStyle style = settings::style_of(*page.styles, T::Ink);
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    PreviewPaint p;
    p.colour = Color32::rgb(channel(style.color[0]), channel(style.color[1]), channel(style.color[2]));
    p.width = std::max(static_cast<float>(style.width) * page_zoom(page.layer.placement), 1.0f);
    for (const LandingStroke& s : c.landing_strokes) {
        if (s.stroke.page != page.layer.page || s.stroke.points.empty()) continue;
        std::vector<Vec2> points;
        for (const PdfPoint& q : s.stroke.points) points.push_back(to_screen(page, q));
        p.paths.push_back(std::move(points));
    }
    if (p.paths.empty()) return std::nullopt;
    return p;
}

void keep_drag_preview(TabComments& c, const engine::Edit& edit, std::uint64_t revision) {
    if (!c.drag_preview) return;
    auto names = [&](std::size_t page, const engine::AnnotRef& ref) {
        return page == c.drag_preview->page && ref.id && ref.id->number == c.drag_preview->id;
    };
    const auto* move = edit.get_if<engine::edits::MoveComment>();
    const auto* resize = edit.get_if<engine::edits::ResizeComment>();
    if ((move && names(move->page, move->comment)) || (resize && names(resize->page, resize->comment))) {
        c.drag_preview->revision = revision;
        c.drag_preview->waiting = true;
        return;
    }
    c.drag_preview.reset();
}

OverlayPaint comment_overlays(const PageContext& page, std::optional<Vec2> pointer, const TabComments& c,
                              const std::optional<engine::Edit>& pending) {
    OverlayPaint paint;
    const CommentLayer& layer = page.layer;
    if (layer.off || !layer.geometry) return paint;
    const bool idle = std::holds_alternative<std::monostate>(c.gesture);
    const bool hover_mode = page.mode == PointerMode::Selection || page.mode == PointerMode::FillSign;
    if (idle && hover_mode && pointer && layer.placement.rect.contains(*pointer)) {
        const CommentEntry* over = hit_test(layer, *pointer);
        if (over && !(c.selection && comment_id(*over) == c.selection->id && over->page == c.selection->page))
            for (const Rect& r : comment_screen_rects(*over, layer.placement, *layer.geometry))
                paint.hover.push_back(r.expanded(2));
    }
    if (!c.selection || c.selection->page != layer.page) return paint;
    const CommentEntry* selected = find_comment(layer.comments, *c.selection);
    if (!selected) return paint;
    if (is_text_markup(*selected) && !selected->quad_points.empty()) {
        for (const Rect& r : comment_screen_rects(*selected, layer.placement, *layer.geometry))
            paint.selected.push_back(r.expanded(2));
        return paint;
    }
    const auto* move = std::get_if<MoveGesture>(&c.gesture);
    const bool moving = move && move->id == c.selection->id && move->page == layer.page;
    if (moving && c.properties && c.properties->comment == *c.selection) return paint;
    const Rect r = comment_drag_rect(page, *selected, pointer, c, pending).expanded(2);
    paint.selected.push_back(r);
    if (page.can_annotate && is_box_shape(*selected))
        for (const Handle& h : handles_of(r)) paint.handles.push_back(h.at);
    return paint;
}

std::optional<PreviewPaint> gesture_preview(const PageContext& page, std::optional<Vec2> pointer, const TabComments& c) {
    const auto* g = std::get_if<PointsGesture>(&c.gesture);
    if (!g || g->page != page.layer.page || g->points.empty() || !page.layer.geometry) return std::nullopt;
    const settings::CommentStyle style = settings::style_of(*page.styles, g->tool);
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    PreviewPaint p;
    p.colour = Color32::rgb(channel(style.color[0]), channel(style.color[1]), channel(style.color[2]));
    const float zoom = page_zoom(page.layer.placement);
    p.width = std::max(static_cast<float>(style.width) * zoom, 1.0f);
    std::vector<Vec2> points;
    for (const PdfPoint& q : g->points) points.push_back(to_screen(page, q));
    const Vec2 first = points.front(), last = points.back();
    switch (g->tool) {
        case T::Line:
        case T::Arrow: {
            p.paths.push_back({first, last});
            if (g->tool == T::Arrow) {
                const float length = zoom * (static_cast<float>(style.width) * 3 + 6);
                const float back = std::atan2(first.y - last.y, first.x - last.x);
                for (float turn : {0.52f, -0.52f})
                    p.paths.push_back({last, {last.x + length * std::cos(back + turn), last.y + length * std::sin(back + turn)}});
            }
            break;
        }
        case T::Square: p.box = Rect{{std::min(first.x, last.x), std::min(first.y, last.y)}, {std::max(first.x, last.x), std::max(first.y, last.y)}}; break;
        case T::Circle: p.ellipse = Rect{{std::min(first.x, last.x), std::min(first.y, last.y)}, {std::max(first.x, last.x), std::max(first.y, last.y)}}; break;
        case T::Polygon:
        case T::Polyline:
        case T::Cloud:
            if (pointer) points.push_back(*pointer);
            p.paths.push_back(points);
            if (g->tool != T::Polyline && g->points.size() >= 3) p.close_marker = first;
            break;
        case T::Callout: {
            const Vec2 tip = pointer ? *pointer : last;
            p.paths.push_back({first, tip});
            p.box = Rect{tip, {tip.x + 160 * zoom, tip.y + 40 * zoom}};
            break;
        }
        case T::Eraser:
            p.colour = {45, 45, 45, 89};
            p.width = 12;
            p.paths.push_back(points);
            break;
        default: p.paths.push_back(points); break;
    }
    return p;
}

std::string_view composer_title(ComposerKind kind) {
    switch (kind) {
        case ComposerKind::StickyNote: return "Sticky note";
        case ComposerKind::TextBox: return "Text box";
        case ComposerKind::Callout: return "Callout";
        case ComposerKind::InsertedText: return "Inserted text";
        case ComposerKind::ReplacementText: return "Replacement text";
        case ComposerKind::EditExisting: return "Edit comment";
    }
    return "";
}

std::string_view composer_hint(ComposerKind kind) {
    switch (kind) {
        case ComposerKind::StickyNote:
        case ComposerKind::EditExisting: return "Add a comment";
        case ComposerKind::TextBox:
        case ComposerKind::Callout: return "Type text";
        case ComposerKind::InsertedText: return "Text to insert";
        case ComposerKind::ReplacementText: return "Replacement text";
    }
    return "";
}

bool can_post(const ComposerRequest& r) { return posting_allowed(static_cast<std::uint8_t>(r.kind), r.text); }

std::optional<engine::Edit> post_composer(TabComments& c, std::span<const CommentEntry> list,
                                          const settings::CommentStyles& styles, std::string_view author) {
    if (!c.composer || !can_post(*c.composer)) return std::nullopt;
    const ComposerRequest r = std::move(*c.composer);
    c.composer.reset();
    std::string text(base::trim_white_space(r.text));
    using K = annot::CommentKind;
    if (r.kind != ComposerKind::EditExisting) c.made_with_composer = true;
    switch (r.kind) {
        case ComposerKind::StickyNote:
            return add_comment_edit(r.page, T::Note, K::Note{annot::NoteIcon::Comment, {r.point.x, r.point.y}},
                                    std::move(text), styles, author);
        case ComposerKind::TextBox: {
            const geom::Rect box = free_text_rect(r.point, text, 12.0);
            return add_comment_edit(r.page, T::FreeText, K::TextBox{12.0, box}, std::move(text), styles, author);
        }
        case ComposerKind::Callout: {
            const geom::Rect box = free_text_rect(r.point, text, 10.0);
            const PdfPoint knee = callout_knee(r.anchor, box);
            return add_comment_edit(r.page, T::Callout,
                                    K::Callout{annot::LineEnding::OpenArrow, box, {knee.x, knee.y}, {r.anchor.x, r.anchor.y}, 10.0},
                                    std::move(text), styles, author);
        }
        case ComposerKind::InsertedText:
            return add_comment_edit(r.page, T::Caret, K::Caret{caret_rect(r.point, r.caret_height)}, std::move(text),
                                    styles, author);
        case ComposerKind::ReplacementText: {
            if (!c.replacement) return std::nullopt;
            const ReplacementSelection selection = std::move(*c.replacement);
            c.replacement.reset();
            engine::edits::ReplaceText replace;
            replace.page = selection.page;
            for (const auto& q : selection.quads)
                replace.quads.push_back({q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y});
            replace.text = std::move(text);
            replace.author = std::string(author);
            replace.strike_style = tool_style(styles, T::Replace);
            replace.caret_style = tool_style(styles, T::Caret);
            return engine::Edit(std::move(replace));
        }
        case ComposerKind::EditExisting: {
            const CommentEntry* comment = find_comment(list, {r.page, r.comment});
            if (!comment) return std::nullopt;
            return engine::Edit(engine::edits::EditComment{r.page, annot_ref(*comment), std::move(text)});
        }
    }
    return std::nullopt;
}

ComposerRequest edit_text_request(const CommentEntry& comment) {
    ComposerRequest r;
    r.kind = ComposerKind::EditExisting;
    r.page = comment.page;
    r.comment = comment_id(comment).value_or(0);
    r.text = comment.contents.value_or("");
    r.point = {std::max(comment.rect[0], comment.rect[2]), std::max(comment.rect[1], comment.rect[3])};
    return r;
}

bool is_checked(const CommentEntry& comment, std::span<const CommentEntry> comments) {
    if (!comment.name) return false;
    for (auto it = comments.rbegin(); it != comments.rend(); ++it)
        if (it->in_reply_to == comment.name && (it->state == "Marked" || it->state == "Unmarked")) return it->state == "Marked";
    return false;
}

std::vector<MenuRow> comment_menu_rows(const CommentEntry* selected, std::span<const CommentEntry> comments,
                                       bool can_annotate, bool has_context_point) {
    using I = MenuItem;
    std::vector<MenuRow> rows;
    if (!selected) {
        if (has_context_point) rows.push_back({I::AddNoteHere, i18n::tr_noop("Add a sticky note here"), can_annotate});
        rows.push_back({I::CommentsPanel, i18n::tr_noop("Comments panel"), true});
        return rows;
    }
    rows.push_back({I::EditText, i18n::tr_noop("Edit text\u2026"), true});
    rows.push_back({I::Reply, i18n::tr_noop("Reply"), true});
    rows.push_back({I::SetStatus, i18n::tr_noop("Set status"), can_annotate});
    rows.push_back({I::Colour, i18n::tr_noop("Colour"), can_annotate});
    rows.push_back(
        {I::Checkmark,
         is_checked(*selected, comments) ? i18n::tr_noop("Remove checkmark") : i18n::tr_noop("Mark with checkmark"),
         true});
    rows.push_back({I::CopyText, i18n::tr_noop("Copy text"), true});
    rows.push_back({std::nullopt, {}, true});
    rows.push_back({I::Delete, i18n::tr_noop("Delete"), can_annotate && !selected->locked});
    rows.push_back({I::Properties, i18n::tr_noop("Properties\u2026"), true});
    rows.push_back(
        {I::MakeDefault, i18n::tr_noop("Make Current Properties Default"), comment_tool_of(*selected).has_value()});
    return rows;
}

std::string_view status_label(annot::ReviewState state) { return annot::name(state); }

engine::Edit status_edit(const CommentEntry& comment, annot::ReviewState state, std::string_view author) {
    return engine::Edit(engine::edits::SetCommentStatus{comment.page, annot_ref(comment), state, std::string(author)});
}

engine::Edit colour_edit(const CommentEntry& comment, std::array<double, 3> colour) {
    engine::edits::SetCommentStyle edit{comment.page, annot_ref(comment), {}};
    edit.style.colour = annot::Rgb{colour[0], colour[1], colour[2]};
    return engine::Edit(std::move(edit));
}

void choose_menu_item(MenuItem item, const CommentEntry* selected, std::span<const CommentEntry> comments,
                      std::string_view author, TabComments& c, MenuOutcome& out) {
    if (item == MenuItem::AddNoteHere) {
        if (c.context_point) open_composer(c, ComposerKind::StickyNote, c.context_point->page, c.context_point->point);
        return;
    }
    if (item == MenuItem::CommentsPanel) {
        out.show_panel = true;
        return;
    }
    if (!selected || !comment_id(*selected)) return;
    const CommentRef ref{selected->page, *comment_id(*selected)};
    switch (item) {
        case MenuItem::EditText: c.composer = edit_text_request(*selected); break;
        case MenuItem::Reply:
            c.scroll_to_selection = true;
            out.show_panel = true;
            break;
        case MenuItem::Checkmark:
            out.edit = engine::Edit(engine::edits::SetCommentCheckmark{selected->page, annot_ref(*selected),
                                                                      !is_checked(*selected, comments), std::string(author)});
            break;
        case MenuItem::CopyText: out.copy_text = selected->contents.value_or(""); break;
        case MenuItem::Delete:
            c.selection.reset();
            out.edit = delete_comment_edit(*selected);
            break;
        case MenuItem::Properties: out.properties = ref; break;
        case MenuItem::MakeDefault: out.make_default = ref; break;
        default: break;
    }
}

}  // namespace zantorel::gui::comments
