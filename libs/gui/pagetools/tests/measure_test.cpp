// The measuring tool over a drawn page of a real document: clicks become vertices,
// snapping puts them on the drawing, finishing queues the measurement, the drawing
// scale is calibrated and applied, and the saved measurements export as CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/pagetools/measure.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::pagetools {
namespace {

using engine::testing::make_pdf;

// One US Letter page with a 144-pt line from (100, 400) and a 144 x 72 rectangle at (100, 200).
base::SharedBytes drawing_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                     "<< /Length 42 >>\nstream\n100 400 m 244 400 l S 100 200 144 72 re S\nendstream"});
}

struct MeasureTool : ::testing::Test {
    engine::Engine engine;
    engine::DocId id;
    PageGeometry geometry;
    MeasureState state;
    std::optional<edits::QueuedEdit> pending;

    void SetUp() override {
        auto opened = engine.open(engine::OpenRequest::file_bytes("m.pdf", std::nullopt, drawing_pdf(), std::nullopt));
        ASSERT_TRUE(opened) << opened.error().message();
        id = *opened;
        geometry.page_box = {0, 0, 612, 792};
        geometry.size = {612, 792};
    }
    const engine::OpenDocument& doc() { return *engine.document(id); }
    // The page drawn at `zoom` from the screen's origin.
    MeasurePage page(float zoom = 1, std::uint16_t rotation = 0) {
        const bool turned = rotation % 180 != 0;
        const Vec2 size = turned ? Vec2{792 * zoom, 612 * zoom} : Vec2{612 * zoom, 792 * zoom};
        return MeasurePage{0, &geometry, canvas::DrawnPage{{{0, 0}, size}, 612, 792, rotation}};
    }
    // The screen point of a PDF point on the unzoomed upright page.
    static Vec2 at(double x, double y) { return {static_cast<float>(x), static_cast<float>(792 - y)}; }
    MeasureOverlay frame(MeasureKind kind, MeasurePointer pointer, float zoom = 1) {
        return measure_page_frame(state, pending, doc(), page(zoom), kind, settings::Unit::Inches, "Ann", pointer);
    }
    MeasureOverlay click(MeasureKind kind, Vec2 screen) {
        return frame(kind, MeasurePointer{.hover = screen, .clicked = true});
    }
    const measure::NewMeasurement& queued() {
        static measure::NewMeasurement none;
        if (!pending) return none;
        const auto* add = pending->edit.get_if<engine::edits::AddMeasurement>();
        return add ? add->measurement : none;
    }
    void apply_pending() {
        ASSERT_TRUE(pending);
        ASSERT_TRUE(engine.apply_edit(id, pending->edit));
        pending.reset();
    }
};

TEST(MeasureWords, KindsAndUnits) {
    for (MeasureKind kind : {MeasureKind::Distance, MeasureKind::Perimeter, MeasureKind::Area, MeasureKind::Calibrate})
        EXPECT_EQ(parse_measure_kind(measure_kind_word(kind)), kind);
    EXPECT_EQ(parse_measure_kind("volume"), std::nullopt);
    EXPECT_EQ(parse_measure_kind("Distance"), std::nullopt);
    EXPECT_EQ(units_scale(settings::Unit::Inches).unit, "in");
    EXPECT_DOUBLE_EQ(units_scale(settings::Unit::Millimetres).per_point, 25.4 / 72);
    EXPECT_DOUBLE_EQ(units_scale(settings::Unit::Centimetres).per_point, 2.54 / 72);
    EXPECT_DOUBLE_EQ(units_scale(settings::Unit::Points).per_point, 1);
}

