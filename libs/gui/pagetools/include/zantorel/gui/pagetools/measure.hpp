// The measuring tool on the page: vertices clicked in PDF user space, snapped to the
// page's drawing, the live value under the pointer, and the measurement handed to the
// engine as one edit when it is finished; the calibration of a drawing scale from two
// clicks. The geometry, scales and values are the measurement library's; this is the
// interactive side. Plain C++: the drawing of a frame is returned as an overlay record
// that measure_view.cpp paints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/pagetools/measure_kind.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/snap.hpp"

namespace zantorel::gui::settings {
enum class Unit : std::uint8_t;  // the units preference (settings/words.hpp)
}

namespace zantorel::gui::pagetools {

using measure::Point;
using render::PageGeometry;

// The default scale of a page without measuring viewports: the unit and how many of it
// make one displayed point.
struct UnitsScale {
    std::string_view unit;
    double per_point = 1;
};
UnitsScale units_scale(settings::Unit units);

// The tab's page geometry read once for one page and revision.
struct SnapCache {
    std::size_t page = 0;
    std::uint64_t revision = 0;
    std::expected<measure::SnapGeometry, std::string> result;
};
// The document's saved measurements as read at one revision.
struct SavedMeasurements {
    std::uint64_t revision = 0;
    std::expected<measure::MeasurementList, std::string> result;
};

// The measuring tool's state of one tab, for the tab's life.
struct MeasureState {
    std::optional<std::size_t> measurement_page;  // the page of the measurement in progress
    std::optional<std::size_t> scale_form_page;   // the page the scale form was last filled for
    std::vector<Point> vertices;                  // PDF user space, at most 2048
    std::string unit = "in";                      // of the scale form
    std::string viewport_name = "Drawing scale";
    std::string label;                            // given to new measurements
    std::optional<measure::Measurement> live_value;
    std::optional<measure::MeasureScale> scale;   // taken at the first vertex
    std::optional<std::string> notice;
    std::optional<SavedMeasurements> saved;       // the list last read, shown until the next one
    std::optional<std::uint64_t> saved_reading;   // the revision whose list a job reads now
    std::optional<SnapCache> snapping;
    double sensitivity = 6.0;                     // snapping radius in screen points
    double page_distance = 72.0;                  // display points of the scale form
    double real_distance = 1.0;
    double viewport_x = 0, viewport_y = 0, viewport_width = 100, viewport_height = 100;
    measure::SnapOptions snap_kinds;              // all on
    bool snap_to_drawing = true;
    bool entire_page = true;
    std::optional<MeasureKind> last_kind;
    std::uint8_t decimals = 2;

    // The vertices, the measurement page, the live value and the scale go; the notice,
    // the label, the scale form and both caches stay.
    void clear_measurement();
};

inline constexpr std::size_t kMaxMeasureVertices = 2048;
// How close to the first vertex a click closes an area, in screen points.
inline constexpr float kCloseAreaRadius = 6;

// What the pointer and keyboard did over one drawn page in this frame.
struct MeasurePointer {
    std::optional<Vec2> hover{};  // the pointer, when it is inside the page's screen rectangle
    bool clicked = false;       // a primary press on the page
    bool double_clicked = false;
    bool shift = false;
    bool text_focus = false;    // a text field holds the keyboard
    bool escape = false;
    bool enter = false;
    bool backspace = false;
};

// What the measuring tool draws over a page in this frame, in screen points.
struct MeasureOverlay {
    bool crosshair = false;
    std::vector<Vec2> points;  // the vertices and the pointer point
    bool closed = false;       // an area: a segment back to the first point
    std::optional<Vec2> snapped;                // the final point, when snapping found one
    std::optional<measure::SnapKind> snap_kind;
    std::optional<Vec2> value_at;               // the final point, when a live value is shown
    std::string value_text;
};

// One page as the measuring tool sees it: its index, its page list entry and where it is
// drawn.
struct MeasurePage {
    std::size_t index = 0;
    const PageGeometry* geometry = nullptr;
    canvas::DrawnPage drawn;
};

// Between the screen and PDF user space over a drawn page.
Point screen_to_pdf(const MeasurePage& page, Vec2 screen);
Vec2 pdf_to_screen(const MeasurePage& page, Point pdf);

// Whether the pointer is within 6 screen points of the vertex.
bool near_first_vertex(Point first, const MeasurePage& page, Vec2 pointer);

// The tool's frame over one page: the measurement's input, the pending edit when it is
// finished, and what to draw. Inert for a document that does not allow annotations or a
// page past its last.
MeasureOverlay measure_page_frame(MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                                  const engine::OpenDocument& doc, const MeasurePage& page, MeasureKind kind,
                                  settings::Unit units, std::string_view author, const MeasurePointer& pointer);

// Ends the measurement: a calibration sets the scale form's page distance; another kind
// with enough vertices and a scale replaces the pending edit with its AddMeasurement.
void finish_measurement(MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                        const engine::OpenDocument& doc, std::size_t page, MeasureKind kind, std::string_view author);

// The snapping of a pointer point: the page's geometry collected once per page and
// revision, the radius turned into PDF units, the notices; the snapped point and kind,
// or none.
struct Snapped {
    Point point;
    measure::SnapKind kind = measure::SnapKind::Endpoint;
};
std::optional<Snapped> snap_pointer(MeasureState& state, const engine::OpenDocument& doc, const MeasurePage& page,
                                    Point pdf);
// The snapping radius in PDF units for the pointer's PDF point.
double snap_tolerance(const MeasureState& state, const engine::OpenDocument& doc, const MeasurePage& page,
                      Point pdf);

// The scale form, filled from the document when the current page changed.
void fill_scale_form(MeasureState& state, const engine::OpenDocument& doc, std::size_t current_page,
                     settings::Unit units);
// The viewport edit of "Apply scale" for the page, or none with the failure as the notice.
std::optional<engine::Edit> scale_form_edit(MeasureState& state, const engine::OpenDocument& doc,
                                            std::size_t page, const PageGeometry& geometry);
// Whether the saved measurements must be read for the document at `revision`: the list
// shown is of another revision, and no job reads this one yet.
bool saved_measurements_due(const MeasureState& state, std::uint64_t revision);
// The list a job read at `revision` taken in; a list of a revision older than the one
// shown is dropped.
void take_saved_measurements(MeasureState& state, SavedMeasurements read);

// The CSV export of a document's readable measurements and how many were left out.
struct MeasurementExport {
    std::string csv;
    std::size_t unsupported = 0;
};
// The export of a list of measurements, or its reading's failure.
std::expected<MeasurementExport, std::string> measurement_export(
    const std::expected<measure::MeasurementList, std::string>& list);
// "{n} measurements use an unsupported format and are left out.", translated.
std::string unsupported_measurements_text(std::size_t n);

}  // namespace zantorel::gui::pagetools
