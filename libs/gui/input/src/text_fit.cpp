#include "zantorel/gui/input/text_fit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "zantorel/gui/input/access.hpp"

namespace zantorel::gui {

namespace {

struct PaintedText {
    WidgetId window = 0;
    Rect rect;
    bool one_line = true;
    bool elided = false;
};

// This frame's painted texts and the texts cut with "…".
struct FrameTexts {
    std::vector<PaintedText> texts;
    std::set<std::string, std::less<>> elided;
    std::vector<text_fit_detail::Placed> widgets;
};

WidgetId current_window() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    return g && g->CurrentWindow ? g->CurrentWindow->ID : 0;
}

std::optional<Rect> current_clip() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g || !g->CurrentWindow) return std::nullopt;
    return Rect{{g->CurrentWindow->ClipRect.Min.x, g->CurrentWindow->ClipRect.Min.y},
                {g->CurrentWindow->ClipRect.Max.x, g->CurrentWindow->ClipRect.Max.y}};
}

struct DrawnWithoutGlyph {
    std::set<char32_t> chars;
};

WidgetId frame_texts_id() {
    static const WidgetId id = id_of("zantorel-text-fit-frame");
    return id;
}
WidgetId fits_id() {
    static const WidgetId id = id_of("zantorel-text-fits");
    return id;
}
WidgetId glyphs_id() {
    static const WidgetId id = id_of("zantorel-glyphs-missing");
    return id;
}

// Half a point of rounding either way is not a text past the edge.
constexpr float edge_slack = 0.5f;

float area(const Rect& r) { return r.width() * r.height(); }

}  // namespace

bool text_fit_recording(Context& ctx) { return access_tree(ctx) != nullptr; }

void note_painted_text(Context& ctx, Rect rect, std::string_view text) {
    if (!text_fit_recording(ctx)) return;
    FrameTexts& frame = ctx.memory().get_or_insert_default<FrameTexts>(frame_texts_id());
    PaintedText painted;
    painted.window = current_window();
    painted.rect = rect;
    painted.one_line = text.find('\n') == std::string_view::npos;
    painted.elided = frame.elided.contains(text);
    frame.texts.push_back(painted);
}

void note_elided_text(Context& ctx, std::string_view shown) {
    if (!text_fit_recording(ctx)) return;
    ctx.memory().get_or_insert_default<FrameTexts>(frame_texts_id()).elided.emplace(shown);
}

void note_widget_rect(Context& ctx, WidgetId id, Rect rect) {
    if (!text_fit_recording(ctx)) return;
    ctx.memory().get_or_insert_default<FrameTexts>(frame_texts_id()).widgets.push_back({id, current_window(), rect, current_clip()});
}

const TextFits& last_text_fits(Context& ctx) {
    static const TextFits none;
    const TextFits* fits = ctx.memory().peek<TextFits>(fits_id());
    return fits && text_fit_recording(ctx) ? *fits : none;
}

std::vector<char32_t> glyphs_missing(Context& ctx) {
    std::vector<char32_t> out;
    const DrawnWithoutGlyph* drawn = ctx.memory().peek<DrawnWithoutGlyph>(glyphs_id());
    if (!drawn) return out;
    const ImFont* font = ctx.font_for({13, "proportional"});
    for (char32_t c : drawn->chars)
        if (c > 0xFFFF || !font || !font->FindGlyphNoFallback(static_cast<ImWchar>(c))) out.push_back(c);
    return out;
}

void forget_glyphs_missing(Context& ctx) { ctx.memory().remove<DrawnWithoutGlyph>(glyphs_id()); }

namespace text_fit_detail {

void drawn_without_glyph(Context& ctx, char32_t c) {
    ctx.memory().get_or_insert_default<DrawnWithoutGlyph>(glyphs_id()).chars.insert(c);
}

void begin_frame(Context& ctx) {
    // Entries kept in place: a value replaced in the memory would move its revision every frame.
    if (ctx.memory().peek<FrameTexts>(frame_texts_id()))
        ctx.memory().get_or_insert_default<FrameTexts>(frame_texts_id()) = FrameTexts{};
}

void finish_frame(Context& ctx, std::vector<Placed> widgets) {
    TextFits fits;
    const FrameTexts* frame = ctx.memory().peek<FrameTexts>(frame_texts_id());
    if (frame) {
        std::unordered_set<WidgetId> placed;
        for (const Placed& w : widgets) placed.insert(w.id);
        for (const Placed& w : frame->widgets)
            if (!placed.contains(w.id)) widgets.push_back(w);
    }
    // A selectable's box reaches half the item spacing past its text on either side, into
    // the margin its window does not draw: a widget is cut once it reaches further.
    const float spacing = ImGui::GetCurrentContext() ? ImGui::GetStyle().ItemSpacing.x : 8.0f;
    const float cut_slack = std::floor(spacing * 0.5f) + edge_slack;
    for (const Placed& w : widgets)
        if (w.visible && (w.bounds.max.x > w.visible->max.x + cut_slack || w.bounds.min.x < w.visible->min.x - cut_slack))
            fits[w.id].clipped = true;
    if (frame)
        for (const PaintedText& text : frame->texts) {
            // The widget the text starts in; the smallest of several.
            const Vec2 start{text.rect.min.x + edge_slack, (text.rect.min.y + text.rect.max.y) / 2};
            const Placed* owner = nullptr;
            for (const Placed& w : widgets)
                if (w.window == text.window && w.bounds.contains(start) && (!owner || area(w.bounds) < area(owner->bounds)))
                    owner = &w;
            if (!owner) continue;
            const bool past_edge = text.rect.max.x > owner->bounds.max.x + edge_slack ||
                                   text.rect.min.x < owner->bounds.min.x - edge_slack;
            if (!(text.elided || (text.one_line && past_edge))) continue;
            TextFit& fit = fits[owner->id];
            fit.elided = fit.elided || text.elided;
            fit.overflow = fit.overflow || (text.one_line && past_edge);
        }
    ctx.memory().get_or_insert_default<TextFits>(fits_id()) = std::move(fits);
}

}  // namespace text_fit_detail

}  // namespace zantorel::gui
