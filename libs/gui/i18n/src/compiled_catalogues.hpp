// The catalogue texts compiled into the program (generated from catalogs/*.tsv).
#pragma once

#include <string_view>

namespace zantorel::gui::i18n {

// The catalogue text of a language code, empty for a code without a file.
std::string_view compiled_catalogue(std::string_view code) noexcept;

}  // namespace zantorel::gui::i18n
