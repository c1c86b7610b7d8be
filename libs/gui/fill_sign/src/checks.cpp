#include "zantorel/gui/fill_sign/checks.hpp"

#include <charconv>
#include <string_view>
#include <system_error>

namespace zantorel::gui::fill_sign {

bool typed_signature_changed(const std::optional<AppliedTypedSignature>& last, std::string_view text,
                             std::uint32_t style) {
    return !last || last->text != text || last->style != style;
}

bool last_text_is_number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return false;
    const char* begin = text->data();
    const char* end = begin + text->size();
    // from_chars takes a minus sign but not a plus sign; a sign is the number's own.
    if (*begin == '+' || *begin == '-') ++begin;
    if (begin == end || *begin == '+' || *begin == '-') return false;
    // "nan(...)" is the library's own spelling, not a number a person writes.
    if (std::string_view(begin, end).find('(') != std::string_view::npos) return false;
    float value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // A value too large or too small for a float is still written as a number.
    return stop == end && (error == std::errc() || error == std::errc::result_out_of_range);
}

}  // namespace zantorel::gui::fill_sign
