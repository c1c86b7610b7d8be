// Character classes of the back end's text rules.
#pragma once

namespace tavrin::print {

// A letter or digit of any script (Unicode alphabetic, or a number of any kind).
bool is_alphanumeric(char32_t c);

}  // namespace tavrin::print
