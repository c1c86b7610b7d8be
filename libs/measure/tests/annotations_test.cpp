// Measurement annotations: created, read back, listed and found, and the written
// file as qpdf, mutool and pdftoppm see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measure_fixture.hpp"
#include "render_check.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/messages.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;
namespace m = messages;
using Points = std::vector<Point>;

const annot::CommentMeta kMeta{"0b5d2f4e-1c2a-4d3b-8e9f-0a1b2c3d4e5f", "D:20240105102233Z"};

NewMeasurement request(MeasureKind kind, Points vertices, MeasureScale scale = mm_scale()) {
    NewMeasurement r;
    r.style.colour = {0, 0.47, 0.84};
    r.vertices = std::move(vertices);
    r.scale = std::move(scale);
    r.label = "Wall";
    r.author = "Ann";
    r.kind = kind;
    return r;
}

cos::Dictionary annotation(const cos::Document& doc, std::size_t page, std::size_t index) {
    auto found = measurement_annotation(doc, page, index);
    EXPECT_TRUE(found) << (found ? "" : found.error().message());
    return found ? found->second : cos::Dictionary();
}

std::string text_of(const cos::Object* object) { return object ? cos::serialize_object_text(*object) : "(none)"; }

TEST(CreateMeasurement, ADistanceWithItsKeysReadBack) {
    cos::Document doc = page_document("");
    const MeasureScale scale = *scale_from_factor(0.5, "mm", 2);
    auto index = create_measurement(doc, request(MeasureKind::Distance, {{100, 400}, {200, 400}}, scale), kMeta);
    ASSERT_TRUE(index) << index.error();
    EXPECT_EQ(*index, 0u);
    const cos::Dictionary d = annotation(doc, 0, 0);
    EXPECT_EQ(d.get_name("Subtype"), "Line");
    EXPECT_EQ(d.get_name("IT"), "LineDimension");
    EXPECT_EQ(text_entry(d, "Subj"), "distance");
    EXPECT_EQ(text_entry(d, "ZTMeasureValue"), "50.00 mm");
    EXPECT_EQ(text_entry(d, "ZTMeasureLabel"), "Wall");
    EXPECT_EQ(text_entry(d, "Contents"), "50.00 mm");
    EXPECT_EQ(text_entry(d, "T"), "Ann");
    EXPECT_EQ(text_entry(d, "NM"), kMeta.nm);
    EXPECT_EQ(text_of(d.get("LE")), "[/OpenArrow /OpenArrow]");
    EXPECT_EQ(text_of(d.get("Cap")), "true");
    EXPECT_EQ(text_of(d.get("CP")), "/Top");
    EXPECT_EQ(text_of(d.get("L")), "[100 400 200 400]");
    EXPECT_TRUE(d.get_dictionary("AP"));
    EXPECT_EQ(read_measure_dictionary(doc, *d.get("Measure")), scale);

    auto record = read_measurement(doc, d, MeasureKind::Distance, 0, 0);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->measurement.value, 50);
    EXPECT_EQ(record->scale, scale);
    EXPECT_EQ(record->label, "Wall");
    EXPECT_EQ(record->author, "Ann");
    EXPECT_EQ(record->name, kMeta.nm);
    EXPECT_EQ(record->vertices, (Points{{100, 400}, {200, 400}}));
}

TEST(CreateMeasurement, AreasAndPerimetersHaveNoEndings) {
    cos::Document doc = page_document("");
    ASSERT_TRUE(create_measurement(doc, request(MeasureKind::Area, {{0, 0}, {100, 0}, {100, 100}}), kMeta));
    ASSERT_TRUE(create_measurement(doc, request(MeasureKind::Perimeter, {{0, 0}, {100, 0}, {100, 100}}), kMeta));
    const cos::Dictionary area = annotation(doc, 0, 0), perimeter = annotation(doc, 0, 1);
    EXPECT_EQ(area.get_name("Subtype"), "Polygon");
    EXPECT_EQ(area.get_name("IT"), "PolygonDimension");
    EXPECT_EQ(text_entry(area, "Subj"), "area");
    EXPECT_EQ(text_entry(area, "ZTMeasureValue"), "1250.00 mm^2");
    for (const char* key : {"LE", "Cap", "CP"}) EXPECT_FALSE(area.contains_key(key)) << key;
    EXPECT_EQ(perimeter.get_name("Subtype"), "PolyLine");
    EXPECT_EQ(perimeter.get_name("IT"), "PolyLineDimension");
    EXPECT_EQ(text_entry(perimeter, "ZTMeasureValue"), "100.00 mm");
    const MeasurementList list = list_measurements(doc);
    ASSERT_EQ(list.measurements.size(), 2u);
    EXPECT_EQ(list.measurements[0].measurement.kind, MeasureKind::Area);
    EXPECT_EQ(list.measurements[1].measurement.value, 100);
}

