// Two small checks of the Fill & Sign view: whether a typed signature must be made
// again, and whether the last text placed reads as a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::gui::fill_sign {

// The typed signature a picture was last made from: its text and handwriting style.
struct AppliedTypedSignature {
    std::string text;
    std::uint32_t style = 0;
    friend bool operator==(const AppliedTypedSignature&, const AppliedTypedSignature&) = default;
};

// True when nothing was made yet, or when the text (byte by byte) or the style differs.
bool typed_signature_changed(const std::optional<AppliedTypedSignature>& last, std::string_view text,
                             std::uint32_t style);

// Whether the whole text reads as a single-precision number in decimal form: an optional
// sign, digits with an optional fraction and exponent, or inf, infinity or nan in any
// case. No text is no number.
bool last_text_is_number(const std::optional<std::string>& text);

}  // namespace zantorel::gui::fill_sign
