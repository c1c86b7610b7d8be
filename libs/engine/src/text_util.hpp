// Small text helpers of the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// Unicode White_Space.
bool is_white_space(char32_t c) noexcept;
// The text without Unicode white space at both ends (invalid UTF-8 is left alone).
std::string_view trim_white_space(std::string_view text) noexcept;
bool contains_white_space(std::string_view text) noexcept;
std::string ascii_lower(std::string_view text);
bool is_valid_utf8(std::string_view text) noexcept;
// Password bytes as text: themselves when valid UTF-8, else each byte decoded from PDFDocEncoding.
std::string password_text(std::string_view bytes);

// Adds texts that are not there yet, up to 50 in the list.
void append_notices(std::vector<std::string>& list, const std::vector<std::string>& more);
render::LayerList layer_states(const std::vector<LayerRecord>& layers);

}  // namespace zantorel::engine
