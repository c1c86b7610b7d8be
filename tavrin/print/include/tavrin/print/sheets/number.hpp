// Numbers that printing writes into PDF content and page boxes.
#pragma once

#include <string>

namespace tavrin::print {

// At most four decimals (the double's exact value taken to the nearest multiple of
// 0.0001, ties to even), without trailing zeros or a trailing point, and never "-0":
// 18 gives "18", 0.5 "0.5", 0.897979 "0.898", -0.00001 "0". A value that is not finite
// gives "0", so that no content line ever carries "inf" or "nan"; an integral value
// beyond the 32-bit range carries a decimal point ("100000000000000000000.0"), so that
// no reader takes it for an integer that overflows.
std::string format_number(double x);

}  // namespace tavrin::print
