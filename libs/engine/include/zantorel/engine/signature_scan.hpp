// A handwritten signature lifted out of a photo of paper: the photo decoded once,
// a frame proposed round the ink, quarter turns, a scaled preview and the final lift
// into a picture with a transparent background. Every function works on its inputs
// only; the interface keeps the photo, the frame and the ink sensitivity.
//
// The image steps the lift is made of are declared here too, so that each can be
// checked on its own.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/signature_image.hpp"

namespace zantorel::engine {

// A decoded photo: 8-bit RGB, 3 bytes a pixel, row by row. Shared read-only; a turn
// makes a new photo.
struct SignaturePhoto {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;

    std::pair<std::uint32_t, std::uint32_t> size() const noexcept { return {width, height}; }
};
using SharedSignaturePhoto = std::shared_ptr<const SignaturePhoto>;

// A rectangle on a photo in photo pixels, origin at the top-left corner.
struct ScanFrame {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScanFrame&, const ScanFrame&) = default;
};

class SignatureScanError {
public:
    enum class Kind : std::uint8_t { NotPngOrJpeg, TooLarge, NoSignature, Read, Decode, Image };

    explicit SignatureScanError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    explicit SignatureScanError(SignatureImageError image) : kind_(Kind::Image), image_(std::move(image)) {}
    // The photo file could not be read; the system error's text.
    static SignatureScanError read_failed(std::string_view io_error) {
        return SignatureScanError(Kind::Read, std::string(io_error));
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::optional<SignatureImageError>& image() const noexcept { return image_; }
    std::string message() const;
    friend bool operator==(const SignatureScanError&, const SignatureScanError&) = default;

private:
    Kind kind_;
    std::string detail_;
    std::optional<SignatureImageError> image_;
};

// The photo in the bytes (PNG or JPEG), upright and reduced like a signature picture,
// as RGB. Sizes are checked from the header before any pixel is decoded.
std::expected<SharedSignaturePhoto, SignatureScanError> decode_signature_photo(base::ByteView bytes);

// The frame moved and shrunk to lie inside a width x height photo, at least 1 x 1.
ScanFrame clamp_scan_frame(ScanFrame frame, std::uint32_t width, std::uint32_t height) noexcept;

// The photo scaled to a longest side of at most `longest_side`, fully opaque RGBA.
DecodedPicture signature_photo_preview(const SignaturePhoto& photo, std::uint32_t longest_side);

// A frame round the signature in the photo, else a centred default frame. A signature
// standing on its side turns the photo in `photo` a quarter counter-clockwise, and the
// frame is the one in the turned photo.
ScanFrame suggest_signature_frame(SharedSignaturePhoto& photo);

// The frame on a width x height photo mapped onto the photo turned a quarter.
ScanFrame turn_scan_frame(ScanFrame frame, std::uint32_t width, std::uint32_t height, bool counter_clockwise) noexcept;

// Replaces `photo` by its quarter turn and answers the frame mapped into it.
ScanFrame turn_signature_photo(SharedSignaturePhoto& photo, bool counter_clockwise, ScanFrame frame);

// The ink inside the frame in one colour on transparent paper. `working_side` is the
// longest side of the copy worked on (16 to 4096); `sensitivity` runs from 0 to 100.
std::expected<SignatureImage, SignatureScanError> lift_signature(const SignaturePhoto& photo, ScanFrame frame,
                                                                 std::uint8_t sensitivity,
                                                                 std::uint32_t working_side);

// The picture with its paper made transparent: each pixel's alpha scaled by how far
// its darkest channel lies below `white`, over a ramp of `softness` levels; encoded
// again as PNG.
std::expected<SignatureImage, SignatureImageError> remove_paper(const SignatureImage& image, std::uint8_t white = 245,
                                                                std::uint8_t softness = 35);

// ---- the image steps ----------------------------------------------------------

// An RGB (3) or RGBA (4) picture, row by row.
struct ScanPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t channels = 3;
    std::vector<std::uint8_t> pixels;
};

// The picture resized with a triangle filter to width x height (each at least 1).
ScanPixels resize_triangle(const ScanPixels& picture, std::uint32_t width, std::uint32_t height);

// The clamped frame copied out of the photo, scaled down (never up) so that its longer
// side is at most `longest_side`.
ScanPixels crop_and_fit(const SignaturePhoto& photo, ScanFrame frame, std::uint32_t longest_side);

// One grey byte per RGB pixel.
std::vector<std::uint8_t> scan_grey(const ScanPixels& rgb);

// Each value replaced by the mean of the values within `radius` along the line (the
// window cut at the ends), with a running sum.
void box_average_line(std::span<float> line, std::uint32_t radius);
// Rows, then columns; nothing when a size or the radius is 0 or the map is not w x h.
void box_blur(std::vector<float>& map, std::uint32_t width, std::uint32_t height, std::uint32_t radius);

enum class Extreme : std::uint8_t { Minimum, Maximum };
// Each value replaced by the extreme within `radius` along the line, in constant time
// per value whatever the radius.
void min_max_filter_line(std::span<std::uint8_t> line, std::uint32_t radius, Extreme extreme);
// Rows, then columns.
void min_max_filter(std::vector<std::uint8_t>& map, std::uint32_t width, std::uint32_t height, std::uint32_t radius,
                    Extreme extreme);

// 8-connected components of the pixels equal to 1, numbered from 1 in raster order of
// their first pixel; 0 is background. Filled from an explicit stack.
struct ScanLabels {
    std::vector<std::uint32_t> labels;
    std::uint32_t count = 0;
};
ScanLabels label_components(std::span<const std::uint8_t> map, std::uint32_t width, std::uint32_t height);

// The number of the component with most ink pixels; `ink_counts[i]` belongs to
// component i + 1 and is 0 for one that is no candidate. The higher number wins a tie;
// none when every count is 0.
std::optional<std::uint32_t> largest_component(std::span<const std::uint64_t> ink_counts);

struct InkMaskParams {
    std::optional<std::uint32_t> stroke_radius;  // grey pixels; automatic when absent
    bool drop_specks = false;
    std::uint8_t sensitivity = 70;  // above 100 counts as 100
};
struct InkMask {
    bool found = false;
    std::uint32_t x = 0, y = 0, width = 0, height = 0;  // the pixels of alpha 128 and more
    std::vector<std::uint8_t> alpha;                    // one byte a grey pixel
};
// The ink thresholds of a sensitivity: strong, then weak.
std::pair<float, float> ink_thresholds(std::uint8_t sensitivity) noexcept;
InkMask ink_mask(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
                 const InkMaskParams& params);

// The frame round the signature in the whole photo, or none.
std::optional<ScanFrame> detect_signature_frame(const SignaturePhoto& photo);

}  // namespace zantorel::engine
