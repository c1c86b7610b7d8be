// Pictures of a handwritten signature or initials for Fill & Sign: made from file
// bytes under hard limits, kept upright and small, re-encoded as PNG for the
// settings, and stamped onto pages by an edit.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/fonts/outlines.hpp"

namespace zantorel::engine {

class SignatureImageError {
public:
    enum class Kind : std::uint8_t { NotPngOrJpeg, TooLarge, TooLargeToPreview, ReadFailed, DecodeFailed };

    explicit SignatureImageError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    // A file that failed to be read before decoding, with the system error's text.
    static SignatureImageError read_failed(std::string_view system_error) {
        return SignatureImageError(Kind::ReadFailed, std::string(system_error));
    }

    Kind kind() const noexcept { return kind_; }
    // The system's or the codec's text (ReadFailed, DecodeFailed).
    const std::string& detail() const noexcept { return detail_; }
    std::string message() const;
    friend bool operator==(const SignatureImageError&, const SignatureImageError&) = default;

private:
    Kind kind_;
    std::string detail_;
};

// Inclusive limits of signature pictures.
inline constexpr std::size_t kSignatureFileLimit = 4'194'304;        // file bytes, and the PNG kept
inline constexpr std::uint32_t kSignatureDecodeSide = 8192;          // pixels per side when decoding
inline constexpr std::uint64_t kSignatureDecodePixels = 33'554'432;  // pixels when decoding
inline constexpr std::uint64_t kSignatureDecodeAlloc = 134'217'728;  // bytes the codec may allocate
inline constexpr std::uint32_t kSignatureKeptSide = 4096;            // pixels per side kept
inline constexpr std::uint64_t kSignatureKeptPixels = 4'194'304;     // pixels kept

// A decoded picture, upright and reduced: 8-bit RGBA, row by row.
struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    base::SharedBytes rgba;
};

// What a texture upload needs; width and height are 0 when a dimension does not fit.
struct TextureData {
    enum class Kind : std::uint8_t { Rgba };
    Kind kind = Kind::Rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    base::SharedBytes pixels;
};

// Immutable once built; copies share both buffers.
class SignatureImage {
public:
    SignatureImage() = default;
    SignatureImage(base::SharedBytes png, base::SharedBytes pixels, std::uint32_t width, std::uint32_t height)
        : png_(std::move(png)), pixels_(std::move(pixels)), width_(width), height_(height) {}

    // The picture re-encoded as PNG: what the settings store and documents receive.
    const base::SharedBytes& png() const noexcept { return png_; }
    const base::SharedBytes& rgba() const noexcept { return pixels_; }
    std::pair<std::uint32_t, std::uint32_t> size() const noexcept { return {width_, height_}; }
    TextureData texture_data() const;

    // The edit that stamps the picture at a point in page space ("Add signature" or
    // "Add initials"), or nothing when the point or the size is not finite.
    std::optional<Edit> placement_edit(std::int32_t page_rotation, std::uint64_t page, Point at, bool initials,
                                       std::string_view text) const;
    // The rectangle placement_edit would use, for the hover preview.
    std::optional<Rect> placement_rect(std::int32_t page_rotation, Point at, bool initials) const;

private:
    base::SharedBytes png_;
    base::SharedBytes pixels_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// The picture in the bytes, oriented by its EXIF record and reduced to at most 4
// megapixels and 4096 pixels per side.
std::expected<DecodedPicture, SignatureImageError> decode_signature_image(base::ByteView bytes);

// decode_signature_image, then the PNG re-encoding.
std::expected<SignatureImage, SignatureImageError> load_signature_image(base::ByteView bytes);

// The size a picture of width x height is reduced to (the same size when it is
// within the kept limits).
std::pair<std::uint32_t, std::uint32_t> reduced_signature_size(std::uint32_t width, std::uint32_t height);

// A signature typed in the handwriting font as a signature comment request: its
// outline is the text's glyph outlines laid into its rectangle, which runs
// `height` points across the baseline from the anchor along the page's reading
// direction. Nothing for an empty outline, a height that is not positive, or a
// size or anchor that is not finite. The caller sets the page.
std::optional<NewComment> typed_signature_strokes(std::string_view text, double height, std::int32_t page_rotation,
                                                  Point anchor);

// A signature drawn on the pad as a signature comment request. The strokes are in pad
// units (x across the pad's width from 0 to 1, y upward in the same unit); one unit is
// 150 points, the drawing starts at the anchor and is centred on it across, turned with
// the page. Nothing when no stroke has a point or the anchor is not finite. The caller
// sets the page.
std::optional<NewComment> drawn_signature_strokes(std::span<const std::vector<std::array<float, 2>>> strokes,
                                                  std::int32_t page_rotation, Point anchor);

// The outline of a typed signature for its preview: nothing unless some path has
// more than two points.
std::optional<fonts::OutlinePaths> typed_signature_outline(std::string_view text);

}  // namespace zantorel::engine
