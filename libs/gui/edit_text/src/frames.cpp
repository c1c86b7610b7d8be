#include "zantorel/gui/edit_text/frames.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zantorel/gui/content/image_handles.hpp"

namespace zantorel::gui::edit_text {

namespace {

constexpr float kOutside = 9;  // how far outside the border a handle or the band reaches
constexpr float kInside = 3;   // how far inside the border the band reaches

bool near(float a, float b, float reach) { return std::abs(a - b) <= reach; }

double linear(std::uint8_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(Color32 c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

Rect of_box(const PdfBox& box, const PageOnScreen& at) {
    return canvas::page_rect_to_screen(at.drawn.rect, at.drawn.rotation, at.pages, at.page,
                                       {static_cast<float>(box[0]), static_cast<float>(box[1]),
                                        static_cast<float>(box[2]), static_cast<float>(box[3])});
}

}  // namespace

std::array<Vec2, 8> handle_points(const Rect& r) {
    const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
    return {Vec2{r.min.x, r.min.y}, Vec2{r.max.x, r.min.y}, Vec2{r.min.x, r.max.y}, Vec2{r.max.x, r.max.y},
            Vec2{cx, r.min.y},      Vec2{cx, r.max.y},      Vec2{r.min.x, cy},      Vec2{r.max.x, cy}};
}

std::optional<FrameHandle> frame_handle_at(const Rect& r, Vec2 p) {
    if (p.x < r.min.x - kOutside || p.x > r.max.x + kOutside || p.y < r.min.y - kOutside || p.y > r.max.y + kOutside)
        return std::nullopt;
    const float reach_x = std::min(r.width() / 4, kOutside), reach_y = std::min(r.height() / 4, kOutside);
    static constexpr std::array<FrameHandle, 8> kOrder{FrameHandle::TopLeft, FrameHandle::TopRight,
                                                       FrameHandle::BottomLeft, FrameHandle::BottomRight,
                                                       FrameHandle::Top, FrameHandle::Bottom,
                                                       FrameHandle::Left, FrameHandle::Right};
    const std::array<Vec2, 8> points = handle_points(r);
    for (std::size_t i = 0; i < kOrder.size(); ++i)
        if (near(p.x, points[i].x, reach_x) && near(p.y, points[i].y, reach_y)) return kOrder[i];
    if (r.expanded(-kInside).contains(p)) return std::nullopt;
    return FrameHandle::Move;
}

PointerShape handle_cursor(FrameHandle handle) {
    switch (handle) {
        case FrameHandle::Move: return PointerShape::Grabbing;
        case FrameHandle::Left:
        case FrameHandle::Right: return PointerShape::ResizeHorizontal;
        case FrameHandle::Top:
        case FrameHandle::Bottom: return PointerShape::ResizeVertical;
        case FrameHandle::TopLeft:
        case FrameHandle::BottomRight: return PointerShape::ResizeFalling;
        case FrameHandle::TopRight:
        case FrameHandle::BottomLeft: return PointerShape::ResizeRising;
    }
    return PointerShape::Arrow;
}

Rect dragged_rect(const Rect& start, FrameHandle handle, float dx, float dy, float min_w, float min_h) {
    if (handle == FrameHandle::Move) return start.translated({dx, dy});
    Rect r = start;
    const bool left = handle == FrameHandle::Left || handle == FrameHandle::TopLeft || handle == FrameHandle::BottomLeft;
    const bool right =
        handle == FrameHandle::Right || handle == FrameHandle::TopRight || handle == FrameHandle::BottomRight;
    const bool top = handle == FrameHandle::Top || handle == FrameHandle::TopLeft || handle == FrameHandle::TopRight;
    const bool bottom =
        handle == FrameHandle::Bottom || handle == FrameHandle::BottomLeft || handle == FrameHandle::BottomRight;
    if (left) r.min.x = std::min(start.min.x + dx, start.max.x - min_w);
    if (right) r.max.x = std::max(start.max.x + dx, start.min.x + min_w);
    if (top) r.min.y = std::min(start.min.y + dy, start.max.y - min_h);
    if (bottom) r.max.y = std::max(start.max.y + dy, start.min.y + min_h);
    return r;
}

Rect PageOnScreen::to_screen(const PdfBox& box) const {
    if (page >= pages.size()) return {};
    return of_box(box, *this);
}

PdfBox PageOnScreen::to_pdf(const Rect& r) const {
    if (page >= pages.size()) return {};
    return content_ui::screen_rect_to_pdf(drawn, pages, page, r);
}

float PageOnScreen::zoom() const {
    const bool turned = drawn.rotation == 90 || drawn.rotation == 270;
    const float width = turned ? drawn.height : drawn.width;
    const float on_screen = turned ? drawn.rect.height() : drawn.rect.width();
    return width > 0 ? std::max(on_screen / width, 0.01f) : 1.0f;
}

std::optional<std::size_t> paragraph_at(std::span<const edit::Paragraph> paragraphs, std::span<const edit::TextRun> runs,
                                        const PageOnScreen& at, Vec2 p) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (at.to_screen(edits::paragraph_rect(paragraphs[i])).contains(p)) candidates.push_back(i);
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1) return candidates.front();
    for (std::size_t i : candidates)
        for (std::size_t run : paragraphs[i].runs) {
            if (run >= runs.size()) continue;
            const geom::Rect& b = runs[run].bbox;
            if (at.to_screen({b.x0, b.y0, b.x1, b.y1}).contains(p)) return i;
        }
    return std::nullopt;
}

std::optional<std::size_t> paragraph_by_frame(std::span<const edit::Paragraph> paragraphs, const PageOnScreen& at,
                                              Vec2 p) {
    for (std::size_t i = paragraphs.size(); i-- > 0;) {
        const Rect r = at.to_screen(edits::paragraph_rect(paragraphs[i]));
        if (frame_handle_at(r, p) || r.contains(p)) return i;
    }
    return std::nullopt;
}

Color32 contrast_text_colour(Color32 text) {
    constexpr double kGrey = 0.019382363;  // the luminance of #262626
    const double l = luminance(text);
    const double with_white = 1.05 / (l + 0.05);
    const double with_grey = (std::max(l, kGrey) + 0.05) / (std::min(l, kGrey) + 0.05);
    return with_white >= with_grey ? Color32::rgb(255, 255, 255) : Color32::rgb(0x26, 0x26, 0x26);
}

Color32 caret_colour(bool picture_in_use, Color32 text, Color32 backdrop) {
    const bool black = picture_in_use ? luminance(text) < 0.5 : 299 * backdrop.r + 587 * backdrop.g + 114 * backdrop.b > 127500;
    return black ? Color32::rgb(0, 0, 0) : Color32::rgb(255, 255, 255);
}

Color32 colour_bytes(const std::array<double, 3>& rgb) {
    const auto byte = [](double c) {
        if (!(c > 0)) return std::uint8_t{0};
        return static_cast<std::uint8_t>(std::lround(std::min(c, 1.0) * 255));
    };
    return Color32::rgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

}  // namespace zantorel::gui::edit_text
