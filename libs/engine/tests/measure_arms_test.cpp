// Measurements and measuring viewports through Engine::apply_edit, and the measuring
// tool's questions to an open document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine_fixture.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// One page with a drawn 72-pt line and a page of a different size.
base::SharedBytes drawing_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                     "<< /Length 20 >>\nstream\n100 400 m 172 400 l S\nendstream"});
}

DocId open_bytes(Engine& engine, const base::SharedBytes& bytes) {
    engine.clock_override = [] { return std::int64_t{1704450000}; };
    auto id = engine.open(OpenRequest::file_bytes("measure.pdf", std::nullopt, bytes, std::nullopt));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

measure::MeasureScale mm_per_point(double factor = 25.4 / 72) {
    auto scale = measure::scale_from_factor(factor, "mm", 2);
    EXPECT_TRUE(scale);
    return scale ? *scale : measure::MeasureScale{};
}

edits::AddMeasurement distance(std::vector<Point> vertices, measure::MeasureScale scale) {
    measure::NewMeasurement m;
    m.kind = measure::MeasureKind::Distance;
    m.vertices = std::move(vertices);
    m.scale = std::move(scale);
    m.label = "wall";
    m.author = "Ann";
    return edits::AddMeasurement{std::move(m)};
}

TEST(MeasureArms, AMeasurementIsOneUndoableStep) {
    Engine engine;
    const DocId id = open_bytes(engine, drawing_pdf());
    const OpenDocument& doc = *engine.document(id);
    const base::SharedBytes before = *engine.save_bytes(id, SaveMode::Incremental);

    ASSERT_TRUE(engine.apply_edit(id, distance({{100, 400}, {172, 400}}, mm_per_point())));
    EXPECT_EQ(doc.last_undo_label(), "Measure distance");
    auto listed = doc.measurements();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->measurements.size(), 1u);
    const measure::MeasurementRecord& record = listed->measurements[0];
    EXPECT_EQ(record.measurement.text, "25.40 mm");
    EXPECT_NEAR(record.measurement.value, 25.4, 1e-12);
    EXPECT_EQ(record.label, "wall");
    EXPECT_EQ(record.author, "Ann");
    EXPECT_FALSE(record.name.empty());  // the edit's own comment identity
    auto read = doc.read_measurement(0, record.index);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, record);
    EXPECT_EQ(doc.summary().comments.size(), 1u);

    ASSERT_TRUE(engine.undo(id));
    EXPECT_TRUE(doc.measurements()->measurements.empty());
    const base::SharedBytes after = *engine.save_bytes(id, SaveMode::Incremental);
    EXPECT_TRUE(std::ranges::equal(after.view(), before.view()));
}

TEST(MeasureArms, RefusalsLeaveTheDocumentAsItWas) {
    Engine engine;
    const DocId id = open_bytes(engine, drawing_pdf());
    const OpenDocument& doc = *engine.document(id);
    const std::uint64_t revision = doc.revision();
    auto chinese = measure::scale_from_factor(1, "米", 2);
    ASSERT_TRUE(chinese);
    struct Case {
        edits::AddMeasurement edit;
        std::string message;
    };
    const Case cases[] = {
        {distance({{0, 0}}, mm_per_point()), "distance needs exactly two points"},
        {distance({{0, 0}, {0, 0}}, mm_per_point()), "adjacent measurement vertices must be distinct"},
        {distance({{0, 0}, {1, 0}}, *chinese), ""},
    };
    for (const Case& c : cases) {
        auto result = engine.apply_edit(id, c.edit);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), EngineError::Kind::Measure);
        if (!c.message.empty()) EXPECT_EQ(result.error().message(), c.message);
        else EXPECT_NE(result.error().message().find("the measurement label"), std::string::npos)
            << result.error().message();
    }
    EXPECT_EQ(doc.revision(), revision);
    EXPECT_TRUE(doc.summary().comments.empty());
}

