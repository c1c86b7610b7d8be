// Small text helpers of the PDF/A library.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::preflight::detail {

// The text with ASCII small letters raised; other bytes stay.
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace zantorel::preflight::detail
