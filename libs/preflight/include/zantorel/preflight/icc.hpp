// The sRGB display profile (ICC version 2.1) the conversion gives a document's
// output intent, computed rather than read from a file.
#pragma once

#include <cstdint>
#include <vector>

namespace zantorel::preflight {

inline constexpr std::size_t kSrgbProfileSize = 2524;

std::vector<std::uint8_t> build_srgb_profile();
// The 20 bytes of an XYZType tag.
std::vector<std::uint8_t> xyz_tag_data(double x, double y, double z);

}  // namespace zantorel::preflight
