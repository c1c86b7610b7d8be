// Pixel redaction of image XObjects: the samples whose pixel centres lie inside the
// areas are overwritten, and a new Flate image stream is built from a copy. The
// image given is never changed; nothing is stored in the document.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::redact {

// Largest image redacted in place, in pixels (2^26).
inline constexpr std::uint64_t kMaxRedactedImagePixels = 67'108'864;

struct ImageRedactionResult {
    enum class Kind : std::uint8_t {
        // The image can't be changed in place (filter, colour space, size, data); the
        // caller removes it whole.
        Refused,
        // No pixel centre lies inside an area.
        Unchanged,
        Replaced,
    };
    Kind kind = Kind::Refused;
    // Replaced: the new image stream, not yet stored.
    cos::Stream stream;
    // Replaced: the soft mask (SMask) and stencil mask (Mask) redacted with the image,
    // each with the key it belongs under; the caller stores them and points the key
    // of the new image at them.
    std::vector<std::pair<std::string, cos::Stream>> masks;
};

// Redacts the image drawn through the placement matrix (its unit square to page
// space). Its soft and stencil masks are redacted alike, and a refused mask refuses
// the image. The copy drops Length, DecodeParms, Alternates and Metadata.
ImageRedactionResult redact_image_pixels(const cos::Document& document, const cos::Stream& image,
                                         const geom::Matrix& placement, std::span<const geom::Rect> areas);

// Whether a filter name is one this program decodes losslessly and can write back as Flate.
bool image_filter_is_supported(std::string_view name);

// The colour components of an image dictionary's ColorSpace, or none for a missing or
// unsupported one.
std::optional<std::uint64_t> image_color_components(const cos::Document& document, const cos::Dictionary& image);

}  // namespace zantorel::redact