TEST(MeasureArms, AViewportSetsTheScaleWhereItLies) {
    Engine engine;
    const DocId id = open_bytes(engine, drawing_pdf());
    const OpenDocument& doc = *engine.document(id);
    const measure::NewViewport viewport{0, {0, 0, 306, 396}, "Plan", mm_per_point(2)};
    ASSERT_TRUE(engine.apply_edit(id, edits::SetMeasureScale{viewport}));
    EXPECT_EQ(doc.last_undo_label(), "Set measurement scale");

    EXPECT_EQ(doc.measure_scale_at(0, {10, 10}, 1, "pt")->distance_unit, "mm");
    EXPECT_EQ(doc.measure_scale_at(0, {400, 500}, 1, "pt")->distance_unit, "pt");
    EXPECT_EQ(doc.measure_scale_at(1, {10, 10}, 1, "pt").error(), "measurement page does not exist");
    // the shape takes the scale at its first vertex, 1 pt per point elsewhere
    EXPECT_EQ(doc.measure_shape(0, measure::MeasureKind::Distance, {{10, 10}, {20, 10}})->text, "20.00 mm");
    EXPECT_EQ(doc.measure_shape(0, measure::MeasureKind::Distance, {{400, 500}, {410, 500}})->text, "10.00 pt");
    // a shape still being drawn is measured without the shape rules
    EXPECT_EQ(doc.measure_shape(0, measure::MeasureKind::Area, {{400, 500}, {410, 500}})->text, "0.00 pt^2");
    EXPECT_FALSE(doc.measure_shape(0, measure::MeasureKind::Perimeter, {}));

    const measure::NewViewport bad{0, {10, 0, 0, 10}, "Bad", mm_per_point()};
    auto refused = engine.apply_edit(id, edits::SetMeasureScale{bad});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), EngineError::Kind::Measure);
}

TEST(MeasureQueries, PointsSnappingAndAnUnreadableTree) {
    Engine engine;
    const DocId id = open_bytes(engine, drawing_pdf());
    const OpenDocument& doc = *engine.document(id);
    // the displayed page has its origin at the top left
    auto pdf = doc.display_to_pdf_point(0, {100, 392});
    ASSERT_TRUE(pdf);
    EXPECT_NEAR(pdf->x, 100, 1e-9);
    EXPECT_NEAR(pdf->y, 400, 1e-9);
    auto back = doc.pdf_to_display_point(0, *pdf);
    EXPECT_NEAR(back->y, 392, 1e-9);
    EXPECT_EQ(doc.display_to_pdf_point(0, {INFINITY, 0}).error(),
              "measurement geometry must be finite, within 1e9 user units, and have at most 2048 vertices");

    auto geometry = doc.snap_geometry(0);
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->segments.size(), 1u);
    EXPECT_EQ((*geometry->snap({171.5, 400.5}, 2, {}))->point, (Point{172, 400}));
    EXPECT_EQ(doc.snap_geometry(3).error(), "measurement page does not exist");
    EXPECT_EQ(doc.read_measurement(0, 0).error(), "page has no annotations");

    state_of(engine, id).editor.reset();
    const std::string cannot = "the document can't be read";
    EXPECT_EQ(doc.measurements().error(), cannot);
    EXPECT_EQ(doc.snap_geometry(0).error(), cannot);
    EXPECT_EQ(doc.read_measurement(0, 0).error(), cannot);
    EXPECT_EQ(doc.measure_scale_at(0, {0, 0}, 1, "pt").error(), cannot);
    EXPECT_EQ(doc.measure_shape(0, measure::MeasureKind::Distance, {{0, 0}, {1, 0}}).error(), cannot);
    EXPECT_EQ(doc.display_to_pdf_point(0, {0, 0}).error(), cannot);
    EXPECT_EQ(doc.pdf_to_display_point(0, {0, 0}).error(), cannot);
}

}  // namespace
}  // namespace zantorel::engine
