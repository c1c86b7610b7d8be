// Image XObjects as picture files of their own: the image's JPEG data when it stands
// alone, otherwise an 8-bit RGB or RGBA PNG of its samples and transparency; and the
// images drawn on a set of pages, each once. Everything here reads the document only.
// Failures are lower-case message texts without a final period.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::create {

// Largest picture exported: bounds the sample, RGB and alpha buffers.
inline constexpr std::uint64_t kMaxExportPixels = 100'000'000;
// Deepest Form XObject nesting searched below a page (pages are depth 0).
inline constexpr int kMaxFormDepth = 12;

template <class T>
using ExportResult = std::expected<T, std::string>;

// A picture file: "jpg" or "png", and the complete file.
struct ExportedImage {
    std::string extension;
    base::ByteVec bytes;
};

// ---------------------------------------------------------------------------
// Colour spaces, masks and samples

enum class ColourKind : std::uint8_t { Gray, Rgb, Cmyk, Indexed };

struct ImageColourSpace {
    ColourKind kind = ColourKind::Gray;
    base::ByteVec lookup;                    // Indexed only
    ColourKind base = ColourKind::Gray;      // Indexed only: Gray, Rgb or Cmyk
};

// Components a pixel of the kind has (Indexed: one index).
unsigned components_of(ColourKind kind) noexcept;

struct ColourKeyRange {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};

struct MatteColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The names of the stream's Filter entry, not resolved: a name gives one, an array
// its names in order (other elements skipped), anything else none.
std::vector<std::string> stream_filter_names(const cos::Stream& stream);

// W x H x n samples of one byte each (16-bit samples keep their high byte), or none
// when the data is shorter than its rows need. Rows start on byte boundaries.
std::optional<base::ByteVec> unpack_samples(base::ByteView data, std::uint32_t width, std::uint32_t height,
                                            unsigned components, unsigned bits);

ExportResult<ImageColourSpace> read_image_colour_space(const cos::Document& doc, const cos::Object* value);

// One alpha byte a pixel (W x H, 0 transparent): the soft mask, else the stencil
// mask inverted; none when neither gives one.
std::optional<base::ByteVec> image_alpha(const cos::Document& doc, const cos::Dictionary& image,
                                         std::uint32_t width, std::uint32_t height);
std::optional<base::ByteVec> decode_mask_alpha(const cos::Document& doc, const cos::Stream& mask,
                                               std::uint32_t width, std::uint32_t height);
std::optional<std::vector<ColourKeyRange>> read_colour_key(const cos::Document& doc, const cos::Dictionary& image);
// One byte a whole pixel: 0 where every keyed component lies in its range.
base::ByteVec colour_key_alpha(base::ByteView samples, unsigned components, const std::vector<ColourKeyRange>& key,
                               unsigned shift);
std::optional<MatteColour> read_matte(const cos::Document& doc, const cos::Dictionary& image,
                                      const ImageColourSpace& space);

// ---------------------------------------------------------------------------
// One image

ExportResult<ExportedImage> decode_image_xobject(const cos::Document& doc, const cos::Stream& image);

// The image XObject stored under the number (the generation is not compared);
// "not an image" for anything else.
ExportResult<ExportedImage> decode_image_object(const cos::Document& doc, std::uint32_t number);

// ---------------------------------------------------------------------------
// The images of pages

struct PageImage {
    std::uint32_t page_index = 0;  // the first requested page it was found on
    cos::ObjectId id;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ExportedImage image;
};

struct PageImageFailure {
    std::uint32_t page_index = 0;
    cos::ObjectId id;
    std::string message;
};

struct PageImages {
    std::vector<PageImage> images;
    std::vector<PageImageFailure> failures;
};

struct ObjectIdHash {
    std::size_t operator()(const cos::ObjectId& id) const noexcept {
        return (static_cast<std::size_t>(id.number) << 16) ^ id.generation;
    }
};
using VisitedForms = std::unordered_set<cos::ObjectId, ObjectIdHash>;

// Every image drawn through the pages' resources, Form XObjects included, in the
// order requested and found; each image once. Images whose smaller side is below
// `min_side` and pages out of range are skipped silently; images that don't decode
// are listed with their message.
PageImages extract_page_images(const cos::Document& doc, const std::vector<std::uint32_t>& pages,
                               std::uint32_t min_side);

// The resource walk of extract_page_images: image ids at the point they occur, each
// form entered once per visited set, forms below kMaxFormDepth not entered.
void collect_image_xobjects(const cos::Document& doc, const cos::Dictionary& resources, int depth,
                            VisitedForms& visited, std::vector<cos::ObjectId>& out);

}  // namespace zantorel::create
