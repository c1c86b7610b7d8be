// Indic clusters: vowel signs written before the consonant cluster they follow in
// speech. Text read from pages often holds them in visual order (sign first), and a
// font used without a shaper can only show that order; these convert both ways.
// Characters outside the classes handled here pass through unchanged.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zantorel::edit {

// The position just past the consonant cluster that starts at `start` (consonant,
// optional nukta, then virama and optional joiner before each further consonant);
// `start` itself when no consonant stands there.
std::size_t indic_cluster_end(std::span<const char32_t> chars, std::size_t start);

// Visual order (pre-base vowel sign first) to logical order (cluster first).
std::string indic_visual_to_logical(std::string_view text);
// Logical order to visual order.
std::string indic_logical_to_visual(std::string_view text);

}  // namespace zantorel::edit
