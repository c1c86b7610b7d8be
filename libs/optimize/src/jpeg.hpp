// JPEG decoding and encoding of 8-bit grey and RGB samples for the image stage.
#pragma once

#include <cstdint>
#include <optional>

#include "zantorel/base/bytes.hpp"

namespace zantorel::optimize::jpeg {

struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    base::ByteVec samples;  // width * height * components
};

// Decodes to `components` (1: grey, 3: RGB) channels; none when the data is no JPEG
// the decoder reads, or when its samples would need more than `max_memory` bytes
// (checked from the header, before any pixel is decoded).
std::optional<Decoded> decode(base::ByteView data, int components, std::uint64_t max_memory);

// A baseline JPEG of the samples at quality 1..100 (clamped); none on an encoder failure.
std::optional<base::ByteVec> encode(base::ByteView samples, int components, std::uint32_t width,
                                    std::uint32_t height, int quality);

}  // namespace zantorel::optimize::jpeg
