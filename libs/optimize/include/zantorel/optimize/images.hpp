// The image stage of the optimiser and the measurement it decides by.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::optimize {

struct ObjectIdHash {
    std::size_t operator()(const cos::ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
    }
};

using Resolutions = std::unordered_map<cos::ObjectId, double, ObjectIdHash>;
using VisitedForms = std::unordered_set<cos::ObjectId, ObjectIdHash>;

// Deepest Form level below a page that is walked.
inline constexpr int kMaxFormDepth = 12;
// A Form met before is walked again only from content shallower than this.
inline constexpr int kRepeatFormDepth = 5;

// For every image the pages' content draws: the lowest pixel density (ppi) of its drawings.
Resolutions measure_image_resolutions(const cos::Document& doc, const std::vector<cos::ObjectId>& pages);

void scan_content_placements(const cos::Document& doc, base::ByteView content, const cos::Dictionary& resources,
                             const geom::Matrix& matrix, int depth, VisitedForms& visited, Resolutions& result);

// An editable copy of the dictionary of a Dictionary or Stream object; none otherwise.
std::optional<cos::Dictionary> clone_object_dictionary(const cos::ObjectRef& object);
// Six numbers of an Array as a matrix; none otherwise.
std::optional<geom::Matrix> matrix_from_object(const cos::ObjectRef& object);

enum class ImageFilterClass : std::uint8_t { Lossless = 0, Jpeg = 1, Unsupported = 2 };

// Most pixels an image may have to be considered.
inline constexpr std::uint64_t kMaxImagePixels = 80'000'000;
// Most memory the JPEG decoder may use for one image.
inline constexpr std::uint64_t kMaxJpegMemory = 512ULL * 1024 * 1024;

ImageFilterClass classify_image_filter(const cos::Dictionary& dict);
std::optional<base::ByteVec> decode_image_samples(const cos::Stream& image, int components);
std::optional<base::ByteVec> resample_samples(base::ByteView samples, int components, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t new_width,
                                              std::uint32_t new_height);
std::optional<cos::Stream> encode_image_stream(const cos::Dictionary& old_dict, base::ByteView samples,
                                               int components, std::uint32_t width, std::uint32_t height,
                                               ImageCompression compression, std::uint8_t quality,
                                               ImageFilterClass source);

// Changes the document and the report's five image counters; only cancelling stops it.
OptimizeResult<void> recompress_images(cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                       const OptimizeOptions& options, OptimizeReport& report,
                                       const ProgressFn& progress);

}  // namespace zantorel::optimize
