#pragma once

#include <span>
#include <string_view>

namespace zantorel::fonts::detail {

// A TeX text font by its TFM name and the interword space its metrics give, with how far
// a justified line may stretch and shrink it, in units of the font's size.
struct TexSpace {
    std::string_view name;
    double space;
    double stretch;
    double shrink;
};

// The Computer Modern and EC text fonts, sorted by name.
extern const std::span<const TexSpace> kTexSpaces;

}  // namespace zantorel::fonts::detail
