#include "zantorel/gui/settings/view_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::settings {

namespace {

enum PaletteIndex : std::size_t { kHover = 11, kPressed = 12, kSelectedPressed = 13, kAccent = 14, kSelected = 16 };

Color32 mix(Color32 a, Color32 b, float t) {
    auto channel = [t](std::uint8_t x, std::uint8_t y) {
        const float v = std::round(static_cast<float>(x) * (1 - t) + static_cast<float>(y) * t);
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

// The byte offsets at which the characters of a text begin, and its length at the end.
std::vector<std::size_t> character_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    const base::ByteView bytes = base::as_bytes(text);
    for (std::size_t at = 0; at < bytes.size();) {
        starts.push_back(at);
        std::size_t len = 1;
        bool ok = true;
        base::decode_utf8_at(bytes, at, len, ok);
        at += len;
    }
    starts.push_back(text.size());
    return starts;
}

// Floats in a total order: finite values, then infinity, then NaN.
std::weak_ordering total_order(float a, float b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? std::weak_ordering::equivalent : na ? std::weak_ordering::greater : std::weak_ordering::less;
    if (a < b) return std::weak_ordering::less;
    if (a > b) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

constexpr std::string_view kEllipsis = "\u2026";

}  // namespace

Color32 chrome_fill_color(float hover, float press, const ThemePalette& palette, bool selected) {
    const auto& c = palette.colours;
    if (!selected) return mix(mix(Color32{}, c[kHover], hover), c[kPressed], press);
    const Color32 hovered = mix(c[kSelected], c[kAccent], 0.16f);
    return mix(mix(c[kSelected], hovered, hover), c[kSelectedPressed], press);
}

ThemePalette light_chrome_palette() {
    ThemePalette p;
    p.colours[kHover] = Color32::rgb(0xF0, 0xF0, 0xF3);
    p.colours[kPressed] = Color32::rgb(0xE4, 0xE4, 0xE9);
    p.colours[kSelectedPressed] = Color32::rgb(0xE6, 0xEE, 0xFD);
    p.colours[kAccent] = Color32::rgb(0x1B, 0x63, 0xE0);
    p.colours[kSelected] = Color32::rgb(0xE3, 0xEC, 0xFD);
    return p;
}

float squared_distance_to_rect(Vec2 point, const Rect& rect) {
    if (rect.min.x > rect.max.x || rect.min.y > rect.max.y) return std::numeric_limits<float>::infinity();
    const float dx = point.x < rect.min.x ? rect.min.x - point.x : point.x > rect.max.x ? point.x - rect.max.x : 0.0f;
    const float dy = point.y < rect.min.y ? rect.min.y - point.y : point.y > rect.max.y ? point.y - rect.max.y : 0.0f;
    return dx * dx + dy * dy;
}

std::weak_ordering compare_by_distance_to_point(Vec2 point, const Rect& a, const Rect& b) {
    return total_order(squared_distance_to_rect(point, a), squared_distance_to_rect(point, b));
}

bool field_in_list(std::string_view full_name, std::span<const std::string> names) {
    return std::ranges::any_of(names, [&](const std::string& listed) {
        return full_name == listed ||
               (full_name.size() > listed.size() && full_name.starts_with(listed) && full_name[listed.size()] == '.');
    });
}

bool field_not_in_list(std::string_view full_name, std::span<const std::string> names) {
    return !field_in_list(full_name, names);
}

std::string fit_to_width(std::string_view text, float max_width, const TextWidth& width) {
    const std::vector<std::size_t> starts = character_starts(text);
    const std::size_t characters = starts.size() - 1;
    if (characters <= kFitCharacterLimit && width(text) <= max_width) return std::string(text);
    std::size_t kept = std::min(characters, kFitCharacterLimit);
    std::string formed(kEllipsis);
    while (kept > 0) {
        --kept;
        formed = std::string(text.substr(0, starts[kept])) + std::string(kEllipsis);
        if (width(formed) <= max_width) break;
    }
    return formed;
}

std::string fit_page_label(std::string_view text, const TextWidth& width) { return fit_to_width(text, 72, width); }

float rtl_line_width(bool shorten, float max_width, const TextWidth& width) {
    return shorten ? max_width - width(kEllipsis) : max_width;
}

PageErrorLayout page_error_layout(std::string_view error, const Rect& tile) {
    PageErrorLayout layout;
    layout.text = i18n::fill_placeholders(i18n::tr("This page couldn't be displayed.\n{e}"), {{"e", error}});
    layout.wrap_width = std::max(tile.width() - 40, 80.0f);
    return layout;
}

}  // namespace zantorel::gui::settings
