// Zoom operations, presets, page layouts, and the words by which they are written.
#include <algorithm>
#include <cmath>
#include <limits>

#include "words.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

namespace {

bool finite(float v) { return std::isfinite(v); }

Vec2 viewport_centre(const Rect& viewport) {
    if (viewport.width() > 0 && viewport.height() > 0) return (viewport.min + viewport.max) * 0.5f;
    return {};
}

}  // namespace

void PageViewRecord::zoom_to(float z, float ax, float ay) {
    if (!finite(z) || !finite(ax) || !finite(ay)) return;
    z = std::clamp(z, kMinZoom, kMaxZoom);
    if (z == zoom && fit == FitMode::None) return;
    const std::pair<std::size_t, Rect>* anchor = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& entry : drawn_pages) {
        const float d = distance_squared(entry.second, {ax, ay});
        if (!anchor || d < best) {
            anchor = &entry;
            best = d;
        }
    }
    zoom = z;
    fit = FitMode::None;
    if (!anchor) {
        scroll_target = ScrollTarget{current_page, 0.0f};
        return;
    }
    const Rect& r = anchor->second;
    zoom_anchor = ZoomAnchor{anchor->first, (ax - r.min.x) / (r.max.x - r.min.x), (ay - r.min.y) / (r.max.y - r.min.y),
                             ax - viewport.min.x, ay - viewport.min.y};
}

void PageViewRecord::set_zoom(float z) {
    const Vec2 c = viewport_centre(viewport);
    zoom_to(z, c.x, c.y);
}

void PageViewRecord::zoom_step(bool zoom_in) {
    std::optional<float> target;
    if (zoom_in) {
        const float c = zoom * 1.01f;
        if (c >= kZoomPresets.back()) return;
        for (float p : kZoomPresets)
            if (p > c) {
                target = p;
                break;
            }
    } else {
        const float c = zoom * 0.99f;
        if (c <= kZoomPresets.front()) return;
        for (auto it = kZoomPresets.rbegin(); it != kZoomPresets.rend(); ++it)
            if (*it < c) {
                target = *it;
                break;
            }
    }
    if (target) set_zoom(*target);
}

void PageViewRecord::zoom_to_rect(const Rect& rect) {
    const Vec2 centre = (rect.min + rect.max) * 0.5f;
    const auto anchor = std::ranges::find_if(drawn_pages, [&](const auto& e) { return e.second.contains(centre); });
    if (anchor == drawn_pages.end()) return;
    const float vw = viewport.width();
    const float vh = viewport.height();
    const float across = vw / std::max(rect.width(), 1.0f);
    const float down = vh / std::max(rect.height(), 1.0f);
    const float factor = std::isnan(down) ? across : std::min(across, down);
    const float z = factor * zoom;
    if (std::isnan(z)) return;
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    fit = FitMode::None;
    const Rect& r = anchor->second;
    zoom_anchor = ZoomAnchor{anchor->first, std::clamp((centre.x - r.min.x) / (r.max.x - r.min.x), 0.0f, 1.0f),
                             std::clamp((centre.y - r.min.y) / (r.max.y - r.min.y), 0.0f, 1.0f), vw / 2, vh / 2};
}

void PageViewRecord::set_layout(PageLayout new_layout, bool new_continuous) {
    bool changed = false;
    if (layout != new_layout) {
        layout = new_layout;
        changed = true;
    }
    if (continuous != new_continuous) {
        continuous = new_continuous;
        changed = true;
    }
    if (changed) scroll_target = ScrollTarget{current_page, 0.0f};
}

std::optional<ViewOptions> parse_zoom(const ViewOptions& current, std::string_view text) {
    const std::string_view word = base::trim_ascii(text);
    ViewOptions out = current;
    if (word.size() == 9 && equals_ignoring_ascii_case(word, "fit-width")) {
        out.fit = FitMode::Width;
        return out;
    }
    if (word.size() == 8 && equals_ignoring_ascii_case(word, "fit-page")) {
        out.fit = FitMode::Page;
        return out;
    }
    std::string_view number = word;
    if (!number.empty() && number.back() == '%') number.remove_suffix(1);
    const std::optional<double> percent = parse_number(base::trim_ascii(number));
    if (!percent || !(*percent >= 8 && *percent <= 6400)) return std::nullopt;
    out.fit = FitMode::None;
    out.zoom = static_cast<float>(*percent / 100);
    return out;
}

std::string zoom_word(const ViewOptions& options) {
    switch (options.fit) {
        case FitMode::Page: return "fit-page";
        case FitMode::None: return std::to_string(saturating_round(static_cast<double>(options.zoom * 100.0f))) + "%";
        default: return "fit-width";
    }
}

std::optional<std::pair<PageLayout, bool>> parse_page_layout(std::string_view text) {
    const std::string_view word = base::trim_ascii(text);
    if (equals_ignoring_ascii_case(word, "single")) return std::pair{PageLayout::Single, false};
    if (equals_ignoring_ascii_case(word, "continuous")) return std::pair{PageLayout::Single, true};
    if (equals_ignoring_ascii_case(word, "two-up")) return std::pair{PageLayout::TwoUp, true};
    if (equals_ignoring_ascii_case(word, "two-page") || equals_ignoring_ascii_case(word, "two-up-single"))
        return std::pair{PageLayout::TwoUp, false};
    return std::nullopt;
}

std::string_view page_layout_word(PageLayout layout, bool continuous) {
    if (layout == PageLayout::TwoUp) return continuous ? "two-up" : "two-page";
    return continuous ? "continuous" : "single";
}

std::optional<PageLayout> parse_layout_command(std::string_view command) {
    if (command == "view.layout.single") return PageLayout::Single;
    if (command == "view.layout.two_up") return PageLayout::TwoUp;
    return std::nullopt;
}

}  // namespace zantorel::gui::canvas