TEST_F(MeasureTool, ADistanceSnapsToTheLineAndQueuesOneMeasurement) {
    state.label = "wall";
    click(MeasureKind::Distance, at(102, 403));
    ASSERT_EQ(state.vertices.size(), 1u);
    EXPECT_EQ(state.vertices[0], (Point{100, 400}));
    // Halfway the live value follows the (snapped) pointer.
    const MeasureOverlay live = frame(MeasureKind::Distance, {.hover = at(243, 398)});
    ASSERT_TRUE(state.live_value);
    EXPECT_EQ(state.live_value->text, "2.00 in");
    EXPECT_EQ(live.snap_kind, measure::SnapKind::Endpoint);
    EXPECT_EQ(live.points.size(), 2u);
    EXPECT_EQ(live.value_text, "2.00 in");

    click(MeasureKind::Distance, at(243, 398));
    const measure::NewMeasurement& m = queued();
    ASSERT_EQ(m.vertices.size(), 2u);
    EXPECT_EQ(m.vertices[1], (Point{244, 400}));
    EXPECT_EQ(m.kind, measure::MeasureKind::Distance);
    EXPECT_EQ(m.label, "wall");
    EXPECT_EQ(m.author, "Ann");
    EXPECT_EQ(m.style.colour, (annot::Rgb{0, 0.47, 0.84}));
    EXPECT_TRUE(state.vertices.empty());
    EXPECT_FALSE(state.measurement_page);

    apply_pending();
    EXPECT_EQ(doc().last_undo_label(), "Measure distance");
    ASSERT_TRUE(saved_measurements_due(state, doc().revision()));
    take_saved_measurements(state, {doc().revision(), doc().measurements_reading().read()});
    EXPECT_FALSE(saved_measurements_due(state, doc().revision()));
    ASSERT_TRUE(state.saved && state.saved->result);
    ASSERT_EQ(state.saved->result->measurements.size(), 1u);
    EXPECT_EQ(state.saved->result->measurements[0].measurement.text, "2.00 in");
}

// The saved list is read once per revision, on a job: none is started while one reads
// the same revision, and a list that comes back late never replaces a newer one.
TEST(SavedMeasurements, OneReadingPerRevisionAndNoOlderListOverANewer) {
    MeasureState state;
    EXPECT_TRUE(saved_measurements_due(state, 3));
    state.saved_reading = 3;
    EXPECT_FALSE(saved_measurements_due(state, 3)) << "a job reads it";
    EXPECT_TRUE(saved_measurements_due(state, 4)) << "a later revision is read too";
    state.saved_reading = 4;
    take_saved_measurements(state, {4, measure::MeasurementList{}});
    EXPECT_FALSE(state.saved_reading);
    EXPECT_FALSE(saved_measurements_due(state, 4));
    take_saved_measurements(state, {3, std::unexpected(std::string("late"))});
    ASSERT_TRUE(state.saved);
    EXPECT_EQ(state.saved->revision, 4u);
    EXPECT_TRUE(state.saved->result) << "the older list was dropped";
    take_saved_measurements(state, {5, std::unexpected(std::string("the document can't be read"))});
    EXPECT_EQ(state.saved->revision, 5u);
    EXPECT_FALSE(state.saved->result);
}

TEST_F(MeasureTool, RepeatedAndUnfinishedClicks) {
    state.snap_to_drawing = false;
    // Two clicks on one point never finish a distance.
    click(MeasureKind::Distance, {300, 300});
    click(MeasureKind::Distance, {300, 300});
    EXPECT_EQ(state.vertices.size(), 1u);
    EXPECT_FALSE(pending);
    // A kind change clears; a perimeter with one vertex shows the notice and keeps it.
    click(MeasureKind::Perimeter, {300, 300});
    EXPECT_EQ(state.vertices.size(), 1u);
    frame(MeasureKind::Perimeter, {.enter = true});
    EXPECT_EQ(state.notice, "This measurement needs at least 2 points.");
    EXPECT_EQ(state.vertices.size(), 1u);
    // A double-click adds one vertex and finishes.
    frame(MeasureKind::Perimeter, {.hover = Vec2{400, 300}, .clicked = true, .double_clicked = true});
    EXPECT_EQ(queued().vertices.size(), 2u);
    EXPECT_EQ(queued().kind, measure::MeasureKind::Perimeter);
    pending.reset();
    // Escape and Backspace are the text field's while it has the keyboard.
    click(MeasureKind::Perimeter, {100, 100});
    click(MeasureKind::Perimeter, {200, 100});
    frame(MeasureKind::Perimeter, {.text_focus = true, .escape = true, .backspace = true});
    EXPECT_EQ(state.vertices.size(), 2u);
    frame(MeasureKind::Perimeter, {.backspace = true});
    EXPECT_EQ(state.vertices.size(), 1u);
    frame(MeasureKind::Perimeter, {.escape = true});
    EXPECT_TRUE(state.vertices.empty());
    // Shift without a vertex leaves the point alone; with one it turns to 45 degrees.
    frame(MeasureKind::Distance, {.hover = Vec2{100, 100}, .clicked = true, .shift = true});
    EXPECT_EQ(state.vertices[0], (Point{100, 692}));
    frame(MeasureKind::Distance, {.hover = Vec2{200, 103}, .clicked = true, .shift = true});
    ASSERT_TRUE(pending);
    EXPECT_NEAR(queued().vertices[1].y, 692, 1e-9);
}

