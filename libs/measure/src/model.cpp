// Scales, number formats and measure dictionaries.
#include "zantorel/measure/model.hpp"

#include <array>
#include <cmath>
#include <ostream>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/messages.hpp"

namespace zantorel::measure {

namespace {

constexpr double kMinFactor = 1e-12;
constexpr double kMaxFactor = 1e12;
constexpr std::uint8_t kMaxPrecision = 6;
constexpr std::size_t kMaxUnitChars = 24;
constexpr std::size_t kMaxRatioBytes = 256;
constexpr double kMinCalibrationLength = 1e-6;
// D of a decimal number format for 0 to 6 decimals.
constexpr std::array<std::int64_t, 7> kPrecisionDenominators{1, 10, 100, 1000, 10000, 100000, 1000000};

std::unexpected<MeasureError> refuse(std::string_view text) {
    return std::unexpected(MeasureError::message_text(std::string(text)));
}

bool factor_ok(double v) noexcept { return std::isfinite(v) && v >= kMinFactor && v <= kMaxFactor; }

bool unit_label_ok(std::string_view label) {
    std::size_t chars = 0;
    base::for_each_utf8(label, [&](char32_t) { ++chars; });
    return chars >= 1 && chars <= kMaxUnitChars && !base::trim_white_space(label).empty() &&
           !has_control_character(label);
}

cos::Object text_object(std::string_view text) { return cos::Object::string(cos::encode_text_string(text)); }

}  // namespace

std::string_view kind_name(MeasureKind kind) noexcept {
    switch (kind) {
        case MeasureKind::Perimeter: return "perimeter";
        case MeasureKind::Area: return "area";
        case MeasureKind::Distance: break;
    }
    return "distance";
}

std::string_view kind_subtype(MeasureKind kind) noexcept {
    switch (kind) {
        case MeasureKind::Perimeter: return "PolyLine";
        case MeasureKind::Area: return "Polygon";
        case MeasureKind::Distance: break;
    }
    return "Line";
}

std::string_view kind_intent(MeasureKind kind) noexcept {
    switch (kind) {
        case MeasureKind::Perimeter: return "PolyLineDimension";
        case MeasureKind::Area: return "PolygonDimension";
        case MeasureKind::Distance: break;
    }
    return "LineDimension";
}

std::optional<MeasureKind> kind_from_intent(std::string_view intent) noexcept {
    for (const MeasureKind kind : {MeasureKind::Distance, MeasureKind::Perimeter, MeasureKind::Area})
        if (intent == kind_intent(kind)) return kind;
    return std::nullopt;
}

std::string MeasureError::message() const {
    if (const auto* annot = std::get_if<annot::AnnotError>(&value_)) return annot->message();
    return std::get<std::string>(value_);
}

std::ostream& operator<<(std::ostream& os, const MeasureError& error) { return os << error.message(); }

bool has_control_character(std::string_view text) noexcept {
    bool found = false;
    base::for_each_utf8(text, [&](char32_t c) { found = found || c <= 0x1F || (c >= 0x7F && c <= 0x9F); });
    return found;
}

MeasureResult<void> validate_scale(const MeasureScale& scale) {
    if (!factor_ok(scale.x) || !factor_ok(scale.y) || !factor_ok(scale.distance_factor) ||
        !factor_ok(scale.area_factor))
        return refuse(messages::kScaleFactors);
    if (scale.precision > kMaxPrecision) return refuse(messages::kPrecision);
    if (!unit_label_ok(scale.distance_unit) || !unit_label_ok(scale.area_unit)) return refuse(messages::kUnitLabels);
    if (scale.ratio.size() > kMaxRatioBytes || has_control_character(scale.ratio)) return refuse(messages::kScaleRatio);
    return {};
}

MeasureResult<MeasureScale> scale_from_factor(double factor, std::string_view unit, std::uint8_t precision) {
    MeasureScale scale;
    scale.distance_unit = std::string(unit);
    scale.area_unit = std::string(unit) + "^2";
    scale.ratio = "1 pt = " + base::shortest_decimal(factor) + " " + std::string(unit);
    scale.x = scale.y = factor;
    scale.distance_factor = scale.area_factor = 1.0;
    scale.precision = precision;
    if (auto valid = validate_scale(scale); !valid) return std::unexpected(valid.error());
    return scale;
}

MeasureResult<MeasureScale> calibrate_scale(Point p1, Point p2, double distance, std::string_view unit,
                                            std::uint8_t precision) {
    if (!point_ok(p1) || !point_ok(p2)) return refuse(messages::kGeometry);
    if (!std::isfinite(distance) || !(distance > 0)) return refuse(messages::kCalibrationDistance);
    const double length = point_distance(p1, p2);
    if (!(length >= kMinCalibrationLength)) return refuse(messages::kCalibrationPoints);
    return scale_from_factor(distance / length, unit, precision);
}

cos::Object write_number_format(std::string_view unit, double factor, std::uint8_t precision) {
    cos::Dictionary format;
    format.set("Type", cos::Object::name("NumberFormat"));
    format.set("U", text_object(unit));
    format.set("C", cos::Object::real(factor));
    format.set("F", cos::Object::name(precision > 0 ? "D" : "R"));
    if (precision > 0) {
        std::int64_t denominator = 1;
        for (std::uint8_t i = 0; i < precision; ++i) denominator *= 10;
        format.set("D", cos::Object::from_i64(denominator));
    }
    format.set("FD", cos::Object::boolean(true));
    format.set("SS", text_object(""));
    return cos::Object::array({cos::Object::from_dictionary(std::move(format))});
}

MeasureResult<NumberFormat> read_number_format(const cos::Document& doc, const cos::Dictionary& measure,
                                               std::string_view key) {
    const cos::Object* entry = measure.get(key);
    if (!entry) return refuse(messages::kNoNumberFormat);
    const cos::ObjectRef array_value = doc.resolve(*entry);
    const cos::Array* formats = array_value->as_array();
    if (!formats) return refuse(messages::kInvalidNumberFormat);
    if (formats->size() != 1) return refuse(messages::kCompoundUnits);
    const cos::ObjectRef format_value = doc.resolve((*formats)[0]);
    const cos::Dictionary* format = format_value->as_dictionary();
    if (!format) return refuse(messages::kInvalidNumberFormatDictionary);

    NumberFormat result;
    const std::string_view style = format->get_name("F").value_or("D");
    if (style == "R") {
        result.precision = 0;
    } else if (style == "D") {
        const std::int64_t denominator = format->get_integer("D").value_or(100);
        std::optional<std::uint8_t> precision;
        for (std::size_t i = 0; i < kPrecisionDenominators.size(); ++i)
            if (kPrecisionDenominators[i] == denominator) precision = static_cast<std::uint8_t>(i);
        if (!precision) return refuse(messages::kUnsupportedPrecision);
        result.precision = *precision;
    } else {
        return refuse(messages::kFractionalFormat);
    }
    result.unit = text_entry(*format, "U");
    const cos::Object* factor = format->get("C");
    const std::optional<double> c = factor ? factor->as_f64() : std::nullopt;
    if (!c) return refuse(messages::kMissingFactor);
    result.factor = *c;
    return result;
}

MeasureResult<cos::Dictionary> write_measure_dictionary(const MeasureScale& scale) {
    if (auto valid = validate_scale(scale); !valid) return std::unexpected(valid.error());
    cos::Dictionary measure;
    measure.set("Type", cos::Object::name("Measure"));
    measure.set("Subtype", cos::Object::name("RL"));
    measure.set("R", text_object(scale.ratio));
    measure.set("X", write_number_format(scale.distance_unit, scale.x, scale.precision));
    if (scale.x != scale.y) {
        measure.set("Y", write_number_format(scale.distance_unit, scale.y, scale.precision));
        measure.set("CYX", cos::Object::real(1.0));
    }
    measure.set("D", write_number_format(scale.distance_unit, scale.distance_factor, scale.precision));
    measure.set("A", write_number_format(scale.area_unit, scale.area_factor, scale.precision));
    return measure;
}

MeasureResult<MeasureScale> read_measure_dictionary(const cos::Document& doc, const cos::Object& value) {
    const cos::ObjectRef resolved = doc.resolve(value);
    const cos::Dictionary* measure = resolved->as_dictionary();
    if (!measure) return refuse(messages::kInvalidMeasure);
    if (measure->contains_key("Subtype") && measure->get_name("Subtype") != "RL")
        return refuse(messages::kOnlyRectilinear);
    auto x = read_number_format(doc, *measure, "X");
    if (!x) return std::unexpected(x.error());
    double y = x->factor;
    if (measure->contains_key("Y")) {
        auto y_format = read_number_format(doc, *measure, "Y");
        if (!y_format) return std::unexpected(y_format.error());
        const cos::Object* cyx = measure->get("CYX");
        const std::optional<double> ratio = cyx ? cyx->as_f64() : std::nullopt;
        if (!ratio) return refuse(messages::kYNeedsCyx);
        y = y_format->factor * *ratio;
    }
    auto d = read_number_format(doc, *measure, "D");
    if (!d) return std::unexpected(d.error());
    if (d->unit != x->unit) return refuse(messages::kDifferentUnits);
    auto a = read_number_format(doc, *measure, "A");
    if (!a) return std::unexpected(a.error());

    MeasureScale scale;
    scale.distance_unit = std::move(x->unit);
    scale.area_unit = std::move(a->unit);
    scale.ratio = text_entry(*measure, "R");
    scale.x = x->factor;
    scale.y = y;
    scale.distance_factor = d->factor;
    scale.area_factor = a->factor;
    scale.precision = d->precision;
    if (auto valid = validate_scale(scale); !valid) return std::unexpected(valid.error());
    return scale;
}

}  // namespace zantorel::measure