TEST(CreateMeasurement, TheCaptionWidensTheRect) {
    cos::Dictionary d = dict("<< /Rect [100 100 110 200] >>");
    detail::widen_for_caption(d, "12345678");
    EXPECT_EQ(text_of(d.get("Rect")), "[81 100 129 216]");
    cos::Dictionary wide = dict("<< /Rect [0 0 500 10] >>");
    detail::widen_for_caption(wide, "1");
    EXPECT_EQ(text_of(wide.get("Rect")), "[0 0 500 26]");
    for (const char* kept : {"<< /Rect [100 100 110 5 0 R] >>", "<< /Rect 5 0 R >>", "<< /Rect [1 2 3] >>"}) {
        cos::Dictionary same = dict(kept);
        detail::widen_for_caption(same, "12345678");
        EXPECT_EQ(same, dict(kept)) << kept;
    }
}

TEST(CreateMeasurement, RefusalsBeforeAnyChange) {
    const cos::Document original = page_document("");
    std::vector<std::pair<NewMeasurement, std::string>> cases;
    cases.push_back({request(MeasureKind::Distance, {{0, 0}}), std::string(m::kDistancePoints)});
    cases.push_back({request(MeasureKind::Area, {{0, 0}, {1, 1}, {2, 2}}), std::string(m::kNotPositive)});
    cases.push_back({request(MeasureKind::Distance, {{0, 0}, {1, 0}}, MeasureScale{}), std::string(m::kUnitLabels)});
    NewMeasurement long_label = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
    long_label.label = std::string(513, 'l');
    cases.push_back({long_label, std::string(m::kLabelAuthorLength)});
    NewMeasurement long_author = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
    long_author.author = std::string(513, 'a');
    cases.push_back({long_author, std::string(m::kLabelAuthorLength)});
    // A unit the standard fonts can't draw would make the redraw refuse after the
    // comment exists; it is refused first, naming the measurement label.
    cases.push_back({request(MeasureKind::Distance, {{0, 0}, {1, 0}}, *scale_from_factor(1, "\u7c73", 2)),
                     fonts::standard_font_char_error("the measurement label", U'\u7c73')});
    // A missing page is the comment layer's refusal.
    cases.push_back({request(MeasureKind::Distance, {{0, 0}, {1, 0}}), "page 2 does not exist"});
    cases.back().first.page = 1;
    for (const auto& [r, message] : cases) {
        cos::Document doc = original;
        auto made = create_measurement(doc, r, kMeta);
        ASSERT_FALSE(made) << message;
        EXPECT_EQ(made.error().message(), message);
        EXPECT_TRUE(same_objects(doc, original)) << message;
    }
    NewMeasurement longest = request(MeasureKind::Distance, {{0, 0}, {1, 0}});
    longest.label = std::string(512, 'l');
    longest.author = std::string(512, 'a');
    cos::Document doc = original;
    ASSERT_TRUE(create_measurement(doc, longest, kMeta));
    EXPECT_EQ(list_measurements(doc).measurements.at(0).label, longest.label);
}

TEST(ListMeasurements, RecordsFailuresAndWhatIsSkipped) {
    const std::string measure =
        "/Measure << /X [<< /U (mm) /C 1 >>] /D [<< /U (mm) /C 1 >>] /A [<< /U (mm2) /C 1 >>] >>";
    cos::Document doc = annot::testing::document_of({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 7 0 R >>",
        "<< /Subtype /Line /IT /LineArrow /L [0 0 10 0] " + measure + " >>",
        "<< /Subtype /Square /IT /LineDimension /L [0 0 10 0] /NM (sq) " + measure + " >>",
        "[8 0 R null << /Subtype /Polygon /IT /PolygonDimension /Vertices [0 0 3 0 3 3 0] " + measure +
            " >> << /Subtype /Polygon /IT /PolygonDimension /Vertices [0 0 4 0 4 4] " + measure + " >> 9 0 R]",
        "<< /Subtype /PolyLine /IT /PolyLineDimension /Vertices [0 0 1 0] >>",
        "<< /Subtype /Line /IT /LineDimension /L 10 0 R " + measure + " >>",
        "[0 0 0 20]",
    });
    const MeasurementList list = list_measurements(doc);
    EXPECT_FALSE(list.truncated);
    ASSERT_EQ(list.measurements.size(), 3u);
    EXPECT_EQ(list.measurements[0].name, "sq");  // a Square carrying IT LineDimension is a distance
    EXPECT_EQ(list.measurements[0].measurement.kind, MeasureKind::Distance);
    EXPECT_EQ(list.measurements[1].page, 1u);  // page 2's fourth annotation, stored inside Annots
    EXPECT_EQ(list.measurements[1].index, 3u);
    EXPECT_EQ(list.measurements[1].measurement.value, 8);
    EXPECT_EQ(list.measurements[2].measurement.value, 20);  // L by reference
    EXPECT_EQ(list.failures, (std::vector<MeasurementFailure>{{std::string(m::kNoScale), 1, 0},
                                                              {std::string(m::kVertexCount), 1, 2}}));
    // The inline one is listed but can't be edited.
    EXPECT_EQ(measurement_annotation(doc, 1, 3).error().message(), m::kInlineAnnotation);
}

