// Measurements as comment annotations: a Line (distance), PolyLine (perimeter) or
// Polygon (area) that carries the intent IT, the measure dictionary Measure, its
// vertices in L or Vertices, and the private ZTMeasureLabel and ZTMeasureValue whose
// value the appearance draws as the label. Created, read back, listed for the
// measurement panel and the CSV export, and found by their position in Annots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::measure {

inline constexpr std::size_t kMaxLabelBytes = 512;
// Most Annots entries one listing examines over the whole document.
inline constexpr std::uint64_t kMaxListedAnnotations = 100'000;
// Most edge pairs the crossing tests of one listing examine (a hostile file of
// 100,000 large areas would otherwise take some 10^11 steps).
inline constexpr std::uint64_t kMaxListedEdgePairs = 64'000'000;

struct NewMeasurement {
    annot::CommentStyle style{};
    std::vector<Point> vertices{};  // PDF user space of the page
    MeasureScale scale{};
    std::string label{};   // at most 512 bytes
    std::string author{};  // at most 512 bytes
    std::size_t page = 0;
    MeasureKind kind = MeasureKind::Distance;
};

struct MeasurementRecord {
    std::string name;    // NM
    std::string author;  // T
    std::string label;   // ZTMeasureLabel
    std::vector<Point> vertices;
    MeasureScale scale;
    Measurement measurement;  // recomputed; the stored ZTMeasureValue is not read
    std::size_t page = 0;
    std::size_t index = 0;    // position in the page's Annots

    friend bool operator==(const MeasurementRecord&, const MeasurementRecord&) = default;
};

struct MeasurementFailure {
    std::string message;
    std::size_t page = 0;
    std::size_t index = 0;

    friend bool operator==(const MeasurementFailure&, const MeasurementFailure&) = default;
};

struct MeasurementList {
    std::vector<MeasurementRecord> measurements;  // page order, then Annots order
    std::vector<MeasurementFailure> failures;
    // The scan stopped at kMaxListedAnnotations entries or kMaxListedEdgePairs pairs.
    bool truncated = false;
};

// The new annotation's position in the page's Annots. The geometry, a positive
// value, the label and author lengths and the display text's characters are checked
// before anything changes; a failure after the comment is made leaves it in place
// (the engine throws its working copy away).
MeasureResult<std::size_t> create_measurement(cos::Document& doc, const NewMeasurement& request,
                                              const annot::CommentMeta& meta);

// The measurement of an annotation dictionary of the kind; page and index are only
// stored in the record.
MeasureResult<MeasurementRecord> read_measurement(const cos::Document& doc, const cos::Dictionary& annotation,
                                                  MeasureKind kind, std::size_t page, std::size_t index);

// Every annotation whose IT names a measurement kind, read; never fails.
MeasurementList list_measurements(const cos::Document& doc);

// The object and a copy of the dictionary of the annotation at a position of the
// page's Annots.
MeasureResult<std::pair<cos::ObjectId, cos::Dictionary>> measurement_annotation(const cos::Document& doc,
                                                                               std::size_t page,
                                                                               std::size_t index);

// The decoded direct text string under the key; empty when missing, not a direct
// string, or undecodable.
std::string text_entry(const cos::Dictionary& dict, std::string_view key);

namespace detail {

// A Rect of four direct numbers widened around its middle to the caption's width
// (6 per byte of the text, at least 40) and raised by 16; any other Rect stays.
void widen_for_caption(cos::Dictionary& dict, std::string_view text);

}  // namespace detail

}  // namespace zantorel::measure