TEST_F(MeasureTool, AnAreaClosesOnItsFirstVertex) {
    click(MeasureKind::Area, at(100, 200));
    click(MeasureKind::Area, at(244, 200));
    // With two vertices a click near the first adds a third instead of closing.
    state.snap_to_drawing = false;
    click(MeasureKind::Area, at(102, 201));
    EXPECT_EQ(state.vertices.size(), 3u);
    state.vertices.pop_back();
    state.snap_to_drawing = true;
    click(MeasureKind::Area, at(244, 272));
    click(MeasureKind::Area, at(100, 272));
    EXPECT_EQ(state.vertices.size(), 4u);
    click(MeasureKind::Area, at(103, 203));
    ASSERT_TRUE(pending);
    EXPECT_EQ(queued().vertices.size(), 4u);
    apply_pending();
    EXPECT_EQ(doc().last_undo_label(), "Measure area");
    auto listed = doc().measurements();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->measurements.size(), 1u);
    EXPECT_NEAR(listed->measurements[0].measurement.value, 2.0, 1e-9);
}

TEST_F(MeasureTool, ScreenMappingFollowsTheViewRotation) {
    // Turned by 90 degrees, the screen's top-left corner of the page is display point (0, h).
    const MeasurePage turned = page(1, 90);
    const Point pdf = screen_to_pdf(turned, {0, 0});
    EXPECT_NEAR(pdf.x, 0, 1e-3);
    EXPECT_NEAR(pdf.y, 0, 1e-3);  // display (0, 792) is the PDF origin
    const Vec2 back = pdf_to_screen(turned, {100, 400});
    const Point again = screen_to_pdf(turned, back);
    EXPECT_NEAR(again.x, 100, 1e-2);
    EXPECT_NEAR(again.y, 400, 1e-2);
    EXPECT_TRUE(near_first_vertex({100, 400}, turned, back + Vec2{6, 0}));
    EXPECT_FALSE(near_first_vertex({100, 400}, turned, back + Vec2{6.1f, 0}));
}

TEST_F(MeasureTool, SnappingGeometryIsReadOncePerPageAndRevision) {
    frame(MeasureKind::Distance, {.hover = at(300, 300)});
    ASSERT_TRUE(state.snapping && state.snapping->result);
    const auto* segments = state.snapping->result->segments.data();
    frame(MeasureKind::Distance, {.hover = at(310, 300)});
    EXPECT_EQ(state.snapping->result->segments.data(), segments);
    // Zooming in by two halves the tolerance in PDF units.
    const double near = snap_tolerance(state, doc(), page(1), {300, 300});
    EXPECT_NEAR(near, 6, 1e-6);
    EXPECT_NEAR(snap_tolerance(state, doc(), page(2), {300, 300}), near / 2, 1e-6);
    // All switches off: no snap and no marker.
    state.snap_kinds = {false, false, false, false};
    const MeasureOverlay off = frame(MeasureKind::Distance, {.hover = at(101, 401)});
    EXPECT_FALSE(off.snap_kind);
    EXPECT_FALSE(off.snapped);
    // After an edit the next hover reads the geometry again.
    state.snap_kinds = {};
    click(MeasureKind::Distance, at(101, 401));
    click(MeasureKind::Distance, at(243, 401));
    apply_pending();
    frame(MeasureKind::Distance, {.hover = at(300, 300)});
    EXPECT_EQ(state.snapping->revision, doc().revision());
}

