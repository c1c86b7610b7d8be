// Pieces of the content that added items write.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "zantorel/content/content.hpp"
#include "zantorel/edit/marked.hpp"

namespace zantorel::edit::detail {

// "r g b" with each component clamped to 0..1; one that is not finite counts as 0.
inline std::string colour_operands(const std::array<double, 3>& color) {
    std::string out;
    for (double c : color) {
        if (!out.empty()) out += ' ';
        out += format_number(std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0);
    }
    return out;
}

// The bytes as a literal string of content: (...) with the escapes it needs.
inline std::string literal_text(std::string_view bytes) {
    const base::ByteVec quoted = content::content_literal_string(bytes);
    return std::string(base::as_chars(base::ByteView(quoted)));
}

}  // namespace zantorel::edit::detail
