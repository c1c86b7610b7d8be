// The optimiser: makes an open document smaller in place. It downsamples and
// recompresses the images the pages draw, by the resolution they are drawn at,
// removes optional entries (thumbnails, alternate images, tags, print settings),
// broken links and unreferenced named destinations, and compresses streams that
// are stored without compression. It never deletes or renumbers an object.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::optimize {

enum class ImageCompression : std::uint8_t { Jpeg = 0, Zip = 1, RetainExisting = 2 };

// How one group of images (colour or grey) is treated.
struct ImageGroupOptions {
    double target_ppi = 150.0;
    double threshold_ppi = 225.0;
    ImageCompression compression = ImageCompression::Jpeg;
    std::uint8_t quality = 60;
    bool downsample = true;

    friend bool operator==(const ImageGroupOptions&, const ImageGroupOptions&) = default;
};

struct OptimizeOptions {
    ImageGroupOptions color_images;
    ImageGroupOptions gray_images;
    bool discard_thumbnails = true;
    bool discard_alternates = true;
    bool discard_tags = false;
    bool discard_print_settings = false;
    bool encode_unencoded_streams = true;
    bool remove_invalid_links = true;
    bool remove_unreferenced_dests = true;

    static OptimizeOptions defaults() { return OptimizeOptions{}; }
    friend bool operator==(const OptimizeOptions&, const OptimizeOptions&) = default;
};

struct OptimizeReport {
    std::uint64_t images_examined = 0;
    std::uint64_t images_downsampled = 0;
    std::uint64_t images_recompressed = 0;
    std::uint64_t image_bytes_before = 0;
    std::uint64_t image_bytes_after = 0;
    std::uint64_t thumbnails_removed = 0;
    std::uint64_t alternates_removed = 0;
    std::uint64_t print_settings_removed = 0;
    std::uint64_t streams_recompressed = 0;
    std::uint64_t links_removed = 0;
    std::uint64_t bookmarks_removed = 0;
    std::uint64_t destinations_removed = 0;
    std::uint64_t unused_xobjects_removed = 0;
    bool tags_removed = false;

    friend bool operator==(const OptimizeReport&, const OptimizeReport&) = default;
};

struct OptimizeError {
    // MeasureTooLong: the pages draw their Forms inside each other so often that the
    // image measurement passed its step budget.
    enum class Kind : std::uint8_t { NoPageTree, Pdf, Cancelled, MeasureTooLong };
    Kind kind = Kind::NoPageTree;
    cos::CosError pdf;  // Pdf only

    static OptimizeError no_page_tree() { return {Kind::NoPageTree, {}}; }
    static OptimizeError from_pdf(cos::CosError error) { return {Kind::Pdf, std::move(error)}; }
    static OptimizeError cancelled() { return {Kind::Cancelled, {}}; }
    static OptimizeError measure_too_long() { return {Kind::MeasureTooLong, {}}; }

    std::string message() const;
    friend bool operator==(const OptimizeError&, const OptimizeError&) = default;
};

template <class T>
using OptimizeResult = std::expected<T, OptimizeError>;

// Stage 0 is the image stage (done images of total), stage 1 the clean-up after it.
// An event with `asking` set reports nothing new: the run's long loops (the image
// measurement, the clean-ups over every object) only ask whether to go on.
struct OptimizeProgress {
    std::uint64_t stage = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool asking = false;
};

// Returns true to go on, false to stop the run.
using ProgressFn = std::function<bool(const OptimizeProgress&)>;

// One pass over the document, changed in place. On an error the changes made so far
// stay; the caller decides whether to keep the document.
OptimizeResult<OptimizeReport> optimize_document(cos::Document& doc, const OptimizeOptions& options,
                                                 const ProgressFn& progress);

}  // namespace zantorel::optimize