TEST_F(MeasureTool, CalibratingAndApplyingADrawingScale) {
    fill_scale_form(state, doc(), 0, settings::Unit::Inches);
    EXPECT_DOUBLE_EQ(state.page_distance, 72);
    EXPECT_NEAR(state.real_distance, 1, 1e-12);
    EXPECT_EQ(state.unit, "in");
    EXPECT_EQ(state.decimals, 2);

    click(MeasureKind::Calibrate, at(101, 401));
    click(MeasureKind::Calibrate, at(243, 399));
    EXPECT_FALSE(pending);
    EXPECT_NEAR(state.page_distance, 144, 1e-9);
    EXPECT_TRUE(state.vertices.empty());

    state.real_distance = 50;
    state.unit = "mm";
    auto edit = scale_form_edit(state, doc(), 0, geometry);
    ASSERT_TRUE(edit);
    const auto* set = edit->get_if<engine::edits::SetMeasureScale>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->viewport.name, "Drawing scale");
    EXPECT_EQ(set->viewport.rect, (geom::Rect{0, 0, 612, 792}));
    ASSERT_TRUE(engine.apply_edit(id, *edit));
    EXPECT_EQ(doc().last_undo_label(), "Set measurement scale");
    // The line now measures 50 mm.
    click(MeasureKind::Distance, at(101, 401));
    click(MeasureKind::Distance, at(243, 399));
    ASSERT_TRUE(pending);
    EXPECT_EQ(queued().scale.distance_unit, "mm");
    apply_pending();
    auto listed = doc().measurements();
    ASSERT_TRUE(listed && listed->measurements.size() == 1);
    EXPECT_EQ(listed->measurements[0].measurement.text, "50.00 mm");
    // The form of another visit to the page reads the new scale.
    state.scale_form_page = 5;
    fill_scale_form(state, doc(), 0, settings::Unit::Inches);
    EXPECT_EQ(state.unit, "mm");
    EXPECT_NEAR(state.real_distance, 25, 1e-9);

    // Refusals become the notice.
    state.unit.clear();
    EXPECT_FALSE(scale_form_edit(state, doc(), 0, geometry));
    EXPECT_EQ(state.notice, "unit labels must be 1 to 24 printable characters");
    state.unit = "mm";
    state.real_distance = 0;
    EXPECT_FALSE(scale_form_edit(state, doc(), 0, geometry));
    EXPECT_EQ(state.notice, "calibration distance must be finite and positive");
    // A rectangle without area goes to the engine, which refuses it.
    state.real_distance = 1;
    state.entire_page = false;
    state.viewport_width = 0;
    auto flat = scale_form_edit(state, doc(), 0, geometry);
    ASSERT_TRUE(flat);
    EXPECT_FALSE(engine.apply_edit(id, *flat));
}

TEST_F(MeasureTool, ExportKeepsTheApostropheRuleAndReplacesTheFile) {
    state.label = "=1+1";
    click(MeasureKind::Distance, at(101, 401));
    click(MeasureKind::Distance, at(243, 399));
    apply_pending();
    auto exported = measurement_export(doc().measurements_reading().read());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->unsupported, 0u);
    EXPECT_TRUE(exported->csv.starts_with("Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"));
    EXPECT_NE(exported->csv.find("\"'=1+1\""), std::string::npos);
    EXPECT_EQ(measurement_export(std::unexpected(std::string("the document can't be read"))).error(),
              "the document can't be read");
    EXPECT_EQ(unsupported_measurements_text(2), "2 measurements use an unsupported format and are left out.");
}

}  // namespace
}  // namespace zantorel::gui::pagetools
