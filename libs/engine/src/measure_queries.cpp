// The measuring tool's questions, answered from the object tree by the measurement
// library: the document's measurements, one measurement comment, the snapping
// geometry of a page, the scale at a point, a shape being drawn, and points between
// the displayed page and user space.
#include "zantorel/engine/document.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/messages.hpp"

namespace zantorel::engine {

namespace {

constexpr std::string_view kCannotRead = "the document can't be read";

std::unexpected<std::string> cannot_read() { return std::unexpected(std::string(kCannotRead)); }

template <class T>
std::expected<T, std::string> answered(measure::MeasureResult<T> result) {
    if (!result) return std::unexpected(result.error().message());
    return std::move(*result);
}

}  // namespace

std::expected<measure::MeasurementList, std::string> DocumentState::measurements() const {
    if (!editor) return cannot_read();
    return measure::list_measurements(editor->document);
}

MeasurementsReading DocumentState::measurements_reading() const {
    if (!editor) return {nullptr, revision};
    return {std::make_shared<const cos::Document>(editor->document), revision};
}

std::expected<measure::MeasurementList, std::string> MeasurementsReading::read() const {
    if (!tree) return cannot_read();
    return measure::list_measurements(*tree);
}

std::expected<measure::SnapGeometry, std::string> DocumentState::snap_geometry(std::uint64_t page) const {
    if (!editor) return cannot_read();
    return answered(measure::page_snap_geometry(editor->document, page));
}

std::expected<measure::MeasurementRecord, std::string> DocumentState::read_measurement(std::uint64_t page,
                                                                                       std::uint64_t position) const {
    if (!editor) return cannot_read();
    const cos::Document& document = editor->document;
    auto found = measure::measurement_annotation(document, page, position);
    if (!found) return std::unexpected(found.error().message());
    const auto intent = found->second.get_name("IT");
    const auto kind = intent ? measure::kind_from_intent(*intent) : std::nullopt;
    if (!kind) return std::unexpected(std::string(measure::messages::kNoAnnotation));
    return answered(measure::read_measurement(document, found->second, *kind, page, position));
}

std::expected<measure::MeasureScale, std::string> DocumentState::measure_scale_at(std::uint64_t page, Point point,
                                                                                  double default_factor,
                                                                                  std::string_view default_unit) const {
    if (!editor) return cannot_read();
    return answered(measure::scale_at_point(editor->document, page, point, default_factor, default_unit));
}

std::expected<measure::Measurement, std::string> DocumentState::measure_shape(std::uint64_t page,
                                                                             measure::MeasureKind kind,
                                                                             const std::vector<Point>& vertices) const {
    if (!editor) return cannot_read();
    if (vertices.empty()) return answered(measure::compute_measurement(kind, vertices, measure::MeasureScale{}));
    auto scale = measure::scale_at_point(editor->document, page, vertices.front(), 1, "pt");
    if (!scale) return std::unexpected(scale.error().message());
    return answered(measure::compute_measurement(kind, vertices, *scale));
}

std::expected<Point, std::string> DocumentState::display_to_pdf_point(std::uint64_t page, Point point) const {
    if (!editor) return cannot_read();
    return answered(measure::view_to_page_point(editor->document, page, point));
}

std::expected<Point, std::string> DocumentState::pdf_to_display_point(std::uint64_t page, Point point) const {
    if (!editor) return cannot_read();
    return answered(measure::page_to_view_point(editor->document, page, point));
}

}  // namespace zantorel::engine
