#include "zantorel/render/reading.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/text.hpp"

namespace zantorel::render {

namespace {

struct Scheme {
    std::string_view name;
    Rgb text;
    Rgb background;
};

constexpr Scheme kSchemes[] = {
    {"black-on-white", {0, 0, 0}, {255, 255, 255}},
    {"white-on-black", {255, 255, 255}, {0, 0, 0}},
    {"yellow-on-black", {255, 255, 0}, {0, 0, 0}},
    {"green-on-black", {0, 255, 0}, {0, 0, 0}},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint8_t to_byte(float c) {
    float v = c * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

std::expected<Rgb, std::string> parse_hex_colour(std::string_view name, std::string_view value) {
    auto fail = [&] {
        return std::unexpected("invalid " + std::string(name) + " colour " + base::debug_string(value) +
                               "; expected #rrggbb (six hex digits, e.g. #00ff00)");
    };
    if (value.size() != 7 || value[0] != '#') return fail();
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        int hi = hex_digit(value[1 + 2 * i]);
        int lo = hex_digit(value[2 + 2 * i]);
        if (hi < 0 || lo < 0) return fail();
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::expected<std::optional<ReadingParams>, std::string> reading_params_from_mode(
    std::string_view mode, std::optional<std::string_view> text, std::optional<std::string_view> background,
    std::optional<bool> only_black, std::optional<bool> line_art) {
    bool ob = only_black.value_or(false);
    bool la = line_art.value_or(true);
    if (mode == "off") return std::optional<ReadingParams>{};
    for (const auto& s : kSchemes)
        if (mode == s.name) return std::optional<ReadingParams>(ReadingParams{s.text, s.background, ob, la});
    if (mode == "custom") {
        if (!text && !background) return std::unexpected(std::string("custom needs text and background as #rrggbb"));
        if (!text) return std::unexpected(std::string("custom needs text as #rrggbb"));
        if (!background) return std::unexpected(std::string("custom needs background as #rrggbb"));
        auto t = parse_hex_colour("text", *text);
        if (!t) return std::unexpected(t.error());
        auto b = parse_hex_colour("background", *background);
        if (!b) return std::unexpected(b.error());
        return std::optional<ReadingParams>(ReadingParams{*t, *b, ob, la});
    }
    return std::unexpected("unknown mode " + base::debug_string(mode) +
                           "; expected one of: off, black-on-white, white-on-black, yellow-on-black, "
                           "green-on-black, custom");
}

std::string_view reading_mode_name(const std::optional<ReadingParams>& setting) {
    if (!setting) return "off";
    if (!setting->only_black && setting->line_art) {
        for (const auto& s : kSchemes)
            if (setting->text == s.text && setting->background == s.background) return s.name;
    }
    return "custom";
}

std::array<std::uint8_t, 4> reading_recolour(const ReadingParams& p, std::array<std::uint8_t, 4> rgba,
                                             bool is_text) {
    if (!is_text && !p.line_art) return rgba;
    float y = (0.2126f * rgba[0] + 0.7152f * rgba[1] + 0.0722f * rgba[2]) / 255.0f;
    if (y > 0.1f && p.only_black) return rgba;
    for (int i = 0; i < 3; ++i) {
        float v = static_cast<float>(p.background[i]) * y + static_cast<float>(p.text[i]) * (1.0f - y);
        v = std::round(v);
        rgba[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    return rgba;
}

std::array<float, 4> reading_recolour(const ReadingParams& p, std::array<float, 4> rgba, bool is_text) {
    std::array<std::uint8_t, 4> bytes{to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]), to_byte(rgba[3])};
    bytes = reading_recolour(p, bytes, is_text);
    return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace zantorel::render
