// Small value types of the interface's toolkit layer: points, rectangles, colours and
// widget ids. Plain C++, no toolkit header, so that area state headers can use them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zantorel::gui {

// A position or size in points.
struct Vec2 {
    float x = 0;
    float y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

// An axis-aligned rectangle by its minimum and maximum corners, in points.
struct Rect {
    Vec2 min;
    Vec2 max;
    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    constexpr Rect expanded(float by) const { return {{min.x - by, min.y - by}, {max.x + by, max.y + by}}; }
    constexpr Rect translated(Vec2 by) const { return {min + by, max + by}; }
    friend constexpr bool operator==(Rect, Rect) = default;
};

// A colour with its red, green and blue already multiplied by alpha, as the interface
// keeps its colours. `to_toolkit` (toolkit.hpp) converts it for the backend, which
// takes straight alpha.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
    // From straight (unmultiplied) components.
    static constexpr Color32 rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        auto mul = [a](std::uint8_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
        return {mul(r), mul(g), mul(b), a};
    }
    static constexpr Color32 black_alpha(std::uint8_t a) { return {0, 0, 0, a}; }
    // The same colour with its opacity scaled by `factor` (0..1).
    Color32 scaled_alpha(float factor) const;
    friend constexpr bool operator==(Color32, Color32) = default;
};

// A widget id: the toolkit's 32-bit id. Ids are compared for equality only; how they
// are hashed is the toolkit's.
using WidgetId = std::uint32_t;

// The id of a string on its own, for state that exists once in the program.
WidgetId id_of(std::string_view text);
// A parent id salted with a child value, for state that exists once per widget instance.
WidgetId salted(WidgetId parent, std::string_view child);
WidgetId salted(WidgetId parent, std::uint64_t child);
// A parent id salted with a pair of a string and a value (or an index path).
WidgetId salted(WidgetId parent, std::string_view first, std::string_view second);
WidgetId salted(WidgetId parent, std::string_view first, std::uint64_t second);
WidgetId salted(WidgetId parent, std::string_view first, std::span<const std::uint32_t> index_path);

}  // namespace zantorel::gui
