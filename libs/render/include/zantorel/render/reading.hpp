// Reading-mode colours: a setting that remaps the colours of text (and, if asked,
// line art) while pages are drawn, without changing the document.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::render {

using Rgb = std::array<std::uint8_t, 3>;

struct ReadingParams {
    Rgb text{0, 0, 0};
    Rgb background{255, 255, 255};
    bool only_black = false;
    bool line_art = true;
    bool operator==(const ReadingParams&) const = default;
};

// The record kept in the user's settings.
struct ReadingColors {
    std::optional<ReadingParams> params;
    bool operator==(const ReadingColors&) const = default;
};

// Builds a setting from a mode name ("off", "black-on-white", "white-on-black",
// "yellow-on-black", "green-on-black", "custom") and, for "custom", two "#rrggbb" colours.
std::expected<std::optional<ReadingParams>, std::string> reading_params_from_mode(
    std::string_view mode, std::optional<std::string_view> text, std::optional<std::string_view> background,
    std::optional<bool> only_black = std::nullopt, std::optional<bool> line_art = std::nullopt);

// The mode name of a setting: "off", a scheme name, or "custom".
std::string_view reading_mode_name(const std::optional<ReadingParams>& setting);

// Parses "#rrggbb"; `name` ("text" or "background") is used in the message only.
std::expected<Rgb, std::string> parse_hex_colour(std::string_view name, std::string_view value);

// The colour mapping applied to every plain paint colour while a setting is
// present: RGBA bytes in, RGBA bytes out.
std::array<std::uint8_t, 4> reading_recolour(const ReadingParams& params, std::array<std::uint8_t, 4> rgba,
                                             bool is_text);

// Float form used by the page renderer: rgba on 0..1 in, the recoloured bytes / 255 out.
std::array<float, 4> reading_recolour(const ReadingParams& params, std::array<float, 4> rgba, bool is_text);

// JSON form inside the user's settings: {"text": [r, g, b], "background": [r, g, b],
// "only_black": false, "line_art": true}; reading needs all four keys exactly once.
std::string reading_params_to_json(const ReadingParams& params);
std::optional<ReadingParams> reading_params_from_json(std::string_view json);
// {"params": {...} or null}; a missing "params" reads as off.
std::string reading_colors_to_json(const ReadingColors& colors);
std::optional<ReadingColors> reading_colors_from_json(std::string_view json);

}  // namespace zantorel::render
