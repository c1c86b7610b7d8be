#include "unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zantorel::xfa {

std::string unicode_lower(std::string_view text) {
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

}  // namespace zantorel::xfa
