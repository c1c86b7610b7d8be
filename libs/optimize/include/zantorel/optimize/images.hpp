// The image stage of the optimiser and the measurement it decides by.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/content.hpp"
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
// Most content operations one measurement handles, over all its pages and Forms: this
// many, and as many more for each page measured.
inline constexpr std::uint64_t kMeasureStepBudget = 10'000'000;
inline constexpr std::uint64_t kMeasureStepsPerPage = 100'000;
// Bytes of Form content kept parsed while the measurement runs, so that a Form walked
// again (another size, another depth) is not decoded and parsed again.
inline constexpr std::size_t kMeasureKeptFormBytes = std::size_t{64} << 20;
// Operations handled between two questions whether the measurement is still wanted.
inline constexpr std::uint64_t kMeasureCheckInterval = 4096;

struct MeasureLimits {
    std::uint64_t steps = kMeasureStepBudget;  // the per-page allowance comes on top
    // Asked now and then; false stops the measurement as cancelled. Empty: never stops.
    std::function<bool()> still_wanted;
    // Off, every drawing of a Form is walked as the depth rules allow: the tests compare
    // the two to show that skipping the walks of one kind of drawing loses nothing.
    bool skip_repeated_walks = true;
};

// A Form walked with one linear part of the matrix (the translation does not change a
// drawing's resolution) and the resources it reads (its own, or those of the page or
// Form it inherits them from, named by that object).
struct FormWalkKey {
    cos::ObjectId form;
    cos::ObjectId resources_from;
    double a = 1, b = 0, c = 0, d = 1;
    friend bool operator==(const FormWalkKey&, const FormWalkKey&) = default;
};
struct FormWalkKeyHash {
    std::size_t operator()(const FormWalkKey& key) const noexcept;
};

// Content bytes decoded and parsed for one step of the budget.
inline constexpr std::size_t kMeasureParsedBytesPerStep = 256;

// A Form as the walk reads it: its matrix and resources once per measurement, its
// content parsed at its first walk and kept while kMeasureKeptFormBytes allow.
struct MeasuredForm {
    std::optional<cos::Dictionary> resources;  // its own, when it has a dictionary of them
    geom::Matrix matrix = geom::Matrix::identity();
    std::shared_ptr<const content::ParsedContent> content;
};

// What one measurement keeps while it walks: the Forms met, the Forms walked by
// matrix class, the Forms' parsed content, the operations still allowed, and the
// result so far.
struct MeasureWalk {
    explicit MeasureWalk(const MeasureLimits& limits)
        : steps_left(limits.steps), still_wanted(limits.still_wanted), skip_repeated_walks(limits.skip_repeated_walks) {}

    VisitedForms visited;
    std::unordered_map<cos::ObjectId, MeasuredForm, ObjectIdHash> forms;
    std::size_t kept_form_bytes = 0;
    std::unordered_map<FormWalkKey, int, FormWalkKeyHash> walked;  // the shallowest depth walked from
    std::uint64_t steps_left = 0;
    std::uint64_t since_check = 0;
    std::function<bool()> still_wanted;
    bool skip_repeated_walks = true;
    std::optional<OptimizeError> stopped;  // past the budget, or no longer wanted
    Resolutions result;
};

// For every image the pages' content draws: the lowest pixel density (ppi) of its
// drawings. A Form drawn again with a matrix of the same class from no shallower a
// depth adds nothing and is not walked again. Past the step budget (`limits.steps`
// and kMeasureStepsPerPage for each page) the measurement ends with `MeasureTooLong`;
// a `still_wanted` that answers false ends it `Cancelled`.
OptimizeResult<Resolutions> measure_image_resolutions(const cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                                      const MeasureLimits& limits = {});

// Walks one content stream; `resources_from` is the page or Form whose resources these are.
void scan_content_placements(const cos::Document& doc, base::ByteView content, const cos::Dictionary& resources,
                             cos::ObjectId resources_from, const geom::Matrix& matrix, int depth, MeasureWalk& walk);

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

// Changes the document and the report's five image counters; only cancelling and a
// measurement past its step budget stop it (the measurement asks `progress` whether
// to go on with events that only ask).
OptimizeResult<void> recompress_images(cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                       const OptimizeOptions& options, OptimizeReport& report,
                                       const ProgressFn& progress);

}  // namespace zantorel::optimize
