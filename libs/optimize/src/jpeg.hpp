// JPEG decoding and encoding of 8-bit grey and RGB samples for the image stage.
#pragma once

#include <cstdint>
#include <memory>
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

// A JPEG decoded one row at a time into the caller's buffers, so that an image can be
// resized without all of its samples in memory.
class RowReader {
public:
    // Reads the header and starts the decoder for `components` (1: grey, 3: RGB)
    // channels; none where `decode` would give none.
    static std::unique_ptr<RowReader> open(base::ByteView data, int components, std::uint64_t max_memory);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // Decodes the next row into `out` (width * components bytes); false after the last
    // row or on a decoder error, after which every call is false.
    bool read_row(base::Byte* out);

private:
    struct Codec;
    explicit RowReader(std::unique_ptr<Codec> codec);
    std::unique_ptr<Codec> codec_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// A baseline JPEG of the samples at quality 1..100 (clamped); none on an encoder failure.
std::optional<base::ByteVec> encode(base::ByteView samples, int components, std::uint32_t width,
                                    std::uint32_t height, int quality);

}  // namespace zantorel::optimize::jpeg
