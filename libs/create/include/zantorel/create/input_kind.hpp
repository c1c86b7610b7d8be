// What an input file is, told from its first bytes and, for text only, its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::create {

enum class InputKind : std::uint8_t { Pdf, Image, Text };

// A PDF when "%PDF-" lies wholly within the first 1024 bytes; an image when the bytes
// begin as a JPEG, PNG, TIFF, BigTIFF, GIF, JPEG 2000 or BMP file does; text when the
// name ends with ".txt" or ".text" (any case); otherwise nothing. Never fails.
std::optional<InputKind> detect_input_kind(std::string_view name, base::ByteView bytes);

}  // namespace zantorel::create
