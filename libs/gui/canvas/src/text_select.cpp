#include "zantorel/gui/canvas/text_select.hpp"

#include <algorithm>
#include <cmath>

namespace zantorel::gui::canvas {

namespace {

bool over_any(std::span<const Rect> rects, Vec2 at) {
    return std::ranges::any_of(rects, [at](const Rect& r) { return r.contains(at); });
}

// Whether the page point lies inside a text line's bounding box.
bool over_text(const PageText& text, Vec2 point) {
    // The lines' boxes grow glyph by glyph; the glyphs of a line are consecutive.
    std::size_t i = 0;
    while (i < text.glyphs.size()) {
        const std::uint32_t line = i < text.lines.size() ? text.lines[i] : 0;
        std::array<float, 4> box = text.glyphs[i].box();
        std::size_t j = i + 1;
        for (; j < text.glyphs.size() && j < text.lines.size() && text.lines[j] == line; ++j) {
            const auto b = text.glyphs[j].box();
            box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
        }
        if (point.x >= box[0] && point.x <= box[2] && point.y >= box[1] && point.y <= box[3]) return true;
        i = j;
    }
    return false;
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void count_press(ClickCounter& counter, const PagePointer& pointer, Vec2 at) {
    const bool continues = counter.at && pointer.time - counter.time <= pointer.double_click_seconds &&
                           distance(*counter.at, at) <= pointer.click_distance;
    counter.count = continues ? (counter.count == UINT32_MAX ? counter.count : counter.count + 1) : 1;
    counter.time = pointer.time;
    counter.at = at;
}

// Word (2), line (3) or page (4 and more) around the glyph nearest to `point`.
void select_by_count(PageToolRecord& tools, std::size_t page, const PageText& text, Vec2 point, std::uint32_t count) {
    const std::optional<std::size_t> glyph = text.glyph_near(point.x, point.y);
    if (!glyph) return;
    std::optional<render::GlyphSpan> span;
    if (count == 2)
        span = text.word_at(*glyph);
    else if (count == 3)
        span = text.line_at(*glyph);
    else if (!text.glyphs.empty())
        span = render::GlyphSpan{0, text.glyphs.size() - 1};
    if (span) tools.text_selection = PageTextSelection{page, GlyphRange{span->first, span->second}};
}

std::uint32_t effective_count(std::uint32_t count, const TextSelectMode& mode) {
    return mode.select_tool || count < 3 ? count : 1;
}

GlyphRange* range_on(PageToolRecord& tools, std::size_t page) {
    if (!tools.text_selection || tools.text_selection->page != page) return nullptr;
    return std::get_if<GlyphRange>(&tools.text_selection->selection);
}

void start_drag(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn, const PageText& text,
                const PagePointer& pointer, bool column) {
    tools.text_selection_drag = true;
    const std::optional<Vec2> from = pointer.press_origin ? pointer.press_origin : pointer.position;
    if (!from || tools.click_counter.count >= 2) return;
    const Vec2 anchor = screen_to_page_point(drawn, *from);
    if (column) {
        const Vec2 now = pointer.position ? screen_to_page_point(drawn, *pointer.position) : anchor;
        tools.text_selection = PageTextSelection{page, GlyphBox{{anchor.x, anchor.y, now.x, now.y}}};
        return;
    }
    if (const std::optional<std::size_t> glyph = text.glyph_near(anchor.x, anchor.y))
        tools.text_selection = PageTextSelection{page, GlyphRange{*glyph, *glyph}};
    else
        tools.text_selection.reset();
}

void follow_drag(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn, const PageText& text, Vec2 at) {
    if (!tools.text_selection || tools.text_selection->page != page) return;
    const Vec2 point = screen_to_page_point(drawn, at);
    if (auto* range = std::get_if<GlyphRange>(&tools.text_selection->selection)) {
        if (const std::optional<std::size_t> glyph = text.glyph_near(point.x, point.y)) range->end = *glyph;
    } else if (auto* box = std::get_if<GlyphBox>(&tools.text_selection->selection)) {
        box->rect[2] = point.x;
        box->rect[3] = point.y;
    }
}

void end_drag(PageToolRecord& tools, std::size_t page, const PageText& text) {
    if (!tools.text_selection || tools.text_selection->page != page) return;
    if (std::holds_alternative<GlyphBox>(tools.text_selection->selection) &&
        selection_text(text, tools.text_selection->selection).empty())
        tools.text_selection.reset();
}

// The toolkit's own multi-click report feeds the counter too.
void count_toolkit_clicks(ClickCounter& counter, const PageAreaResponse& area) {
    if (area.triple_clicked)
        counter.count = counter.count >= 3 ? counter.count + 1 : 3;
    else if (area.double_clicked && counter.count < 3)
        counter.count = 2;
}

void click(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn, const PageText& text,
           const PageAreaResponse& area, const PagePointer& pointer, const TextSelectMode& mode, bool on_text,
           bool on_link) {
    count_toolkit_clicks(tools.click_counter, area);
    const std::uint32_t count = effective_count(tools.click_counter.count, mode);
    const std::optional<Vec2> at = pointer.position;
    if (count >= 2) {
        if (on_text && at && !tools.text_selection)
            select_by_count(tools, page, text, screen_to_page_point(drawn, *at), count);
        return;
    }
    if (on_link) return;
    GlyphRange* range = range_on(tools, page);
    if (pointer.modifiers.shift && range && at) {
        const Vec2 point = screen_to_page_point(drawn, *at);
        if (const std::optional<std::size_t> glyph = text.glyph_near(point.x, point.y)) range->end = *glyph;
        return;
    }
    tools.text_selection.reset();
}

}  // namespace

TextSelectOutcome select_text_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                                      const PageText& text, const PageAreaResponse& area,
                                      const PagePointer& pointer, std::span<const Rect> links,
                                      const TextSelectMode& mode, bool consumed) {
    TextSelectOutcome out;
    if (!mode.enabled || consumed || !pointer.position || !drawn.rect.contains(*pointer.position)) return out;
    const Vec2 at = *pointer.position;
    const bool column = mode.column_tool || pointer.modifiers.alt;
    const bool on_link = over_any(links, at);
    const bool on_text = over_text(text, screen_to_page_point(drawn, at));
    if (column && !on_link)
        out.shape = PointerShape::Crosshair;
    else if (on_text && !on_link)
        out.shape = PointerShape::Text;

    const bool press_here = pointer.press_origin && drawn.rect.contains(*pointer.press_origin);
    if (area.pressed && press_here && !on_link) {
        count_press(tools.click_counter, pointer, at);
        const std::uint32_t count = effective_count(tools.click_counter.count, mode);
        if (on_text && count >= 2) select_by_count(tools, page, text, screen_to_page_point(drawn, at), count);
    }
    if (area.drag_started && press_here && !on_link) start_drag(tools, page, drawn, text, pointer, column);
    if (area.dragged) follow_drag(tools, page, drawn, text, at);
    if (area.drag_stopped) end_drag(tools, page, text);
    if (area.clicked) click(tools, page, drawn, text, area, pointer, mode, on_text, on_link);
    return out;
}

SelectionPaint selection_paint(const PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                               const PageText& text) {
    SelectionPaint paint;
    if (!tools.text_selection || tools.text_selection->page != page) return paint;
    for (const render::TextRect& r : selection_rects(text, tools.text_selection->selection))
        paint.fills.push_back(page_units_rect_to_screen(drawn, r));
    if (const auto* box = std::get_if<GlyphBox>(&tools.text_selection->selection); box && tools.text_selection_drag)
        paint.outline = page_units_rect_to_screen(drawn, box->rect);
    return paint;
}

}  // namespace zantorel::gui::canvas