TEST(ListMeasurements, ReadingRefusals) {
    const cos::Document doc = page_document("");
    const std::string scale = "/Measure << /X [<< /U (mm) /C 1 >>] /D [<< /U (mm) /C 1 >>] /A [<< /U (a) /C 1 >>] >>";
    struct Case {
        std::string annotation;
        MeasureKind kind;
        std::string_view message;
    };
    const Case cases[] = {
        {"<< /L [0 0 1 0] >>", MeasureKind::Distance, m::kNoScale},
        {"<< /Measure 5 /L [0 0 1 0] >>", MeasureKind::Distance, m::kInvalidMeasure},
        {"<< " + scale + " /Vertices [0 0 1 0] >>", MeasureKind::Distance, m::kNoVertices},
        {"<< " + scale + " /L (0 0 1 0) >>", MeasureKind::Distance, m::kInvalidVertices},
        {"<< " + scale + " /L [0 0 1] >>", MeasureKind::Distance, m::kVertexCount},
        {"<< " + scale + " /L [0 0 (1) 0] >>", MeasureKind::Distance, m::kInvalidVertex},
        {"<< " + scale + " /L [] >>", MeasureKind::Distance, m::kDistancePoints},
        {"<< " + scale + " /Vertices [0 0 1 1 1 0 0 1] >>", MeasureKind::Area, m::kSelfIntersecting},
        {"<< " + scale + " /Vertices [0 0 3e9 0] >>", MeasureKind::Perimeter, m::kGeometry},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_measurement(doc, dict(c.annotation), c.kind, 0, 0).error().message(), c.message)
            << c.annotation;
    std::string many = "<< " + scale + " /Vertices [";
    for (int i = 0; i < 2049; ++i) many += "0 0 ";
    EXPECT_EQ(read_measurement(doc, dict(many + "] >>"), MeasureKind::Perimeter, 0, 0).error().message(),
              m::kVertexCount);
}

