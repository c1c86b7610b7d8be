// Every text the measurement library refuses with, in one place.
#pragma once

#include <string_view>

namespace zantorel::measure::messages {

inline constexpr std::string_view kGeometry =
    "measurement geometry must be finite, within 1e9 user units, and have at most 2048 vertices";
inline constexpr std::string_view kDistancePoints = "distance needs exactly two points";
inline constexpr std::string_view kPerimeterPoints = "perimeter needs at least two points";
inline constexpr std::string_view kAreaPoints = "area needs at least three points";
inline constexpr std::string_view kAdjacentVertices = "adjacent measurement vertices must be distinct";
inline constexpr std::string_view kSelfIntersecting = "area boundary must not intersect itself";
inline constexpr std::string_view kOverflow = "measurement overflows its scale";
inline constexpr std::string_view kNoNumberFormat = "measurement scale lacks a number format";
inline constexpr std::string_view kInvalidNumberFormat = "invalid measurement number format";
inline constexpr std::string_view kCompoundUnits = "compound measurement units are not supported yet";
inline constexpr std::string_view kInvalidNumberFormatDictionary = "invalid number format dictionary";
inline constexpr std::string_view kUnsupportedPrecision = "unsupported measurement precision";
inline constexpr std::string_view kFractionalFormat = "fractional measurement formats are not supported yet";
inline constexpr std::string_view kMissingFactor = "missing conversion factor";
inline constexpr std::string_view kInvalidMeasure = "invalid measure dictionary";
inline constexpr std::string_view kOnlyRectilinear = "only rectilinear measurement scales are supported";
inline constexpr std::string_view kYNeedsCyx = "Y scale requires CYX for lengths and areas";
inline constexpr std::string_view kDifferentUnits = "different coordinate and distance units are not supported yet";
inline constexpr std::string_view kScaleFactors = "scale factors must be finite and between 1e-12 and 1e12";
inline constexpr std::string_view kPrecision = "precision must be between 0 and 6 decimal places";
inline constexpr std::string_view kUnitLabels = "unit labels must be 1 to 24 printable characters";
inline constexpr std::string_view kScaleRatio = "invalid scale ratio";
inline constexpr std::string_view kCalibrationPoints = "calibration needs two distinct points";
inline constexpr std::string_view kCalibrationDistance = "calibration distance must be finite and positive";
inline constexpr std::string_view kNoScale = "measurement has no scale";
inline constexpr std::string_view kNoVertices = "measurement has no vertices";
inline constexpr std::string_view kInvalidVertices = "invalid measurement vertices";
inline constexpr std::string_view kVertexCount = "invalid measurement vertex count";
inline constexpr std::string_view kInvalidVertex = "invalid vertex";
inline constexpr std::string_view kNotPositive = "measurement must have a positive length or area";
inline constexpr std::string_view kLabelAuthorLength = "measurement label and author must be at most 512 bytes";
inline constexpr std::string_view kNoPage = "measurement page does not exist";
inline constexpr std::string_view kNoAnnotations = "page has no annotations";
inline constexpr std::string_view kNoAnnotation = "measurement annotation does not exist";
inline constexpr std::string_view kInlineAnnotation = "inline measurement annotations cannot be edited yet";
inline constexpr std::string_view kInvalidAnnotation = "invalid annotation dictionary";
inline constexpr std::string_view kInvalidViewports = "invalid page viewports";
inline constexpr std::string_view kViewportNoScale = "viewport has no measurement scale";
inline constexpr std::string_view kInvalidTransform = "invalid page transform";
inline constexpr std::string_view kTooManyViewports = "page has too many measurement viewports";
inline constexpr std::string_view kViewportRequest =
    "viewport needs a positive rectangle and a name of at most 256 bytes";
inline constexpr std::string_view kSnapTolerance = "snap tolerance must be between 0 and 10000 user units";

}  // namespace zantorel::measure::messages
