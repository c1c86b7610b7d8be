// Image files as image XObjects, and new documents of one page per image or of
// blank pages. JPEG and JPEG 2000 files go into the PDF as they are, only their
// headers read; PNG, TIFF, GIF and BMP files are decoded to 8-bit samples (1-bit for
// black-and-white TIFFs) that are Flate-compressed on writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/error.hpp"

namespace zantorel::create {

// One named image file; the name shows in messages and titles.
struct ImageInput {
    std::string name;
    base::SharedBytes bytes;
};

// An 8-bit grey alpha image of the same size as its picture.
struct SoftMask {
    cos::Dictionary dictionary;
    base::ByteVec bytes;
};

// One image read from a file, ready to become an image XObject.
struct PreparedImage {
    cos::Dictionary dictionary;  // the format's entries: ColorSpace, BitsPerComponent, Filter, Decode
    base::SharedBytes data;      // raw samples, or the whole file when `encoded`
    bool encoded = false;        // data is stored as it is, under the dictionary's Filter
    std::optional<SoftMask> soft_mask;
    std::optional<base::ByteVec> icc_profile;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double dpi_x = 72;
    double dpi_y = 72;
};

// The ICC streams written so far in one document build, so that each profile is
// stored once.
using IccProfileCache = std::vector<std::pair<base::ByteVec, cos::ObjectId>>;

// The images of a file: one for JPEG, JPEG 2000, PNG, GIF and BMP, one per image
// directory for TIFF. Every error carries the file's name.
CreateResult<std::vector<PreparedImage>> parse_image_file(std::string_view name, const base::SharedBytes& bytes);

// A record of 8-bit RGBA pixels, stored as grey when every pixel is, with a soft
// mask when some pixel is not opaque; "NAME: not enough memory for this image" when
// the samples can't be had.
CreateResult<PreparedImage> prepare_rgba_image(std::string_view name, base::ByteView rgba, std::uint32_t width,
                                               std::uint32_t height, double dpi_x, double dpi_y);

enum class DecodedFormat : std::uint8_t { Gif, Bmp };
// A GIF (its first frame on its logical screen) or BMP file through prepare_rgba_image
// at 72 dpi; the decoder's message, with the file's name, when it fails.
CreateResult<PreparedImage> prepare_decoded_image(std::string_view name, base::ByteView bytes, DecodedFormat format);

// The walk over a JPEG file's marker segments (size, components, JFIF density,
// Adobe marker, ICC profile); the file itself becomes the DCTDecode data.
CreateResult<PreparedImage> prepare_jpeg(std::string_view name, const base::SharedBytes& bytes);

// One box of a JP2 file: its type and its payload as a range of the bytes read.
struct Jp2Box {
    std::string_view type;
    base::ByteView payload;
};
// The boxes one after another from the start of the bytes; reading stops at the first
// box that can't be read. Never fails.
std::vector<Jp2Box> read_jp2_boxes(base::ByteView bytes);
// The size and resolution of a JP2 file or a bare codestream; the file itself becomes
// the JPXDecode data.
CreateResult<PreparedImage> prepare_jpeg2000(std::string_view name, const base::SharedBytes& bytes);

// Writes the image (its ICC stream when new, its soft mask, then the image) and
// returns the image's id. Does not fail.
cos::ObjectId add_image_xobject(cos::Document& document, PreparedImage image, IccProfileCache& cache);

// The first image of the file as an XObject of the document, with its size in points.
struct PlacedImage {
    cos::ObjectId id;
    double width = 0;
    double height = 0;
};
CreateResult<PlacedImage> image_file_to_xobject(cos::Document& document, std::string_view name,
                                                const base::SharedBytes& bytes);

// The sides of a page in points (a blank page's from kMinBlankSide), the pages of a
// blank document and the resolutions an image may be placed at.
inline constexpr double kMaxPageSide = 14'400;
inline constexpr double kMinBlankSide = 3;
inline constexpr std::uint64_t kMaxBlankPages = 10'000;
inline constexpr double kMinImageDpi = 1;
inline constexpr double kMaxImageDpi = 1200;

// A new document of one page per image, in input order (a TIFF's pages in page order),
// each page sized from the image's resolution or from `dpi` (1 to 1200) when given.
CreateResult<cos::Document> images_to_pdf_with_dpi(const std::vector<ImageInput>& inputs, std::optional<double> dpi);
CreateResult<cos::Document> images_to_pdf(const std::vector<ImageInput>& inputs);

// A new document of `count` (1 to 10,000) empty pages of width x height points
// (each 3 to 14,400).
CreateResult<cos::Document> blank_document(double width, double height, std::uint64_t count);

}  // namespace zantorel::create
