// Names shared by CUPS's IPP attributes and the Print Schema.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::print::cups_names {

// The Print Schema keyword of a PWG media name ("na_letter_8.5x11in" gives
// "NorthAmericaLetter"; its borderless form too), empty when it has none.
std::string_view media_keyword(std::string_view pwg_name);

// The option name of a medium: "psk:" and its keyword, else "cups:" and the PWG name.
std::string media_option_name(std::string_view pwg_name);

}  // namespace tavrin::print::cups_names