TEST(ListMeasurements, StopsAtItsAnnotationLimit) {
    const std::string measurement = "<< /IT /LineDimension /L [0 0 10 0] /Measure << /X [<< /U (mm) /C 1 >>] "
                                    "/D [<< /U (mm) /C 1 >>] /A [<< /U (a) /C 1 >>] >> >>";
    for (const std::size_t entries : {std::size_t{100'000}, std::size_t{100'001}}) {
        cos::Array annots(entries, cos::Object::null());
        annots[5] = parse(measurement);
        annots[entries - 1] = parse(measurement);
        cos::Document doc = page_document("/Annots 4 0 R", {"null"});
        doc.set_object(4, 0, cos::Object::array(std::move(annots)));
        const MeasurementList list = list_measurements(doc);
        EXPECT_EQ(list.truncated, entries > 100'000) << entries;
        EXPECT_EQ(list.measurements.size(), entries > 100'000 ? 1u : 2u) << entries;
    }
}

TEST(ListMeasurements, CrossingTestsShareABudget) {
    // Each area of 2048 vertices needs 2,092,080 edge pairs: 30 fit in 64 million.
    std::string vertices;
    for (int i = 0; i < 2048; ++i) {
        const double a = 2 * std::numbers::pi * i / 2048;
        vertices += cos::serialize_object_text(cos::Object::real(std::round(1e6 * 100 * std::cos(a)) / 1e6)) + " " +
                    cos::serialize_object_text(cos::Object::real(std::round(1e6 * 100 * std::sin(a)) / 1e6)) + " ";
    }
    const std::string area = "<< /IT /PolygonDimension /Vertices [" + vertices +
                             "] /Measure << /X [<< /U (mm) /C 1 >>] /D [<< /U (mm) /C 1 >>] /A [<< /U (a) /C 1 >>] "
                             ">> >>";
    cos::Array annots(32, parse(area));
    cos::Document doc = page_document("/Annots 4 0 R", {"null"});
    doc.set_object(4, 0, cos::Object::array(std::move(annots)));
    const MeasurementList list = list_measurements(doc);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(list.measurements.size(), 30u);
    EXPECT_TRUE(list.failures.empty());
}

TEST(MeasurementAnnotation, FindsTheEntryOrSaysWhyNot) {
    const cos::Document doc = annot::testing::document_of({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R 99 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 8 0 R >>",
        "<< /Subtype /Line /NM (six) >>",
        "[1 2]",
        "<< /Not /AnArray >>",
    });
    auto found = measurement_annotation(doc, 1, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, (cos::ObjectId{6, 0}));
    EXPECT_EQ(text_entry(found->second, "NM"), "six");
    EXPECT_EQ(measurement_annotation(doc, 3, 0).error().message(), m::kNoPage);
    EXPECT_EQ(measurement_annotation(doc, 0, 0).error().message(), m::kNoAnnotations);
    EXPECT_EQ(measurement_annotation(doc, 1, 3).error().message(), m::kNoAnnotation);
    EXPECT_EQ(measurement_annotation(doc, 2, 0).error().message(), m::kNoAnnotation);
    EXPECT_EQ(measurement_annotation(doc, 1, 1).error().message(), m::kInvalidAnnotation);
    EXPECT_EQ(measurement_annotation(doc, 1, 2).error().message(), m::kInvalidAnnotation);
}

// Dark pixels (well below white) in the rows and columns of a window.
int marked_pixels(const annot::testing::Image& image, int x0, int y0, int x1, int y1) {
    int marked = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
            const auto p = image.at(x, y);
            if (p.r + p.g + p.b < 600) ++marked;
        }
    return marked;
}

TEST(MeasurementFiles, OutsideToolsReadWhatWasWritten) {
    if (!have_tool("qpdf") || !have_tool("mutool") || !annot::testing::have_renderers())
        GTEST_SKIP() << "qpdf, mutool, pdftoppm or ImageMagick missing";
    cos::Document doc = page_document("");
    const MeasureScale mm = *scale_from_factor(25.4 / 72, "mm", 2);
    ASSERT_TRUE(create_measurement(doc, request(MeasureKind::Distance, {{100, 400}, {172, 400}}, mm), kMeta));
    ASSERT_TRUE(create_measurement(doc, request(MeasureKind::Area, {{300, 300}, {372, 300}, {372, 372}, {300, 372}}, mm),
                                   kMeta));
    ASSERT_TRUE(create_measurement(doc, request(MeasureKind::Perimeter, {{100, 600}, {172, 600}, {172, 672}}, mm),
                                   kMeta));
    EXPECT_EQ(text_entry(annotation(doc, 0, 0), "ZTMeasureValue"), "25.40 mm");
    EXPECT_EQ(text_entry(annotation(doc, 0, 1), "ZTMeasureValue"), "645.16 mm^2");
    EXPECT_EQ(text_entry(annotation(doc, 0, 2), "ZTMeasureValue"), "50.80 mm");

    TempDir dir;
    const auto out = write_file(dir, "out.pdf", saved(doc));
    const auto check = run_command("qpdf --check '" + out.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const auto annots = run_command("mutool show '" + out.string() + "' pages/1/Annots");
    EXPECT_EQ(annots.status, 0) << annots.output;
    const auto line = run_command("mutool show '" + out.string() + "' pages/1/Annots/1");
    for (const char* shown : {"/IT /LineDimension", "/LE [ /OpenArrow /OpenArrow ]", "/Cap true", "/CP /Top",
                              "/Subtype /RL", "/X [", "/D [", "/A [", "(25.40 mm)"})
        EXPECT_NE(line.output.find(shown), std::string::npos) << shown << "\n" << line.output;
    const auto area = run_command("mutool show '" + out.string() + "' pages/1/Annots/2");
    EXPECT_NE(area.output.find("/IT /PolygonDimension"), std::string::npos) << area.output;

    // Line and label show in both renderers.
    auto rendered = annot::testing::render_both(dir, out, 1);
    ASSERT_TRUE(rendered);
    for (const auto* image : {&rendered->mupdf, &rendered->poppler}) {
        EXPECT_GT(marked_pixels(*image, 110, 390, 160, 395), 40);  // the line at y 400 (row 392)
        EXPECT_GT(marked_pixels(*image, 110, 370, 160, 390), 20);  // its label above
        EXPECT_GT(marked_pixels(*image, 300, 420, 372, 492), 20);  // the area's outline and value
    }

    // Reopened and listed, the values come back.
    const MeasurementList list = list_measurements(reopened(read_file(out)));
    ASSERT_EQ(list.measurements.size(), 3u);
    EXPECT_DOUBLE_EQ(list.measurements[0].measurement.value, 25.4);
    EXPECT_NEAR(list.measurements[1].measurement.value, 645.16, 1e-9);
    EXPECT_DOUBLE_EQ(list.measurements[2].measurement.value, 50.8);
    EXPECT_EQ(list.measurements[0].scale, mm);
}

}  // namespace
}  // namespace zantorel::measure
