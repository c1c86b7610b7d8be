// The measurement vocabulary: the kinds of measurement, the scale that turns PDF
// user-space lengths into real units and how results are shown, the number formats
// and measure dictionaries of the PDF standard (rectilinear, one unit, decimal or
// whole numbers), scales made from a factor or from two calibration points, and
// the library's error.
//
// Coordinates and lengths are doubles in PDF user space. Every refusal is one of
// the texts in messages.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/annot/error.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::measure {

using geom::Point;

enum class MeasureKind : std::uint8_t { Distance, Perimeter, Area };

// "distance", "perimeter", "area": the annotation's Subj and the CSV's Type.
std::string_view kind_name(MeasureKind kind) noexcept;
// The annotation Subtype: Line, PolyLine, Polygon.
std::string_view kind_subtype(MeasureKind kind) noexcept;
// The intent IT: LineDimension, PolyLineDimension, PolygonDimension.
std::string_view kind_intent(MeasureKind kind) noexcept;
// The kind whose intent equals the bytes exactly.
std::optional<MeasureKind> kind_from_intent(std::string_view intent) noexcept;

// How user-space coordinates become real units, and how results are shown.
struct MeasureScale {
    std::string distance_unit;  // e.g. mm
    std::string area_unit;      // e.g. mm^2
    std::string ratio;          // shown to the user and stored as R, e.g. "1 pt = 0.5 mm"; may be empty
    double x = 1;               // real units per user-space unit along x
    double y = 1;               // ... along y
    double distance_factor = 1; // x units to distance units
    double area_factor = 1;     // square x units to area units
    std::uint8_t precision = 2; // decimal places shown

    friend bool operator==(const MeasureScale&, const MeasureScale&) = default;
};

// One number format of a measure dictionary.
struct NumberFormat {
    std::string unit;            // U
    double factor = 1;           // C
    std::uint8_t precision = 2;  // 0 to 6

    friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};

// The library's error: a comment-layer error (creating or redrawing the comment of a
// measurement) or one of the library's own texts.
class MeasureError {
public:
    enum class Kind : std::uint8_t { Annot, Message };

    MeasureError(annot::AnnotError error) : value_(std::move(error)) {}  // NOLINT: implicit on purpose
    // An object-layer failure becomes a Message with its display text.
    static MeasureError from_cos(const cos::CosError& error) { return message_text(error.message()); }
    static MeasureError message_text(std::string text) { return MeasureError(std::move(text)); }

    Kind kind() const noexcept { return value_.index() == 0 ? Kind::Annot : Kind::Message; }
    const annot::AnnotError* annot_error() const noexcept { return std::get_if<annot::AnnotError>(&value_); }
    // The comment layer's own message, or the text.
    std::string message() const;

    friend bool operator==(const MeasureError&, const MeasureError&) = default;

private:
    explicit MeasureError(std::string text) : value_(std::move(text)) {}

    std::variant<annot::AnnotError, std::string> value_;
};

std::ostream& operator<<(std::ostream& os, const MeasureError& error);

template <class T>
using MeasureResult = std::expected<T, MeasureError>;

// Whether any character is U+0000 to U+001F or U+007F to U+009F.
bool has_control_character(std::string_view text) noexcept;

// Factors finite within 1e-12..1e12 (x, y, distance, area), precision at most 6,
// unit labels (distance first) of 1 to 24 characters, not blank, without control
// characters, and a ratio of at most 256 bytes without control characters; the first
// failure in that order is the result.
MeasureResult<void> validate_scale(const MeasureScale& scale);

// The scale in which one user-space unit is `factor` units of `unit`: area unit
// unit + "^2", ratio "1 pt = {factor} {unit}" with the factor's shortest decimal.
// Units of more than 22 characters fail, their area label being too long.
MeasureResult<MeasureScale> scale_from_factor(double factor, std::string_view unit, std::uint8_t precision);

// The scale in which the segment from p1 to p2 measures `distance` units.
MeasureResult<MeasureScale> calibrate_scale(Point p1, Point p2, double distance, std::string_view unit,
                                            std::uint8_t precision);

// [<< /Type /NumberFormat /U unit /C factor /F /D or /R (/D 10^precision) /FD true /SS () >>]
cos::Object write_number_format(std::string_view unit, double factor, std::uint8_t precision);
// The one number format of the array under the key.
MeasureResult<NumberFormat> read_number_format(const cos::Document& doc, const cos::Dictionary& measure,
                                               std::string_view key);

// The rectilinear measure dictionary of a valid scale, to be stored as a direct value.
MeasureResult<cos::Dictionary> write_measure_dictionary(const MeasureScale& scale);
// The scale a measure dictionary (or a reference to one) describes. Writing a scale
// and reading the result back gives the same scale.
MeasureResult<MeasureScale> read_measure_dictionary(const cos::Document& doc, const cos::Object& value);

}  // namespace zantorel::measure
