// Bytes from the system's random source, for tokens, identifiers and unique names.
#pragma once

#include <cstdint>
#include <span>

namespace zantorel::base {

// Fills the buffer from the system's random source (getrandom, else /dev/urandom).
// False when neither answers; the buffer is then unspecified.
bool system_random(std::span<std::uint8_t> out) noexcept;

}  // namespace zantorel::base
