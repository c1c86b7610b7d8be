// Pictures the interface draws for itself (icons as SVG text, picture files such as
// PNG and JPEG, the first page of a small PDF), drawn by the same MuPDF as the pages, on a context of the calling
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

enum class PictureFormat : std::uint8_t {
    Svg,    // SVG text
    Image,  // a picture file: PNG, JPEG and the other formats MuPDF decodes
    Pdf,    // a PDF file: its first page
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The picture scaled to exactly `size` pixels: width * height * 4 bytes of premultiplied
// RGBA on a transparent ground. None when the bytes can't be read or drawn, a side is not
// positive, or MuPDF can't start.
std::optional<std::vector<std::uint8_t>> draw_picture(base::ByteView picture, PictureFormat format, PictureSize size);

// The pixel size of a picture file; none when it can't be read.
std::optional<PictureSize> picture_size(base::ByteView picture);

}  // namespace zantorel::render
